/*
 * Exercises find_or_install_llama_server from start to finish: archives are packed from a small
 * fake release tree, described in JSON shaped like the release host's, and served by a local file
 * server. A test usually calls pack() first, then asset_of(), which measures the packed file, then
 * serve() or serve_assets(), which point both hosts at the server, and last ensure(), which runs
 * the search with a controlled PATH. The checks cover the path or error returned, the requests in
 * order, the progress reports, the log and what is left on disk.
 */
#include "core/models/linux_llama_runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "core/models/file_sha256.h"
#include "core/models/llama_runtime.h"
#include "core/util/testing/log_capture.h"
#include "tests/tools/commands.h"
#include "tests/tools/file_server.h"
#include "tests/tools/scoped_environment.h"
#include "tests/tools/test_files.h"

namespace vorla {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
namespace fs = std::filesystem;
using nlohmann::json;

// Written out rather than built from LLAMA_RELEASE, so they check the names and paths the code
// puts together; a new release must be entered here as well. The archive names are those of an
// x86-64 build, as linux_archive_names gives none for other processors.
const std::string kMetadataPath = "/repos/ggml-org/llama.cpp/releases/tags/b10909";
const std::string kDownloadFolder = "/ggml-org/llama.cpp/releases/download/b10909/";
const std::string kTarGzName = "llama-b10909-bin-ubuntu-x64.tar.gz";
const std::string kZipName = "llama-b10909-bin-ubuntu-x64.zip";
const std::string kVulkanName = "llama-b10909-bin-ubuntu-vulkan-x64.tar.gz";
// Nothing listens here: any request fails.
constexpr const char* kNowhere = "http://127.0.0.1:1";

// size and digest are JSON values, so a description can hold any type. The browser_download_url
// lies under the reserved domain .invalid, which never resolves: an install can succeed only
// through the address built from the release host and the asset's name.
json asset(const std::string& name, json size, json digest) {
  json described = {{"name", name},
                    {"size", std::move(size)},
                    {"browser_download_url", "https://example.invalid/" + name}};
  if (!digest.is_null())
    described["digest"] = std::move(digest);
  return described;
}

// Files of other platforms and builds that the release also holds; never chosen for the
// processor's build.
json other_assets() {
  return json::array(
      {asset("llama-b10909-bin-macos-arm64.tar.gz", 11145825, "sha256:" + std::string(64, 'b')),
       asset(kVulkanName, 9000, "sha256:" + std::string(64, 'c'))});
}

// Whether the log holds `message` as an info line of the models' log.
bool logged_info(const testing::LogCapture& log, const std::string& message) {
  std::istringstream lines(log.text());
  for (std::string line; std::getline(lines, line);) {
    // The line must end with the whole message, so a message with anything after it, such as a
    // longer path, does not match.
    if (line.find(" info ") != std::string::npos &&
        line.ends_with(" vorla_core::models: " + message)) {
      return true;
    }
  }
  return false;
}

class LinuxLlamaRuntimeTest : public ::testing::Test {
 protected:
  // The server lies three folders deep in the tree but is expected directly in runtime_ after
  // installing, next to its libraries. The symbolic link is there to check that links survive
  // packing and unpacking.
  void SetUp() override {
    fs::create_directories(empty_folder_);
    test::write_file(tree_ / "llama-b10909/build/bin/llama-server", "server");
    // The archives carry the file mode along, and without an executable bit the installed server
    // is refused.
    fs::permissions(tree_ / "llama-b10909/build/bin/llama-server", fs::perms(0755));
    test::write_file(tree_ / "llama-b10909/build/bin/libllama.so.0", "llama");
    fs::create_symlink("libllama.so.0", tree_ / "llama-b10909/build/bin/libllama.so");
  }

  // Where the server keeps what it serves at `url_path`.
  fs::path served_file(const std::string& url_path) const {
    return served_.path() / url_path.substr(1);
  }

  // Packs the tree as the release's archive `name` (tar.gz or zip, by its extension).
  fs::path pack(const std::string& name) {
    const fs::path archive = served_file(kDownloadFolder + name);
    fs::create_directories(archive.parent_path());
    if (name.ends_with(".zip")) {
      // GNU tar cannot write zip archives, so bsdtar does. As with tar below, -C makes the entries
      // start at "llama-b10909".
      test::run_command({"bsdtar", "--format", "zip", "-cf", archive.string(), "-C", tree_.string(),
                         "llama-b10909"});
    } else {
      test::run_command({"tar", "-czf", archive.string(), "-C", tree_.string(), "llama-b10909"});
    }
    return archive;
  }

