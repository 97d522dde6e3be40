#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace vorla {

// What the window needs to know of this build and system: the operating system, the
// graphics back end of the speech library, the version, the choices the settings page
// offers with their labels, and a hint about the hotkey on this system.
nlohmann::ordered_json platform_info(std::string_view version, std::string_view gpu_backend);

}  // namespace vorla
