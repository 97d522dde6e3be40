/*
 * Wraps a failed download in an error that opens with the caller's words, and sorts it as a
 * configuration fault or another one.
 */
#include "core/update/download_blame.h"

#include <utility>
#include <variant>

namespace vorla {
namespace {

bool is_blamed(const DownloadError& failure, BlamedAnswers blamed) {
  // This holds whatever `blamed` says; only a bad status depends on it.
  if (failure.is<DownloadError::InsecureUrl>())
    return true;
  const auto* status = std::get_if<DownloadError::BadStatus>(&failure.reason);
  if (status == nullptr)
    return false;
  // 404 is blamed under both settings, 503 only under All.
  return blamed == BlamedAnswers::All || (status->code >= 400 && status->code <= 499);
}

}  // namespace

UpdateError blame_download_failure(const DownloadError& failure, std::string what_failed,
                                   BlamedAnswers blamed) {
  Error error(std::move(what_failed), Error::carrying(failure));
  return is_blamed(failure, blamed) ? UpdateError::configuration(std::move(error))
                                    : UpdateError::other(std::move(error));
}

}  // namespace vorla