  // The description of the packed archive `name` as the release host gives it.
  json asset_of(const std::string& name) {
    // The archive must be packed already: its true size and digest are read from the file.
    const fs::path archive = served_file(kDownloadFolder + name);
    return asset(name, fs::file_size(archive), "sha256:" + file_sha256(archive).value());
  }

  // Serves `metadata` (JSON text, as it stands) beside the packed archives, and points
  // both the release host and its API at the server.
  void serve(const std::string& metadata) {
    test::write_file(served_file(kMetadataPath), metadata);
    server_ = test::FileServer::start(served_.path());
    release_host_.set(server_->url());
    api_host_.set(server_->url());
  }

  void serve_assets(json assets) { serve(json{{"tag_name", "b10909"}, {"assets", assets}}.dump()); }

  DownloadResult<fs::path> ensure(std::string_view pin = "",
                                  LlamaBuild build = LlamaBuild::Processor) {
    // PATH names no llama-server while the search runs, and the tools the test itself
    // starts are found again afterwards.
    test::ScopedEnvironment path("PATH", path_);
    return find_or_install_llama_server(
        models_, build,
        [this](std::string_view file, float progress) {
          statuses_.emplace_back(std::string(file), progress);
        },
        pin);
  }

  std::vector<std::string> requests(std::size_t at_least = 0) const {
    return server_ ? server_->requests(at_least) : std::vector<std::string>{};
  }

  void expect_nothing_left_behind() const {
    EXPECT_FALSE(fs::exists(data_ / "llama/b10909.tar.part"));
    EXPECT_FALSE(fs::exists(data_ / "llama/b10909.tar.gz"));
    EXPECT_FALSE(fs::exists(runtime_));
  }

  // These hold for the length of a test. nullopt leaves a variable unset, so what the machine
  // running the tests has set does not reach the search.
  test::ScopedEnvironment no_proxy_{"no_proxy", "127.0.0.1"};
  test::ScopedEnvironment ca_bundle_{"VORLA_CA_BUNDLE", std::nullopt};
  test::ScopedEnvironment chosen_server_{"VORLA_LLAMA_SERVER", std::nullopt};
  test::ScopedEnvironment release_host_{"VORLA_RELEASE_HOST", kNowhere};
  test::ScopedEnvironment api_host_{"VORLA_RELEASE_API_HOST", kNowhere};
  test::TempFolder work_;
  // Members are initialised in the order they are declared, so work_ must come before the paths
  // derived from it, and empty_folder_ before path_.
  fs::path tree_ = work_ / "tree";
  fs::path empty_folder_ = work_ / "empty";
  std::string path_ = empty_folder_.string();
  fs::path data_ = work_ / "data";
  fs::path models_ = data_ / "models";
  fs::path runtime_ = data_ / "llama/b10909";
  test::TempFolder served_;
  std::unique_ptr<test::FileServer> server_;
  std::vector<std::pair<std::string, float>> statuses_;
};

TEST_F(LinuxLlamaRuntimeTest, UsesTheServerNamedInTheEnvironmentBeforeAnyOnPath) {
  test::write_file(work_ / "own/llama-server", "#!/bin/sh\n");
  fs::permissions(work_ / "own/llama-server", fs::perms(0755));
  test::write_file(work_ / "on-path/llama-server", "#!/bin/sh\n");
  fs::permissions(work_ / "on-path/llama-server", fs::perms(0755));
  path_ = (work_ / "on-path").string();
  chosen_server_.set((work_ / "own/llama-server").string());
  testing::LogCapture log;

  EXPECT_EQ(ensure(), work_ / "own/llama-server");
  EXPECT_TRUE(logged_info(log,
                          "using llama-server from "
                          "VORLA_LLAMA_SERVER: " +
                              (work_ / "own/llama-server").string()));
  EXPECT_FALSE(fs::exists(data_ / "llama"));
}

TEST_F(LinuxLlamaRuntimeTest, RefusesAChosenServerThatCannotRun) {
  test::write_file(work_ / "plain/llama-server", "not executable");
  fs::permissions(work_ / "plain/llama-server", fs::perms(0644));
  fs::create_directories(work_ / "folder/llama-server");

  // A file without its executable bit, a folder, and a path with nothing there all give the same
  // text. The search does not go on to the release host when the chosen server fails.
  for (const fs::path& chosen : {work_ / "plain/llama-server", work_ / "folder/llama-server",
                                 work_ / "missing/llama-server"}) {
    SCOPED_TRACE(chosen);
    chosen_server_.set(chosen.string());
    const auto result = ensure();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), chosen.string() + " er ikke en fil som kan kjøres");
  }
  EXPECT_FALSE(fs::exists(data_ / "llama"));
}

