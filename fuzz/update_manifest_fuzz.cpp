#include <string>

#include "core/update/update_manifest.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  // This build's own platform, as the updater asks for it.
  static const std::string platform = update_platform().value_or("linux-x86_64");
  (void)parse_update_manifest(input, platform);
}

}  // namespace vorla::fuzz
