/*
 * Hands each input to check_download_url as a string and ignores the verdict.
 */
#include <string>

#include "core/net/download_url.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  (void)check_download_url(std::string(input));
}

}  // namespace vorla::fuzz