TEST_F(LinuxLlamaRuntimeTest, TakesTheFirstExecutableServerInTheAbsoluteFoldersOfPath) {
  test::write_file(work_ / "plain/llama-server", "not executable");
  fs::permissions(work_ / "plain/llama-server", fs::perms(0644));
  fs::create_directories(work_ / "folder/llama-server");
  for (const char* folder : {"relative", "first", "second"}) {
    test::write_file(work_ / folder / "llama-server", "#!/bin/sh\n");
    fs::permissions(work_ / folder / "llama-server", fs::perms(0755));
  }
  // A folder named relative to the working folder is not searched, nor is the working
  // folder itself (an empty entry).
  test::write_file(work_ / "llama-server", "#!/bin/sh\n");
  fs::permissions(work_ / "llama-server", fs::perms(0755));
  // The working folder belongs to the whole process, so it is put back straight after the search,
  // before the expectations.
  const fs::path working_folder = fs::current_path();
  fs::current_path(work_.path());
  // Traced from the left: "relative" and the empty entry are skipped, though both lead to a server
  // that could run; the empty folder has none; the one in "plain" lacks the executable bit; the
  // one in "folder" is itself a folder; "first" is taken, and "second" comes too late.
  path_ = "relative::" + empty_folder_.string() + ":" + (work_ / "plain").string() + ":" +
          (work_ / "folder").string() + ":" + (work_ / "first").string() + ":" +
          (work_ / "second").string();
  testing::LogCapture log;

  const auto found = ensure();

  fs::current_path(working_folder);
  EXPECT_EQ(found, work_ / "first/llama-server");
  EXPECT_TRUE(logged_info(
      log, "using llama-server found on PATH: " + (work_ / "first/llama-server").string()));
}

class LinuxArchiveInstallTest : public LinuxLlamaRuntimeTest,
                                public ::testing::WithParamInterface<std::string> {};

INSTANTIATE_TEST_SUITE_P(Formats, LinuxArchiveInstallTest, ::testing::Values(kTarGzName, kZipName),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the archive name with its dashes and dots cannot be used.
                           return info.param.ends_with(".zip") ? "zip" : "tar_gz";
                         });

TEST_P(LinuxArchiveInstallTest, InstallsTheArchiveTheReleaseHostDescribes) {
  const std::string name = GetParam();
  pack(name);
  json assets = other_assets();
  assets.push_back(asset_of(name));
  serve_assets(assets);

  const auto executable = ensure();

  ASSERT_TRUE(executable) << executable.error().display();
  EXPECT_EQ(*executable, runtime_ / "llama-server");
  EXPECT_EQ(test::read_file(*executable), "server");
  EXPECT_EQ(fs::read_symlink(runtime_ / "libllama.so"), "libllama.so.0");
  EXPECT_THAT(requests(2), ElementsAre(kMetadataPath, kDownloadFolder + name));
  EXPECT_THAT(statuses_, ElementsAre(std::pair<std::string, float>("llama.cpp", 1.0f)));
  EXPECT_FALSE(fs::exists(data_ / "llama/b10909.tar.gz"));

  // Installed: the next call asks nothing of the network.
  server_.reset();
  statuses_.clear();
  testing::LogCapture log;
  // Both hosts still name the server that is gone, so any request would make this fail.
  EXPECT_EQ(ensure(), runtime_ / "llama-server");
  EXPECT_THAT(statuses_, IsEmpty());
  EXPECT_TRUE(logged_info(
      log, "using the installed llama-server: " + (runtime_ / "llama-server").string()));
}

