#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include "core/speed/speed_record.h"
#include "core/util/data_file.h"
#include "core/util/error.h"

namespace vorla {

// The last measurement of this machine's speed and its file, kept in step. Thread-safe:
// readers copy the record under the lock; a save writes the file outside it.
class SpeedStore {
 public:
  // Reads the speed file (see read_speed_record); creates nothing.
  explicit SpeedStore(std::filesystem::path path);

  SpeedStore(const SpeedStore&) = delete;
  SpeedStore& operator=(const SpeedStore&) = delete;

  std::optional<SpeedRecord> current() const;

  // Makes `record` the current one, and writes it to the file; the record stays current
  // when the file cannot be written, and the error is returned.
  Result<void> save(const SpeedRecord& record);

 private:
  mutable std::mutex mutex_;
  std::optional<SpeedRecord> record_;
  std::mutex file_mutex_;  // serialises writers; never held with `mutex_`
  DataFile file_;
};

}  // namespace vorla
