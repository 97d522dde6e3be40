#pragma once

#include <string>
#include <string_view>

namespace vorla {

// A command name as replies and log lines may repeat it: its first few characters, valid
// UTF-8, with "…" where it was cut. Names come from the page and may be of any length or
// encoding.
std::string echoed_command_name(std::string_view name);

}  // namespace vorla
