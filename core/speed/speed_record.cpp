/*
 * Converts a speed measurement to and from the JSON kept in its file. Tables of members describe
 * the JSON for both directions: the record is flattened into a FlatRecord before writing, and
 * regrouped into a SpeedRecord after reading. Reading is strict, as a refused file just means no
 * record, while a wrong time would distort the estimates made from it.
 */
#include "core/speed/speed_record.h"

#include <cmath>

#include "core/util/json_members.h"
#include "core/util/json_text.h"

namespace vorla {
namespace {

using json_fields::field;
using json_fields::Json;
using json_fields::Members;
using json_fields::Presence;

// A probe's time: a positive, finite number of milliseconds.
bool read_time(const Json& json, double& out) {
  // Read into a local so that `out` keeps its old value when the time is refused.
  double value = 0;
  // The finiteness test is what catches NaN, since comparing NaN with zero is false. Zero is
  // refused along with negative times.
  if (!json_fields::read(json, value) || !std::isfinite(value) || value <= 0)
    return false;
  out = value;
  return true;
}

// Built at the first call and shared by reading and writing, so the two cannot disagree on a key.
// Both times go through read_time and are required.
const Members<DeviceSpeed>& device_speed_members() {
  static const Members<DeviceSpeed> members = {
      {"encode_ms", field(&DeviceSpeed::encode_ms, json_fields::write<double>, read_time),
       Presence::Required},
      {"step_ms", field(&DeviceSpeed::step_ms, json_fields::write<double>, read_time),
       Presence::Required},
  };
  return members;
}

Json write_device_speed(const DeviceSpeed& speed) {
  return json_fields::write_record(speed, device_speed_members());
}

// Passes on only success or failure; the error from read_record ends here, and `out` is assigned
// only once the whole object has been read.
bool read_device_speed(const Json& json, DeviceSpeed& out) {
  auto speed = json_fields::read_record(json, "speed", device_speed_members());
  if (!speed)
    return false;
  out = *speed;
  return true;
}

Json write_optional_device_speed(const std::optional<DeviceSpeed>& speed) {
  return speed ? write_device_speed(*speed) : Json(nullptr);
}

// Null is a valid value meaning no graphics device, so it clears `out` and succeeds; false is kept
// for an object that is present but unusable.
bool read_optional_device_speed(const Json& json, std::optional<DeviceSpeed>& out) {
  if (json.is_null()) {
    out.reset();
    return true;
  }
  DeviceSpeed speed;
  if (!read_device_speed(json, speed))
    return false;
  out = speed;
  return true;
}

// The record as one flat object: the dependencies, then each device's times.
struct FlatRecord {
  // The members' order matters: write_speed_record fills this struct by position.
  SpeedDependencies measured_on;
  DeviceSpeed processor_speed;
  std::optional<DeviceSpeed> graphics_speed;
};

const Members<FlatRecord>& record_members() {
  static const Members<FlatRecord> members = [] {
    // A member of the dependencies, kept at the top level.
    const auto on = [](auto SpeedDependencies::*member) {
      // Builds the writer and reader for one dependency, reaching through measured_on. The lambdas
      // capture the member pointer by value because they outlive this call, and the `auto`
      // parameter lets strings, the count and the optional name share the code.
      return json_fields::Field<FlatRecord>{
          [member](const FlatRecord& record) {
            return json_fields::write(record.measured_on.*member);
          },
          [member](const Json& json, FlatRecord& record) {
            return json_fields::read(json, record.measured_on.*member);
          },
      };
    };
    return Members<FlatRecord>{
        {"version", on(&SpeedDependencies::version), Presence::Required},
        {"processor", on(&SpeedDependencies::processor), Presence::Required},
        {"processors", on(&SpeedDependencies::processors), Presence::Required},
        {"graphics_device", on(&SpeedDependencies::graphics_device), Presence::Required},
        {"processor_speed",
         field(&FlatRecord::processor_speed, write_device_speed, read_device_speed),
         Presence::Required},
        {"graphics_speed",
         field(&FlatRecord::graphics_speed, write_optional_device_speed,
               read_optional_device_speed),
         Presence::Required},
    };
  }();
  return members;
}

Result<SpeedRecord> speed_record_from_json(const Json& json) {
  const FlatRecord flat = VORLA_TRY(json_fields::read_record(json, "speed", record_members()));
  // A rule across two members, which the table cannot express: a device name and its speed come
  // together or not at all. A null device beside a speed of 30 and 2 ms is refused, though both
  // members are well formed.
  if (flat.measured_on.graphics_device.has_value() != flat.graphics_speed.has_value())
    return fail("speed has a graphics device without its speed, or the other way round");
  return SpeedRecord{flat.measured_on, {flat.processor_speed, flat.graphics_speed}};
}

}  // namespace

DataFile speed_data_file(std::filesystem::path path) {
  // 65,536 bytes.
  constexpr std::size_t kMaxBytes = 64 << 10;
  return DataFile(std::move(path), kMaxBytes);
}

std::optional<SpeedRecord> read_speed_record(DataFile& file) {
  return file.read(speed_record_from_json);
}

// The record should name a graphics device exactly when it holds a speed for it, because reading
// refuses any other pairing.
Result<void> write_speed_record(const SpeedRecord& record, DataFile& file) {
  const FlatRecord flat{record.measured_on, record.speed.processor, record.speed.graphics};
  return file.replace(to_pretty_json(json_fields::write_record(flat, record_members())));
}

}  // namespace vorla
