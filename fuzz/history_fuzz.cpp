#include "core/history/history.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  const auto path = scratch_folder() / "history.json";
  write_input_file(path, input);
  (void)load_history(path);
}

}  // namespace vorla::fuzz
