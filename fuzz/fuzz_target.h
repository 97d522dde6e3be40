#pragma once

#include <cstddef>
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

// A saved text no longer than this fits every data file; a longer one may not, and a file
// that is not read back proves nothing.
inline constexpr std::size_t MAX_COMPARED_SAVED_BYTES = 512 * 1024;

// Ends the run unless `read_file`, given a file holding `saved` (the text the program
// saves of `value`), reads `value` back unchanged: a data file must survive its own save.
template <typename Value, typename ReadFile>
void check_saved_reads_back(const Value& value, std::string_view saved, ReadFile&& read_file) {
  if (saved.size() <= MAX_COMPARED_SAVED_BYTES &&
      !(read_file(input_file("saved.json", saved)) == value))
    fail_check("what was read reads back differently once saved");
}

}  // namespace vorla::fuzz
