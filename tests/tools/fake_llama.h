#pragma once

#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vorla::testing {

// Sets up one run of the fake llama-server (tests/tools/fake_llama_server.cpp): a fresh
// temporary folder holding its behaviour file, which is passed to it as the model, and the
// records it leaves there. The folder is removed when this object goes.
class FakeLlama {
 public:
  // `behaviour` as described in fake_llama_server.cpp; `record_dir` is filled in.
  explicit FakeLlama(nlohmann::json behaviour = nlohmann::json::object());
  ~FakeLlama();
  FakeLlama(const FakeLlama&) = delete;
  FakeLlama& operator=(const FakeLlama&) = delete;

  // The fake executable, named llama-server.
  static std::filesystem::path executable();

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& model() const { return model_; }

  // What the fake saw at start: {"arguments": [...], "null_streams": [..3], "pid": n};
  // empty when it has not started.
  std::optional<nlohmann::json> launch() const;

  // The body of every chat request, in the order received, byte for byte.
  std::vector<std::string> request_bodies() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path model_;
};

}  // namespace vorla::testing
