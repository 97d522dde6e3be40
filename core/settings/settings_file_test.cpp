/*
 * Tests reading and writing the settings against real files, each in a scratch folder. The reading
 * tests tell three outcomes apart: a missing key takes its default, an unknown key is skipped, and
 * a fault gives up the whole record for the defaults. The writing tests compare exact text and
 * follow what happens to a damaged file and to a write that fails. Some expected hotkeys depend on
 * the platform.
 */
#include "core/settings/settings_file.h"

#include <gtest/gtest.h>

#include "core/util/testing/scratch_folder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::read_testdata;
using testing::ScratchFolder;
using testing::write_file;

// Lets `change` edit a default record in place, so a case names just the fields in which it
// differs from the defaults.
Settings with(auto change) {
  Settings settings;
  change(settings);
  return settings;
}

// Goes through a new DataFile on each call, so nothing an earlier read found out can carry over.
Settings read_text(const ScratchFolder& folder, std::string_view contents) {
  write_file(folder / "settings.json", contents);
  DataFile file = settings_data_file(folder / "settings.json");
  return read_settings_file(file);
}

TEST(SettingsFileTest, MissingFileGivesTheDefaultsAndCreatesNothing) {
  ScratchFolder folder;
  DataFile file = settings_data_file(folder / "settings.json");
  const Settings settings = read_settings_file(file);
  EXPECT_EQ(settings.hotkey, DEFAULT_HOTKEY);
  EXPECT_EQ(settings.language, Language::No);
  EXPECT_EQ(settings.model, SpeechModel::Large);
  EXPECT_EQ(settings.formatter, Formatter::Rules);
  EXPECT_EQ(settings.vocabulary, "");
  EXPECT_TRUE(settings.use_gpu && settings.play_sounds && settings.paste_enabled &&
              settings.restore_clipboard);
  EXPECT_FALSE(settings.onboarded);
  EXPECT_FALSE(fs::exists(folder / "settings.json"));
}

TEST(SettingsFileTest, ReadsWhatIsThereAndDefaultsTheRest) {
  struct Case {
    std::string_view contents;
    Settings expected;
  };
  // Whole records are compared, so a case also fails when a key missing from its text does not
  // take its default. White space around the object is allowed.
  const Case cases[] = {
      {"{\"model\": \"small\"}", with([](Settings& s) { s.model = SpeechModel::Small; })},
      {"\n\t {\"language\": \"en\", \"use_gpu\": false}  \r\n", with([](Settings& s) {
         s.language = Language::En;
         s.use_gpu = false;
       })},
      {"{\"colour\": \"blue\", \"onboarded\": true, \"extra\": [{\"a\": {}}]}",
       with([](Settings& s) { s.onboarded = true; })},
      {"{\"formatter\": \"local\", \"vocabulary\": \"Oslo\\nBergen\"}", with([](Settings& s) {
         s.formatter = Formatter::Local;
         s.vocabulary = "Oslo\nBergen";
       })},
      {"{\"hotkey\": \"right_option\"}", with([](Settings& s) { s.hotkey = Hotkey::RightOption; })},
      {"{}", Settings{}},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    EXPECT_EQ(read_text(folder, c.contents), c.expected) << c.contents;
  }
}

