/*
 * Holds the latest measurement in memory, read from its file once at construction, then copied out
 * by current() and replaced by save().
 */
#include "core/speed/speed_store.h"

namespace vorla {

SpeedStore::SpeedStore(std::filesystem::path path) : file_(speed_data_file(std::move(path))) {
  record_ = read_speed_record(file_);
}

std::optional<SpeedRecord> SpeedStore::current() const {
  const std::lock_guard lock(mutex_);
  return record_;
}

Result<void> SpeedStore::save(const SpeedRecord& record) {
  {
    // The inner block releases this lock before the file is written, so readers do not wait for
    // the disk.
    const std::lock_guard lock(mutex_);
    record_ = record;
  }
  const std::lock_guard lock(file_mutex_);
  return write_speed_record(record, file_);
}

}  // namespace vorla