TEST_F(LinuxLlamaRuntimeTest, EachBuildInstallsItsOwnArchiveInAFolderOfItsOwn) {
  pack(kTarGzName);
  // Changed after the first pack, so the two archives differ and the contents show which one was
  // installed.
  test::write_file(tree_ / "llama-b10909/build/bin/llama-server", "vulkan server");
  pack(kVulkanName);
  serve_assets({asset_of(kTarGzName), asset_of(kVulkanName)});

  const auto vulkan = ensure("", LlamaBuild::Vulkan);
  ASSERT_TRUE(vulkan) << vulkan.error().display();
  EXPECT_EQ(*vulkan, data_ / "llama/b10909-vulkan/llama-server");
  EXPECT_EQ(test::read_file(*vulkan), "vulkan server");
  EXPECT_THAT(requests(2), ElementsAre(kMetadataPath, kDownloadFolder + kVulkanName));
  EXPECT_FALSE(fs::exists(data_ / "llama/b10909-vulkan.tar.gz"));

  const auto processor = ensure();
  ASSERT_TRUE(processor) << processor.error().display();
  EXPECT_EQ(*processor, runtime_ / "llama-server");
  EXPECT_EQ(test::read_file(*processor), "server");
  EXPECT_THAT(requests(4), ElementsAre(kMetadataPath, kDownloadFolder + kVulkanName, kMetadataPath,
                                       kDownloadFolder + kTarGzName));

  // Both stay installed: turning the graphics card on and off again downloads nothing.
  server_.reset();
  EXPECT_EQ(ensure("", LlamaBuild::Vulkan), *vulkan);
  EXPECT_EQ(ensure(), *processor);
}

TEST_F(LinuxLlamaRuntimeTest, AReleaseWithoutAVulkanBuildSaysSo) {
  pack(kTarGzName);
  serve_assets({asset_of(kTarGzName)});

  // The processor's archive is on offer, yet it is not used in place of the missing Vulkan build;
  // the call fails instead.
  const auto result = ensure("", LlamaBuild::Vulkan);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            "Kunne ikke verifisere llama.cpp b10909: utgivelsen har ingen ferdig bygd "
            "llama-server for denne maskinen");
  EXPECT_FALSE(fs::exists(data_ / "llama/b10909-vulkan"));
}

TEST_F(LinuxLlamaRuntimeTest, PrefersTheTarGzArchiveWhenTheReleaseHasBoth) {
  pack(kZipName);
  pack(kTarGzName);
  // The zip is listed first, so taking the first asset that fits would pick it; the order of
  // linux_archive_names decides instead.
  serve_assets({asset_of(kZipName), asset_of(kTarGzName)});

  ASSERT_TRUE(ensure());
  EXPECT_THAT(requests(2), ElementsAre(kMetadataPath, kDownloadFolder + kTarGzName));
}

TEST_F(LinuxLlamaRuntimeTest, RefusesAnArchiveWhoseServerCannotRun) {
  // Size and digest are taken after this change and match, so the install itself succeeds and only
  // the final check of the unpacked file refuses it.
  fs::permissions(tree_ / "llama-b10909/build/bin/llama-server", fs::perms(0644));
  pack(kTarGzName);
  serve_assets({asset_of(kTarGzName)});

  const auto result = ensure();

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            (runtime_ / "llama-server").string() + " er ikke en fil som kan kjøres");
}

TEST_F(LinuxLlamaRuntimeTest, ABuildPinOutranksTheDigestTheHostGives) {
  pack(kTarGzName);
  json described = asset_of(kTarGzName);
  // Drops the 7 characters of "sha256:", as a pin is the bare digits.
  const std::string actual = described["digest"].get<std::string>().substr(7);
  const std::string other(64, 'a');

  described["digest"] = "sha256:" + other;
  serve_assets({described});
  // The host's digest is wrong here and the pin right, so success shows that the pin was used.
  EXPECT_EQ(ensure(actual), runtime_ / "llama-server");

  // Otherwise the installed server would be found first and the pin never looked at.
  fs::remove_all(runtime_);
  server_.reset();
  described["digest"] = "sha256:" + actual;
  serve_assets({described});
  const auto refused = ensure(other);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is<DownloadError::Unverified>());
  expect_nothing_left_behind();
}

struct Refusal {
  // Also becomes the test's name once its spaces are replaced, so it must be unique and hold only
  // letters, digits and spaces.
  std::string what;
  // Makes the release host's description from that of the packed archive; null for a
  // host that cannot be reached.
  std::function<std::optional<std::string>(json)> metadata;
  std::string text;  // the error's text, or its start when it ends in "…"
};

// GoogleTest finds this by argument-dependent lookup and prints the case's words in place of its
// raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.what;
}

std::string assets_text(json assets) {
  return json{{"assets", std::move(assets)}}.dump();
}

const std::string kVerifyRelease = "Kunne ikke verifisere llama.cpp b10909: ";

