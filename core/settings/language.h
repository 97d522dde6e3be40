#pragma once

#include <optional>
#include <string_view>

namespace vorla {

// The language the user dictates in.
enum class Language {
  No,  // Norwegian bokmål
  Nn,  // Norwegian nynorsk
  En,  // English
};

// "no", "nn" or "en".
std::string_view language_id(Language language);
std::optional<Language> parse_language(std::string_view id);

}  // namespace vorla
