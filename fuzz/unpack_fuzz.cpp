#include <filesystem>

#include "core/models/unpack.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {
namespace {

namespace fs = std::filesystem;

// What unpack_flat promises about the folder it filled and the one around it: only
// regular files and links land, and only inside `unpacked`.
void check_flat(const fs::path& scratch, const fs::path& archive, const fs::path& unpacked) {
  for (const auto& entry : fs::directory_iterator(scratch)) {
    if (entry.path() != archive && entry.path() != unpacked)
      fail_check("unpacking wrote outside its folder: " + entry.path().string());
  }
  for (const auto& entry : fs::directory_iterator(unpacked)) {
    const auto type = entry.symlink_status().type();
    if (type != fs::file_type::regular && type != fs::file_type::symlink)
      fail_check("unpacking left something other than a file or a link: " + entry.path().string());
  }
}

}  // namespace

void fuzz_one(std::string_view input) {
  const auto archive = input_file("archive", input);
  const auto unpacked = scratch_folder() / "unpacked";
  fs::remove_all(unpacked);
  fs::create_directory(unpacked);
  (void)unpack_flat(archive, unpacked);
  check_flat(scratch_folder(), archive, unpacked);
}

}  // namespace vorla::fuzz