TEST(SettingsFileTest, AnyFaultGivesTheCompleteDefaultRecord) {
  // Many of these put a valid "onboarded": true beside the fault. A reader that kept the good
  // members would return a record with onboarded set, which differs from the defaults and fails
  // the comparison. "Small" is here because the texts are matched with their case.
  const std::string_view faults[] = {
      "",
      "   \n",
      "{\"model\": \"tiny\", \"onboarded\": true}",
      "{\"model\": \"Small\", \"onboarded\": true}",
      "{\"use_gpu\": \"false\", \"onboarded\": true}",
      "{\"onboarded\": true, \"onboarded\": true}",
      "{\"onboarded\": true} {}",
      "{\"onboarded\": true},",
      "{\"vocabulary\": null, \"onboarded\": true}",
      "{\"onboarded\": 1}",
      "[\"fn\", \"en\"]",
      "null",
      "{\"onboarded\": true, \"n\": NaN}",
      "{\"onboarded\": 1e400}",
      "{\"vocabulary\": \"\\ud800\", \"onboarded\": true}",
  };
  for (auto contents : faults) {
    ScratchFolder folder;
    EXPECT_EQ(read_text(folder, contents), Settings{}) << contents;
  }
  for (auto fixture : {"truncated.json", "with_byte_order_mark.json", "latin1_vocabulary.json"}) {
    ScratchFolder folder;
    EXPECT_EQ(read_text(folder, read_testdata(fixture)), Settings{}) << fixture;
  }
}

TEST(SettingsFileTest, AnUnknownMemberIsSkippedWhateverItsValue) {
  // A number too large for a double, a lone surrogate and a repeated key do no harm inside a
  // member that no field reads, though each is a fault in a known one or at the top level. The
  // last value is 200 arrays nested in one another.
  const std::string values[] = {
      "1e400",
      "\"\\ud800\"",
      "{\"a\": 1, \"a\": 2}",
      std::string(200, '[') + std::string(200, ']'),
  };
  for (const auto& value : values) {
    ScratchFolder folder;
    // The known key comes after the odd value, so reading it as true shows that the reader skipped
    // the whole value and went on.
    const std::string contents = "{\"n\": " + value + ", \"onboarded\": true}";
    write_file(folder / "settings.json", contents);
    DataFile file = settings_data_file(folder / "settings.json");
    EXPECT_TRUE(read_settings_file(file).onboarded) << value;
    // A file counted as damaged would be set aside at the next write, so skipping must not mark
    // it.
    EXPECT_FALSE(file.damaged()) << value;
  }
}

TEST(SettingsFileTest, WritesTheExactLayout) {
  ScratchFolder folder;
  const std::string expected = read_testdata("full.json");
  const Settings settings = read_text(folder, expected);
  EXPECT_EQ(settings.hotkey, Hotkey::RightCommand);
  EXPECT_EQ(settings.language, Language::Nn);
  EXPECT_EQ(settings.model, SpeechModel::Medium);
  EXPECT_EQ(settings.formatter, Formatter::Local);
  EXPECT_EQ(settings.vocabulary, "Ålesund, Tromsø\nNRK «Dagsrevyen»\n\"Sámi\" \\ Ođđasat");
  EXPECT_TRUE(settings.onboarded);

  // The folder "new" does not exist yet, so the write has to create it. What it writes must equal
  // the text that was read, character for character.
  DataFile out = settings_data_file(folder / "new" / "settings.json");
  ASSERT_TRUE(write_settings_file(settings, out));
  EXPECT_EQ(read_file(folder / "new" / "settings.json"), expected);

  // The hotkey is set because its default differs by platform, while the expected text is the same
  // on all of them. The text ends at the brace, with no line feed.
  EXPECT_EQ(settings_file_text(with([](Settings& s) { s.hotkey = Hotkey::FnSpace; })),
            "{\n"
            "  \"hotkey\": \"fn_space\",\n"
            "  \"language\": \"no\",\n"
            "  \"model\": \"large\",\n"
            "  \"formatter\": \"rules\",\n"
            "  \"vocabulary\": \"\",\n"
            "  \"use_gpu\": true,\n"
            "  \"play_sounds\": true,\n"
            "  \"paste_enabled\": true,\n"
            "  \"restore_clipboard\": true,\n"
            "  \"onboarded\": false\n"
            "}");
}

