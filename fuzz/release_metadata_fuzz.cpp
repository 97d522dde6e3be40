#include <array>
#include <string>

#include "core/models/release_metadata.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  // Names in the form the runtime installer asks for, in its order.
  static const std::array<std::string, 2> names = {"llama-b1-bin-ubuntu-x64.tar.gz",
                                                   "llama-b1-bin-ubuntu-x64.zip"};
  (void)find_release_asset(input, names, "llama.cpp b1");
}

}  // namespace vorla::fuzz
