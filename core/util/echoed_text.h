#pragma once

#include <string>
#include <string_view>

namespace vorla {

// Text from outside (a command name from the page, a field of a downloaded manifest) as
// errors and log lines may repeat it: its first few characters, valid UTF-8, with "…" where
// it was cut, and every control character and line or paragraph separator written as an
// escape ("\u000a"), so that no echo grows with the text or starts a line of its own.
std::string echoed_text(std::string_view text);

}  // namespace vorla
