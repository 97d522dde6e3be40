/*
 * Turns a DownloadError into the Norwegian sentence that describes it: display() visits the
 * variant in reason, and the DisplayText overload for the alternative held there builds the text
 * from its fields.
 */
#include "core/models/download_error.h"

#include <spdlog/fmt/fmt.h>

namespace vorla {
namespace {

struct DisplayText {
  std::string operator()(const DownloadError::Network& error) const {
    return "Nettverksfeil: " + error.description;
  }
  std::string operator()(const DownloadError::BadStatus& error) const {
    return fmt::format("Serveren svarte {} for {}", error.code, error.file_name);
  }
  std::string operator()(const DownloadError::Incomplete& error) const {
    return "Nedlastingen av " + error.file_name + " ble avbrutt før filen var komplett";
  }
  std::string operator()(const DownloadError::Write& error) const {
    return "Kunne ikke skrive modellfilen: " + error.description;
  }
  std::string operator()(const DownloadError::Unverified& error) const {
    return "Kunne ikke verifisere " + error.file_name + ": " + error.reason;
  }
};

}  // namespace

std::string DownloadError::display() const {
  // std::visit compiles only when DisplayText accepts every alternative of reason, so a new
  // alternative needs an overload too.
  return std::visit(DisplayText{}, reason);
}

}  // namespace vorla
