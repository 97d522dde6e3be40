#pragma once

#include <string>
#include <string_view>

#include "core/settings/language.h"

namespace vorla::text {

// Turns spoken commands into characters, after the cleanup:
//   "og skråstrek eller"        → "og /eller"   ("slash" too; "backslash" gives "\")
//   "side bindestrek effekt"    → "side-effekt"
//   "første ny linje andre"     → "første\nandre"   ("nytt avsnitt" gives two line feeds)
//   "E seks", "MP tre."         → "E6", "MP3."      (number words of `language`)
// Words keep their meaning where a command would make no sense, such as "skråstrek" at the
// end. Tokens come out joined by single spaces; the white space of the input is not kept.
std::string apply_spoken_commands(std::string_view text, Language language);

}  // namespace vorla::text
