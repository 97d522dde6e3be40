#include "core/util/json_parser.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  (void)parse_json_strictly(input);
}

}  // namespace vorla::fuzz
