/*
 * Checks a vocabulary's length, counted in characters and not bytes, and splits it into terms.
 */
#include "core/settings/vocabulary.h"

#include "core/util/refusal.h"
#include "core/util/unicode.h"

namespace vorla {

Result<void> check_vocabulary_length(std::string_view vocabulary) {
  static_assert(MAX_VOCABULARY_CHARACTERS == 10'000, "the text below names the limit");
  if (unicode::count_scalars(vocabulary) > MAX_VOCABULARY_CHARACTERS)
    return refuse(RefusalKind::VocabularyTooLong,
                  "Ordlisten er for lang. Den kan ha høyst 10 000 tegn.");
  return {};
}

std::vector<std::string> vocabulary_terms(std::string_view vocabulary) {
  std::vector<std::string> terms;
  std::size_t start = 0;
  // Each round moves past one separator. For "a,b", start goes from 0 to 2 and then to 4, beyond
  // the size of 3, which ends the loop.
  while (start <= vocabulary.size()) {
    std::size_t end = vocabulary.find_first_of(",\n", start);
    if (end == std::string_view::npos)
      end = vocabulary.size();
    const std::string_view term = unicode::trim_white_space(vocabulary.substr(start, end - start));
    if (!term.empty())
      terms.emplace_back(term);
    start = end + 1;
  }
  return terms;
}

}  // namespace vorla
