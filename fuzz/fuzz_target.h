#pragma once

#include <filesystem>
#include <string_view>

namespace vorla::fuzz {

// One harness's reading of one input. Defined by each harness; the persistent loop
// (persistent_main.cpp) calls it for every input the fuzzer makes.
void fuzz_one(std::string_view input);

// A folder of this process's own for readers that take a path rather than bytes. Made
// once, before the fork server starts, so that every child of one run shares it.
const std::filesystem::path& scratch_folder();

// The file `name` in the scratch folder, holding `input` in place of what it held before.
std::filesystem::path input_file(std::string_view name, std::string_view input);

// Ends the run as a crash that the fuzzer keeps: a harness found the reader breaking a
// promise its header makes.
[[noreturn]] void fail_check(std::string_view what);

}  // namespace vorla::fuzz
