#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace vorla::testing {

// A file of the shared fixtures folder (VORLA_SHARED_DIR).
std::filesystem::path shared_fixture(std::string_view name);

// A model file made by the test-model generator.
std::filesystem::path test_model(std::string_view name);

// The samples of a mono 16 kHz sound file.
std::vector<float> read_mono_16k(const std::filesystem::path& path);

}  // namespace vorla::testing
