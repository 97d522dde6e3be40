/*
 * Tests the settings store through its public calls and through the files it leaves behind. After
 * a save, refused or not, the tests compare the record in memory with the file on disk, since the
 * store promises that both change or neither does. One test runs saves from several threads, and
 * the last one follows when a first start may still adapt the speech settings.
 */
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/settings_file.h"
#include "core/settings/vocabulary.h"
#include "core/util/testing/scratch_folder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

// Reads the file afresh, apart from the store under test, as the next start of the program would.
Settings read_back(const fs::path& path) {
  DataFile file = settings_data_file(path);
  return read_settings_file(file);
}

TEST(SettingsStoreTest, SaveWritesTheFileAndReturnsTheReplacedRecord) {
  ScratchFolder folder;
  const fs::path path = folder / "data" / "settings.json";
  SettingsStore store(path);
  EXPECT_EQ(store.current(), Settings{});
  // Opening a store only reads: neither the file nor its folder is made before the first save.
  EXPECT_FALSE(fs::exists(path));

  Settings first;
  first.language = Language::En;
  const auto replaced = store.save(first);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(*replaced, Settings{});
  EXPECT_EQ(store.current(), first);
  EXPECT_EQ(read_file(path), settings_file_text(first));

  Settings second = first;
  second.hotkey = Hotkey::RightAlt;  // saved as given, not replaced
  EXPECT_EQ(store.save(second), first);
  EXPECT_EQ(store.current().hotkey, Hotkey::RightAlt);
  // The raw text is searched because reading the file back would turn right_alt, which is not
  // offered, into the default hotkey.
  EXPECT_NE(read_file(path).find("\"right_alt\""), std::string::npos);
}

TEST(SettingsStoreTest, FailedSaveChangesNeitherRecordNorFolder) {
  ScratchFolder folder;
  const fs::path path = folder / "settings.json";
  SettingsStore store(path);
  // A folder where the file should be, made after the file was read: the save fails.
  fs::create_directories(path / "inside");

  Settings changed;
  changed.onboarded = true;
  const auto saved = store.save(changed);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().display(), "cannot replace " + path.string() + ": Is a directory");
  // The error leaves save before the record is swapped, so the store still holds the defaults.
  EXPECT_EQ(store.current(), Settings{});
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<fs::path>{"settings.json"}) << "no temporary file left";
}

TEST(SettingsStoreTest, AVocabularyTooLongIsRefusedAndTheFileKept) {
  ScratchFolder folder;
  const fs::path path = folder / "settings.json";
  SettingsStore store(path);
  Settings chosen;
  chosen.onboarded = true;
  chosen.language = Language::Nn;
  ASSERT_TRUE(store.save(chosen));
  // Each refused save below must leave exactly this text in the file.
  const std::string file_before = read_file(path);

  // The limit is 10,000 characters. The second text has 10,001 in as many bytes, and the third has
  // 10,001 in 10,002 bytes, as "ø" takes two.
  const std::string too_long[] = {
      std::string(50 << 20, 'x'),                          // more than the file may hold
      std::string(MAX_VOCABULARY_CHARACTERS + 1, 'x'),     // one character too many
      std::string(MAX_VOCABULARY_CHARACTERS, '\n') + "ø",  // counted in characters
  };
  for (const std::string& vocabulary : too_long) {
    Settings changed = chosen;
    changed.vocabulary = vocabulary;
    const auto saved = store.save(changed);
    ASSERT_FALSE(saved) << vocabulary.size();
    EXPECT_EQ(saved.error().display(), "Ordlisten er for lang. Den kan ha høyst 10 000 tegn.");
    EXPECT_EQ(store.current(), chosen);
    EXPECT_EQ(read_file(path), file_before);
    EXPECT_EQ(read_back(path), chosen);
  }

  // The longest allowed, of characters of two bytes each, and of characters the file
  // writes as six-byte escapes.
  for (const std::string& piece : {std::string("ø"), std::string("\x01")}) {
    Settings longest = chosen;
    // That makes 10,000 pieces: 20,000 bytes of "ø", or 60,000 bytes of escapes in the file. Both
    // stay far below the 8 MiB that a settings file may have, so the longest vocabulary can be
    // read back.
    for (std::size_t i = 0; i < MAX_VOCABULARY_CHARACTERS; ++i)
      longest.vocabulary += piece;
    ASSERT_TRUE(store.save(longest));
    EXPECT_EQ(read_back(path), longest);
  }
}

