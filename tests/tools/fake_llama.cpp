/*
 * Each object and the server it configures exchange everything through one temporary folder. The
 * constructor writes the behaviour there, with the folder's own path added, and the accessors read
 * back whatever records exist at the moment of the call.
 */
#include "tests/tools/fake_llama.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vorla::testing {
namespace {

std::filesystem::path make_temporary_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorla-fake-llama-XXXXXX");
  // mkdtemp replaces the X's in place, so the pattern must be a writable buffer and holds the real
  // path afterwards.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot create a temporary folder");
  return pattern;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

FakeLlama::FakeLlama(nlohmann::json behaviour)
    : folder_(make_temporary_folder()), model_(folder_ / "behaviour.json") {
  // Replaces any record_dir the caller passed, since the accessors look only in folder_.
  behaviour["record_dir"] = folder_.string();
  std::ofstream(model_) << behaviour.dump();
}

FakeLlama::~FakeLlama() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::filesystem::path FakeLlama::executable() {
  return FAKE_LLAMA_SERVER_PATH;
}

std::optional<nlohmann::json> FakeLlama::launch() const {
  const auto text = read_file(folder_ / "launch.json");
  if (!text)
    return std::nullopt;
  return nlohmann::json::parse(*text);
}

std::vector<std::string> FakeLlama::request_bodies() const {
  std::vector<std::string> bodies;
  // Numbers start at 1 and the first missing file ends the list.
  for (int number = 1;; ++number) {
    auto body = read_file(folder_ / ("request-" + std::to_string(number) + ".json"));
    if (!body)
      return bodies;
    bodies.push_back(std::move(*body));
  }
}

}  // namespace vorla::testing
