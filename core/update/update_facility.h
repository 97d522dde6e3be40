#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/net/download.h"
#include "core/update/update_error.h"
#include "core/update/update_manifest.h"

namespace vorla {

// A package that was downloaded and whose signature verified, in a file that is removed
// with this object.
class VerifiedPackage {
 public:
  explicit VerifiedPackage(std::filesystem::path file) : file_(std::move(file)) {}
  VerifiedPackage(VerifiedPackage&& other) noexcept : file_(std::exchange(other.file_, {})) {}
  VerifiedPackage& operator=(VerifiedPackage&&) = delete;
  ~VerifiedPackage();

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

// Finds, fetches, verifies and installs new versions of the program. Each call blocks the
// calling thread for as long as its network or disk work takes.
class UpdateFacility {
 public:
  virtual ~UpdateFacility() = default;

  // Reads the published manifest; gives its release for this platform when that is newer
  // than the running version, else nothing.
  virtual UpdateResult<std::optional<UpdateRelease>> find_newer() = 0;
  // Downloads the release's package, telling `progress` of every piece, and verifies its
  // signature. Nothing is kept of a package that does not verify, and one whose signature
  // names another key is refused before its download.
  virtual UpdateResult<VerifiedPackage> download(const UpdateRelease& release,
                                                 const TransferProgress& progress) = 0;
  // Puts the package's program folder in place of the running program's.
  virtual UpdateResult<void> install(const VerifiedPackage& package) = 0;
};

struct UpdateFacilityConfig {
  std::string endpoint = {};         // the manifest's address
  std::string public_key = {};       // base64 of the minisign public-key file
  std::string current_version = {};  // the running program's version
  // The folder the running program was installed in; empty for a program run from
  // anywhere else (the build tree), which finds updates but cannot install them.
  std::optional<std::filesystem::path> program_folder = {};
  // A package is never this large (the program, its libraries and its sounds are a small
  // part of it); a host that sends more is broken and would fill the disk.
  std::uint64_t package_size_limit = std::uint64_t{1} << 30;
  DownloadSettings download = {};
};

// The facility that works over the network and on the installed program folder.
std::unique_ptr<UpdateFacility> make_update_facility(UpdateFacilityConfig config);

}  // namespace vorla