TEST(SettingsStoreTest, DamagedFileIsKeptAtTheFirstSave) {
  ScratchFolder folder;
  const fs::path path = folder / "settings.json";
  write_file(path, "{\"use_gpu\": \"yes\"}");
  SettingsStore store(path);
  EXPECT_EQ(store.current(), Settings{});
  // The store already holds these defaults, but saving an equal record still writes the file, and
  // that is when the damaged text is set aside.
  ASSERT_TRUE(store.save(Settings{}));
  EXPECT_EQ(read_file(folder / "settings.json.damaged"), "{\"use_gpu\": \"yes\"}");
}

TEST(SettingsStoreTest, OverlappingSavesLeaveFileAndRecordAlike) {
  ScratchFolder folder;
  const fs::path path = folder / "settings.json";
  SettingsStore store(path);

  constexpr int kThreads = 4;
  constexpr int kSavesEach = 40;
  std::vector<std::thread> savers;
  for (int t = 0; t < kThreads; ++t) {
    savers.emplace_back([&store, t] {
      for (int i = 0; i < kSavesEach; ++i) {
        Settings settings;
        // The thread and the round make each of the 160 records different, so a file and a record
        // from different saves could not compare equal by chance.
        settings.vocabulary = "saver " + std::to_string(t) + ", save " + std::to_string(i);
        settings.use_gpu = (i % 2) == 0;
        ASSERT_TRUE(store.save(settings));
        // Readers see whole records only.
        const Settings seen = store.current();
        // This thread has just saved, so the record can no longer be the default one with its
        // empty vocabulary. It may well be another thread's, so only the start of the text is
        // certain.
        ASSERT_EQ(seen.vocabulary.starts_with("saver "), true);
      }
    });
  }
  for (auto& saver : savers)
    saver.join();

  // All threads have been joined, so no save can come between reading the file and reading the
  // record.
  EXPECT_EQ(read_back(path), store.current());
  EXPECT_EQ(read_file(path), settings_file_text(store.current()));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path()))
    ++files;
  EXPECT_EQ(files, 1u) << "no temporary file left";
}

// A first start's speech settings may be adapted to the machine until the user has chosen
// them; a file that was there at start, even a damaged one, is the user's and is never
// adapted.
TEST(SettingsStoreTest, OnlyAFirstStartsSpeechSettingsAreAdapted) {
  // The model and the graphics-card switch keep their defaults here, so saving this record leaves
  // the adaptation open. The next record changes the model from Large to Medium, which closes it.
  Settings introduction_done;
  introduction_done.onboarded = true;
  Settings model_chosen;
  model_chosen.model = SpeechModel::Medium;
  struct Case {
    const char* name;
    std::optional<std::string> file;  // the settings file at start, if any
    std::optional<Settings> saved;    // saved before the adaptation
    bool adapted;
  };
  const Case cases[] = {
      {"no file", std::nullopt, std::nullopt, true},
      {"no file, then the introduction's save", std::nullopt, introduction_done, true},
      {"no file, then a model chosen", std::nullopt, model_chosen, false},
      {"a file", R"({"language": "en"})", std::nullopt, false},
      {"a damaged file", "{", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const fs::path path = folder / "settings.json";
    if (c.file)
      write_file(path, *c.file);
    SettingsStore store(path);
    if (c.saved) {
      ASSERT_TRUE(store.save(*c.saved));
    }
    // Taken after the optional save, so the expected record keeps what that save changed, such as
    // onboarded.
    const Settings before = store.current();

    // Small and false differ from the defaults Large and true, so an adaptation shows in both
    // fields.
    const auto adapted = store.adapt_first_start(SpeechModel::Small, false);
    ASSERT_TRUE(adapted);
    Settings expected = before;
    if (c.adapted) {
      expected.model = SpeechModel::Small;
      expected.use_gpu = false;
      EXPECT_EQ(*adapted, expected);
    } else {
      // The call succeeds but holds no record: leaving the user's choice alone is not an error.
      EXPECT_EQ(*adapted, std::nullopt);
    }
    EXPECT_EQ(store.current(), expected);
    // A file is written only by a save, and then holds the current record.
    if (c.file) {
      EXPECT_EQ(read_file(path), *c.file);
    } else if (c.saved) {
      // With a save already made, the adaptation writes the file again, so the file must hold the
      // adapted model too.
      EXPECT_EQ(read_back(path), expected);
    } else {
      // Without a save the adaptation stays in memory, and the next start again finds no file.
      EXPECT_FALSE(fs::exists(path));
    }
  }
}

}  // namespace
}  // namespace vorla