// Such objects in one source file are initialised in order, so this table must stand below
// kTarGzName and kVerifyRelease, whose values it copies.
const Refusal kRefusals[] = {
    {"wrong digest",
     [](json a) {
       // The size is left right, so the whole archive arrives and only the comparison of digests
       // can refuse it.
       a["digest"] = "sha256:" + std::string(64, 'a');
       return assets_text({a});
     },
     "Kunne ikke verifisere " + kTarGzName +
         ": innholdet er ikke det som var ventet, og filen er slettet"},
    {"size too large",
     [](json a) {
       // One byte off, here or in the next case, gives the same text as a download cut short.
       a["size"] = a["size"].get<std::uint64_t>() + 1;
       return assets_text({a});
     },
     "Nedlastingen av " + kTarGzName + " ble avbrutt før filen var komplett"},
    {"size too small",
     [](json a) {
       a["size"] = a["size"].get<std::uint64_t>() - 1;
       return assets_text({a});
     },
     "Nedlastingen av " + kTarGzName + " ble avbrutt før filen var komplett"},
    {"size not a number",
     [](json a) {
       // The right number as a JSON string: it is refused, not converted.
       a["size"] = std::to_string(a["size"].get<std::uint64_t>());
       return assets_text({a});
     },
     kVerifyRelease + "utgivelsesverten oppgir ingen gyldig størrelse for " + kTarGzName},
    {"no digest",
     [](json a) {
       a.erase("digest");
       return assets_text({a});
     },
     kVerifyRelease + "utgivelsesverten oppgir ingen gyldig SHA-256 for " + kTarGzName},
    {"digest of another kind",
     [](json a) {
       // The 64 digits stay those of the SHA-256; only the prefix changes, and that is enough.
       a["digest"] = "sha512:" + a["digest"].get<std::string>().substr(7);
       return assets_text({a});
     },
     kVerifyRelease + "utgivelsesverten oppgir ingen gyldig SHA-256 for " + kTarGzName},
    {"digest too short",
     [](json a) {
       // The prefix takes 7 characters, so 70 leave 63 digits, one too few.
       a["digest"] = a["digest"].get<std::string>().substr(0, 70);
       return assets_text({a});
     },
     kVerifyRelease + "utgivelsesverten oppgir ingen gyldig SHA-256 for " + kTarGzName},
    {"missing asset", [](json) { return assets_text(other_assets()); },
     kVerifyRelease + "utgivelsen har ingen ferdig bygd llama-server for denne maskinen"},
    {"invalid JSON", [](json a) { return assets_text({a}).substr(0, 40); },
     kVerifyRelease + "utgivelsesverten sendte en ugyldig beskrivelse av utgivelsen"},
    {"no assets array", [](json a) { return a.dump(); },
     kVerifyRelease + "utgivelsesverten sendte en ugyldig beskrivelse av utgivelsen"},
    {"unreachable host", [](json) { return std::nullopt; }, "Nettverksfeil: …"},
};

class MetadataRefusalTest : public LinuxLlamaRuntimeTest,
                            public ::testing::WithParamInterface<Refusal> {};

INSTANTIATE_TEST_SUITE_P(Cases, MetadataRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           std::ranges::replace(name, ' ', '_');
                           return name;
                         });

TEST_P(MetadataRefusalTest, RefusesWithItsTextAndLeavesNothingBehind) {
  pack(kTarGzName);
  const auto metadata = GetParam().metadata(asset_of(kTarGzName));
  // nullopt skips serve(), so both hosts stay at the address where nothing listens.
  if (metadata)
    serve(*metadata);

  const auto result = ensure();

  ASSERT_FALSE(result);
  const std::string& text = GetParam().text;
  // The ellipsis takes 3 bytes in UTF-8, which are cut off: "Nettverksfeil: …" leaves
  // "Nettverksfeil: " as the start to look for.
  if (text.ends_with("…"))
    EXPECT_THAT(result.error().display(), StartsWith(text.substr(0, text.size() - 3)));
  else
    EXPECT_EQ(result.error().display(), text);
  expect_nothing_left_behind();
}

TEST_F(LinuxLlamaRuntimeTest, AMetadataRequestTheHostRefusesNamesWhatWasAsked) {
  serve_assets({});
  // The metadata path is appended to this address, so the served description is not reached. The
  // error names what was asked for by the words describe_linux_archive passes to download_text,
  // not by a file name.
  api_host_.set(server_->url() + "/status/404");

  const auto result = ensure();

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "Serveren svarte 404 for opplysningene om llama.cpp b10909");
}

TEST_F(LinuxLlamaRuntimeTest, TheMetadataComesOnlyOverHttpsFromOtherMachines) {
  // An address from a range reserved for documentation, so not this machine: plain http to it is
  // refused as InsecureUrl, rather than tried and reported as Network.
  api_host_.set("http://192.0.2.1");

  const auto result = ensure();

  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is<DownloadError::InsecureUrl>());
}

}  // namespace
}  // namespace vorla
