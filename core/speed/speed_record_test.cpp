/*
 * Tests the speed file through real files in a scratch folder: records survive a round trip,
 * faulty texts give no record, and SpeedStore keeps its copy and the file in agreement. Expected
 * records are compared whole, through the defaulted equality.
 */
#include "core/speed/speed_record.h"

#include <gtest/gtest.h>

#include <string>

#include "core/speed/speed_store.h"
#include "core/util/testing/scratch_folder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::write_file;

// Has its optional parts filled in; the round trip adds a second record with an empty processor
// name and no graphics device.
const SpeedRecord kRecord{
    .measured_on = {"0.3.2", "AMD Ryzen 7 7840U", 16, "AMD Radeon 780M"},
    .speed = {.processor = {310.5, 14.25}, .graphics = DeviceSpeed{42.0, 3.5}},
};

TEST(SpeedRecordTest, WhatIsWrittenReadsBack) {
  ScratchFolder folder;
  for (const SpeedRecord& record :
       {kRecord, SpeedRecord{{"0.3.2", "", 2, std::nullopt}, {{980.0, 40.0}, std::nullopt}}}) {
    DataFile file = speed_data_file(folder / "speed.json");
    ASSERT_TRUE(write_speed_record(record, file));
    // A second DataFile on the same path, so that the record has to come from the disk and not
    // from anything the writing object holds.
    DataFile again = speed_data_file(folder / "speed.json");
    EXPECT_EQ(read_speed_record(again), record);
  }
}

// Anything else at the path is no measurement: the machine is measured again.
TEST(SpeedRecordTest, AnUnusableFileIsNoRecord) {
  // Pieces of a valid record, each ending in a comma, so a case must close with a last member and
  // the brace. Joining head, device and processor with a null graphics_speed gives six well-formed
  // members, and the text is refused only because the device lacks its speed.
  const std::string device = R"("graphics_device": "GPU", )";
  const std::string processor = R"("processor_speed": {"encode_ms": 300, "step_ms": 15}, )";
  const std::string head = R"({"version": "0.3.2", "processor": "CPU", "processors": 2, )";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"not JSON", "{\"version\""},
      {"a negative time",
       head + device +
           R"("processor_speed": {"encode_ms": -1, "step_ms": 15}, "graphics_speed": null})"},
      {"a zero time",
       head +
           R"("graphics_device": null, "processor_speed": {"encode_ms": 300, "step_ms": 0}, "graphics_speed": null})"},
      {"a missing time",
       head +
           R"("graphics_device": null, "processor_speed": {"encode_ms": 300}, "graphics_speed": null})"},
      {"a device without its speed", head + device + processor + R"("graphics_speed": null})"},
      {"a speed without its device", head + R"("graphics_device": null, )" + processor +
                                         R"("graphics_speed": {"encode_ms": 30, "step_ms": 2}})"},
      {"no version", R"({"processor": "CPU", "processors": 2, "graphics_device": null, )" +
                         processor + R"("graphics_speed": null})"},
      {"a count that is text", R"({"version": "0.3.2", "processor": "CPU", "processors": "2", )" +
                                   std::string(R"("graphics_device": null, )") + processor +
                                   R"("graphics_speed": null})"},
  };
  ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one path, each text taking the place of the one before.
    write_file(folder / "speed.json", c.text);
    DataFile file = speed_data_file(folder / "speed.json");
    EXPECT_EQ(read_speed_record(file), std::nullopt);
  }
}

TEST(SpeedStoreTest, KeepsTheRecordAndItsFileInStep) {
  ScratchFolder folder;
  const fs::path path = folder / "data" / "speed.json";
  SpeedStore store(path);
  // Opening a store on a missing file gives no record and, as the next line checks, leaves the
  // disk without the file.
  EXPECT_EQ(store.current(), std::nullopt);
  EXPECT_FALSE(fs::exists(path));

  // The test does not create the data folder itself, so the save has to manage without finding it
  // there.
  ASSERT_TRUE(store.save(kRecord));
  EXPECT_EQ(store.current(), kRecord);
  // The next start finds it.
  EXPECT_EQ(SpeedStore(path).current(), kRecord);
}

}  // namespace
}  // namespace vorla
