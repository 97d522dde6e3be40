/*
 * Removes fillers before finishing the sentence, so that the capital lands on a word that stays.
 */
#include "core/text/rules_format.h"

#include "core/text/fillers.h"
#include "core/text/sentence.h"

namespace vorla::text {

std::string rules_format(std::string_view text) {
  return finish_sentence(remove_fillers(text));
}

}  // namespace vorla::text
