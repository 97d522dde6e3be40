#include "core/settings/vocabulary.h"

#include "core/util/unicode.h"

namespace vorla {

std::vector<std::string> vocabulary_terms(std::string_view vocabulary) {
  std::vector<std::string> terms;
  std::size_t start = 0;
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
