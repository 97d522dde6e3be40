/*
 * Loads a history from the input, saves its entries as pretty JSON and fails unless loading that
 * text gives equal entries.
 */
#include "core/history/history.h"
#include "core/util/json_text.h"
#include "fuzz/fuzz_target.h"

namespace vorla::fuzz {

void fuzz_one(std::string_view input) {
  const History history = load_history(input_file("history.json", input));
  check_saved_reads_back(
      history.entries(), to_pretty_json(history_to_json(history.entries())),
      [](const std::filesystem::path& path) { return load_history(path).entries(); });
}

}  // namespace vorla::fuzz
