/*
 * Both directions read the same table, so a language needs a single row here to be written to the
 * settings and parsed back.
 */
#include "core/settings/language.h"

#include "core/settings/enum_text.h"

namespace vorla {
namespace {

constexpr EnumText<Language> kLanguageIds[] = {
    {Language::No, "no"},
    {Language::Nn, "nn"},
    {Language::En, "en"},
};

}  // namespace

std::string_view language_id(Language language) {
  return text_of<Language>(kLanguageIds, language);
}

std::optional<Language> parse_language(std::string_view id) {
  return value_of<Language>(kLanguageIds, id);
}

}  // namespace vorla
