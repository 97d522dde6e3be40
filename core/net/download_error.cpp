/*
 * Turns the reason a download failed into the Norwegian sentence the user sees. display() hands
 * its variant to std::visit, which picks the DisplayText overload for the alternative held, and
 * that overload builds a new string from the error's own fields. No state is kept between calls.
 */
#include "core/net/download_error.h"

#include <spdlog/fmt/fmt.h>

namespace vorla {
namespace {

// std::visit needs an overload for every alternative of DownloadError::Reason, so a new kind of
// failure without a text here does not compile.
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
  std::string operator()(const DownloadError::TooLarge& error) const {
    return error.file_name + " er større enn en slik fil kan være, og ble ikke lastet ned";
  }
  std::string operator()(const DownloadError::Write& error) const {
    return "Kunne ikke skrive " + error.stored_as + ": " + error.description;
  }
  std::string operator()(const DownloadError::Unverified& error) const {
    return "Kunne ikke verifisere " + error.file_name + ": " + error.reason;
  }
  std::string operator()(const DownloadError::InsecureUrl& error) const {
    return "Laster ikke ned over «" + error.scheme + "»: bare https er trygt nok";
  }
  std::string operator()(const DownloadError::WrongContent& error) const {
    return "Serveren sendte noe annet enn " + error.file_name +
           " (kanskje en nettside); filen er ikke tatt vare på";
  }
  std::string operator()(const DownloadError::NotExecutable& error) const {
    return error.path + " er ikke en fil som kan kjøres";
  }
  std::string operator()(const DownloadError::Stopped&) const {
    return "Nedlastingen ble stoppet fordi Vorla avsluttes";
  }
};

}  // namespace

// A BadStatus holding 404 and "a.bin", for example, comes out as "Serveren svarte 404 for a.bin".
std::string DownloadError::display() const {
  return std::visit(DisplayText{}, reason);
}

}  // namespace vorla