// Every keyboard must be able to send the hotkey of a new settings file. A PC keyboard
// sends no Fn, but every one has a right Control, so Linux offers it and starts with it;
// a file that names a hotkey keeps it as long as the window offers it.
TEST(SettingsFileTest, AHotkeyTheWindowDoesNotOfferReadsAsThisSystemsDefault) {
  struct Case {
    std::string_view contents;
    Hotkey hotkey;
  };
#ifdef __APPLE__
  // Here right_control and right_alt are known texts that the window does not offer, so both fall
  // back to Fn + Space; right_command is offered and stays.
  const Case cases[] = {
      {"{}", Hotkey::FnSpace},
      {"{\"hotkey\": \"right_control\"}", Hotkey::FnSpace},
      {"{\"hotkey\": \"right_alt\"}", Hotkey::FnSpace},
      {"{\"hotkey\": \"right_command\"}", Hotkey::RightCommand},
  };
#else
  // The fallback follows the list of offered hotkeys: fn_space and right_option stay as the file
  // has them, and right_alt becomes right Control.
  const Case cases[] = {
      {"{}", Hotkey::RightControl},
      {"not JSON", Hotkey::RightControl},
      {"{\"hotkey\": \"right_control\"}", Hotkey::RightControl},
      {"{\"hotkey\": \"right_alt\"}", Hotkey::RightControl},
      {"{\"hotkey\": \"fn_space\"}", Hotkey::FnSpace},
      {"{\"hotkey\": \"right_option\"}", Hotkey::RightOption},
  };
#endif
  for (const auto& c : cases) {
    ScratchFolder folder;
    EXPECT_EQ(read_text(folder, c.contents).hotkey, c.hotkey) << c.contents;
  }
}

TEST(SettingsFileTest, RetiredHotkeyReadsAsTheDefaultAndUnknownKeysGoAtTheNextSave) {
  ScratchFolder folder;
  const fs::path path = folder / "settings.json";
  write_file(path, read_testdata("retired_hotkey.json"));
  DataFile file = settings_data_file(path);
  Settings settings = read_settings_file(file);
  // A default hotkey beside a language that is not the default shows that the rest of the file was
  // read, not dropped as a fault would have it.
  EXPECT_EQ(settings.hotkey, DEFAULT_HOTKEY);
  EXPECT_EQ(settings.language, Language::En);
  EXPECT_EQ(read_file(path), read_testdata("retired_hotkey.json")) << "reading changes nothing";

  settings.play_sounds = false;
  ASSERT_TRUE(write_settings_file(settings, file));
  EXPECT_EQ(read_file(path), settings_file_text(settings));
  // The file was readable, so the save replaces it without keeping a copy.
  EXPECT_FALSE(fs::exists(folder / "settings.json.damaged"));
}

TEST(SettingsFileTest, DamagedFileIsKeptBesideTheFirstSave) {
  ScratchFolder folder;
  const fs::path path = folder / "settings.json";
  // The key is there twice, which makes the whole file damaged: neither of the two models is
  // taken.
  const std::string damaged = "{\"model\": \"small\", \"model\": \"medium\"}";
  write_file(path, damaged);
  DataFile file = settings_data_file(path);
  const Settings settings = read_settings_file(file);
  EXPECT_EQ(settings, Settings{});

  // The write goes through the same DataFile that met the damage while reading, and so keeps the
  // old text before it puts the new file in place.
  ASSERT_TRUE(write_settings_file(settings, file));
  EXPECT_EQ(read_file(folder / "settings.json.damaged"), damaged);
  EXPECT_EQ(read_file(path), settings_file_text(settings));
}

TEST(SettingsFileTest, WriteFailureCarriesTheSystemsText) {
  ScratchFolder folder;
  // A plain file stands where the settings folder would have to be, so creating that folder fails.
  write_file(folder / "blocker", "");
  DataFile file = settings_data_file(folder / "blocker" / "settings.json");
  const auto written = write_settings_file(Settings{}, file);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().display(),
            "cannot create the folder " + (folder / "blocker").string() + ": Not a directory");
}

}  // namespace
}  // namespace vorla
