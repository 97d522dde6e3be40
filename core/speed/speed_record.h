#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/speed/speed_estimate.h"
#include "core/util/data_file.h"
#include "core/util/error.h"

namespace vorla {

// What a measurement of this machine's speed holds for: it is measured again when any of
// this has changed.
struct SpeedDependencies {
  std::string version;                         // the program's
  std::string processor;                       // the processor's model name
  std::uint64_t processors = 0;                // logical processors the program may run on
  std::optional<std::string> graphics_device;  // the driver's name for it; none without one

  bool operator==(const SpeedDependencies&) const = default;
};

// A measurement of this machine's speed, as kept in the data folder.
struct SpeedRecord {
  SpeedDependencies measured_on;
  MachineSpeed speed;

  bool operator==(const SpeedRecord&) const = default;
};

// The speed file at `path`: a few hundred bytes; a file of more than 64 KiB is not read.
DataFile speed_data_file(std::filesystem::path path);

// The record in `file`; none when it is missing or unusable (times that are not positive
// finite numbers included).
std::optional<SpeedRecord> read_speed_record(DataFile& file);

// Writes `record` to `file` atomically.
Result<void> write_speed_record(const SpeedRecord& record, DataFile& file);

}  // namespace vorla
