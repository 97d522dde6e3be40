/*
 * Carries out an update in three calls: find_newer compares the published release with the running
 * version, download fetches and verifies its package, and install hands that file to
 * install_package. The release from the first call brings the address and signature for the
 * second, and the VerifiedPackage from the second owns the file that the third reads. Failures are
 * sorted on the way into configuration faults and others.
 */
#include "core/update/update_facility.h"

#include <system_error>

#include "core/update/download_blame.h"
#include "core/update/manifest_fetch.h"
#include "core/update/minisign.h"
#include "core/update/package_install.h"
#include "core/util/atomic_file.h"

namespace vorla {
namespace {

// The program inside a package, relative to its folder.
const std::filesystem::path kPackagedProgram = std::filesystem::path("bin") / "vorla";

std::unexpected<UpdateError> other_fault(std::string message, Error cause) {
  return std::unexpected(UpdateError::other(Error(std::move(message), std::move(cause))));
}

// A package that is not the project's: the published files' fault.
std::unexpected<UpdateError> not_signed_by_vorla(Error cause) {
  return std::unexpected(UpdateError::configuration(
      Error("Oppdateringen er ikke signert av Vorla og blir ikke installert", std::move(cause))));
}

class NetworkUpdateFacility final : public UpdateFacility {
 public:
  explicit NetworkUpdateFacility(UpdateFacilityConfig config) : config_(std::move(config)) {}

  UpdateResult<std::optional<UpdateRelease>> find_newer() override {
    const auto platform = update_platform();
    if (!platform) {
      return std::unexpected(UpdateError::configuration(
          Error("updates are not made for this operating system or processor")));
    }
    auto text = VORLA_TRY(fetch_update_manifest(config_.endpoint, config_.download));
    auto release = VORLA_TRY(parse_update_manifest(text, *platform));
    const auto current = SemanticVersion::parse(config_.current_version);
    if (!current) {
      return std::unexpected(UpdateError::other(
          Error("the running version " + config_.current_version + " is not a version number")));
    }
    // An equal version is no update, and build metadata does not count: 1.2.0+b is not offered to
    // a running 1.2.0+a.
    if (release.version <= *current)
      return std::nullopt;
    return release;
  }

  UpdateResult<VerifiedPackage> download(const UpdateRelease& release,
                                         const TransferProgress& progress) override {
    // The folder and the key are settled before any network use, so a program that cannot be
    // updated costs no download. The folder also decides where the package is stored.
    if (!config_.program_folder) {
      return std::unexpected(UpdateError::other(
          Error("Denne Vorla er ikke installert med «cmake --install» og kan ikke oppdatere "
                "seg selv")));
    }
    const auto key = parse_minisign_public_key(config_.public_key);
    if (!key) {
      return std::unexpected(
          UpdateError::configuration(Error("the update public key is not usable", key.error())));
    }
    // A signature that names another key refuses the package before its download.
    if (auto signer = check_minisign_signer(release.signature, *key); !signer)
      return not_signed_by_vorla(std::move(signer.error()));
    // Beside the program folder: on the file system the install unpacks to, and never in
    // a folder that other users may write to.
    VerifiedPackage package(config_.program_folder->parent_path() /
                            (".vorla-update-" + random_name_suffix() + ".tar.gz"));
    // The package object already owns its path, so each failing return from here on removes
    // whatever was written to it.
    if (auto fetched =
            download_package(release.url, package.file(), config_.package_size_limit,
                             {"oppdateringen", "oppdateringsfilen"}, progress, config_.download);
        !fetched) {
      return std::unexpected(blame_download_failure(
          fetched.error(), "Kunne ikke laste ned oppdateringen", BlamedAnswers::ClientErrors));
    }
    // This has to come before the package is returned, because install does not look at the
    // signature again.
    if (auto verified = verify_minisign(package.file(), release.signature, *key); !verified)
      return not_signed_by_vorla(std::move(verified.error()));
    return package;
  }

  UpdateResult<void> install(const VerifiedPackage& package) override {
    // Guards the dereference below, since install can be called without download having checked
    // the folder.
    if (!config_.program_folder)
      return other_fault("Kunne ikke installere oppdateringen", Error("no program folder"));
    if (auto installed = install_package(package.file(), *config_.program_folder, kPackagedProgram);
        !installed) {
      return other_fault("Kunne ikke installere oppdateringen", installed.error());
    }
    return {};
  }

 private:
  const UpdateFacilityConfig config_;
};

}  // namespace

// The move constructor leaves an empty path behind, so only the last owner removes the file. A
// failed removal is ignored, because an exception leaving a destructor would end the program.
VerifiedPackage::~VerifiedPackage() {
  if (file_.empty())
    return;
  std::error_code ignored;
  std::filesystem::remove(file_, ignored);
}

std::unique_ptr<UpdateFacility> make_update_facility(UpdateFacilityConfig config) {
  return std::make_unique<NetworkUpdateFacility>(std::move(config));
}

}  // namespace vorla
