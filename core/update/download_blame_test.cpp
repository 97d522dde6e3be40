/*
 * Checks for each kind of download failure whether it counts as a configuration fault, and that
 * the message keeps both the caller's words and the download's own.
 */
#include "core/update/download_blame.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

using Kind = UpdateError::Kind;

TEST(DownloadBlameTest, RefusedAnswersAreThePublishedFilesFaultAsTheCallerSays) {
  struct Case {
    DownloadError failure;
    BlamedAnswers blamed;
    Kind kind;
  };
  // 400 and 499 are the ends of the client error range, with 399 and 500 just outside. An insecure
  // address appears under both settings with the same result, while network, size and disk trouble
  // stay Other even under All.
  const Case cases[] = {
      {DownloadError::BadStatus{404, "latest.json"}, BlamedAnswers::All, Kind::Configuration},
      {DownloadError::BadStatus{503, "latest.json"}, BlamedAnswers::All, Kind::Configuration},
      {DownloadError::BadStatus{400, "pakken"}, BlamedAnswers::ClientErrors, Kind::Configuration},
      {DownloadError::BadStatus{499, "pakken"}, BlamedAnswers::ClientErrors, Kind::Configuration},
      {DownloadError::BadStatus{500, "pakken"}, BlamedAnswers::ClientErrors, Kind::Other},
      {DownloadError::BadStatus{399, "pakken"}, BlamedAnswers::ClientErrors, Kind::Other},
      {DownloadError::InsecureUrl{"ftp"}, BlamedAnswers::ClientErrors, Kind::Configuration},
      {DownloadError::InsecureUrl{"http"}, BlamedAnswers::All, Kind::Configuration},
      {DownloadError::Network{"Timeout"}, BlamedAnswers::All, Kind::Other},
      {DownloadError::Write{"Disk full", "filen"}, BlamedAnswers::All, Kind::Other},
      {DownloadError::TooLarge{"pakken"}, BlamedAnswers::All, Kind::Other},
      {DownloadError::Stopped{}, BlamedAnswers::ClientErrors, Kind::Other},
  };
  for (const auto& c : cases) {
    const UpdateError blamed = blame_download_failure(c.failure, "Kunne ikke hente", c.blamed);
    EXPECT_EQ(blamed.kind, c.kind) << c.failure.display();
    // The expected text is built from the failure's own display, so rewording a download error
    // does not break this test; the colon and the order of the two parts are fixed here.
    EXPECT_EQ(blamed.error.display(), "Kunne ikke hente: " + c.failure.display());
  }
}

}  // namespace
}  // namespace vorla
