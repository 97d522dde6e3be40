#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/util/atomic_file.h"
#include "core/util/error.h"

namespace vorla {

// One of the program's JSON data files (settings, history, statistics).
//
// Reading never fails: whatever cannot be used leaves the caller with its defaults. Anything
// at the path that is unusable (not a regular file, bigger than the kind of file may be,
// unreadable, not JSON, not the expected record) counts as damaged, and the first write
// moves it aside instead of destroying it. Writes replace the file atomically. Not thread-safe: the
// owner of the record serialises reads and writes.
class DataFile {
 public:
  // `max_bytes`: the most a file of this kind may sensibly hold; a bigger one is unusable
  // and is not read.
  DataFile(std::filesystem::path path, std::size_t max_bytes)
      : path_(std::move(path)), max_bytes_(max_bytes) {}

  const std::filesystem::path& path() const { return path_; }
  // Whether the next install moves the current file aside first.
  bool damaged() const { return damaged_; }

  // The file's record, decoded by `decode` (a function from JSON to Result<T>). Empty when
  // the file is missing or unusable; in the second case the file is marked damaged.
  template <typename Decode>
  auto read(Decode&& decode) -> std::optional<
      typename std::invoke_result_t<Decode, const nlohmann::ordered_json&>::value_type> {
    std::optional<nlohmann::ordered_json> json = read_json();
    if (!json)
      return std::nullopt;
    auto record = std::forward<Decode>(decode)(*json);
    if (!record) {
      damaged_ = true;
      return std::nullopt;
    }
    return std::move(*record);
  }

  // Creates the folder if needed and writes `contents` beside the file, flushed, ready
  // for `install`. Refuses contents bigger than the file may be, which no read would take
  // back. Only reads the path, so it may run while another thread installs.
  Result<StagedFile> stage(std::string_view contents) const;
  // Puts `staged` in place of the file; a damaged file is moved aside first, to
  // "<name>.damaged" or, when that is taken, "<name>.damaged-2" and so on. If that move
  // fails, the file is left as it is and the error returned.
  Result<void> install(StagedFile& staged);
  // stage, install and make it durable, in one go.
  Result<void> replace(std::string_view contents);

 private:
  std::optional<nlohmann::ordered_json> read_json();

  std::filesystem::path path_;
  std::size_t max_bytes_;
  bool damaged_ = false;
};

}  // namespace vorla
