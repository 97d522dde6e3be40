#include "core/history/history.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  (void)load_history(input_file("history.json", input));
}

}  // namespace vorla::fuzz
