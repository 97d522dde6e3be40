/*
 * Tests WaylandClipboard against shell scripts that take the place of wl-paste, wl-copy and wtype,
 * so no compositor is needed. The fixture sets up all three, and a test replaces a script before
 * the call that should run it. Written text is checked through the file that the wl-copy script
 * fills, and the command lines through the calls the fakes record.
 */
#include "platform/linux/wayland_clipboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/testing/program_test_support.h"

namespace vorla {
namespace {

using ::testing::HasSubstr;

// wl-paste answering --list-types with `types` (or failing with `error`), and each
// --type request with "<type>:" and the type's text.
std::string fake_wl_paste(const std::string& types, const std::string& error = "") {
  if (!error.empty())
    return "echo '" + error + "' >&2\nexit 1\n";
  // $3 is the type because read_text() passes --no-newline, --type and then the type. The answer
  // therefore shows which type was asked for.
  return "if [ \"$1\" = --list-types ]; then printf '" + types +
         "'; exit 0; fi\nprintf '%s:tekst' \"$3\"\n";
}

// The starting point is an empty clipboard and a wl-copy that saves its standard input to a file,
// which copied() reads back.
class WaylandClipboardTest : public ::testing::Test {
 protected:
  WaylandClipboardTest() {
    fakes_.add("wtype");
    fakes_.add_script("wl-paste", fake_wl_paste("", "No selection"));
    fakes_.add_script("wl-copy", "/bin/cat > '" + (fakes_.folder() / "copied").string() + "'\n");
  }

  // Goes through find() without a fallback, so wtype's own result decides the keystroke in tests
  // that use this helper.
  std::unique_ptr<WaylandClipboard> clipboard() {
    auto found = WaylandClipboard::find();
    EXPECT_TRUE(found) << found.error().display();
    return std::move(*found);
  }

  std::string copied() const {
    std::ifstream in(fakes_.folder() / "copied");
    return {std::istreambuf_iterator<char>(in), {}};
  }

  testing::FakePrograms fakes_;
};

TEST_F(WaylandClipboardTest, ReadsTheRichestPlainTextTypeOrNothing) {
  struct Case {
    std::string script;
    std::optional<std::string> text;
  };
  // The doubled backslash leaves \n for the shell's printf to turn into line breaks. The first
  // case lists UTF8_STRING ahead of the charset type, which must win all the same.
  const Case cases[] = {
      {fake_wl_paste("UTF8_STRING\\ntext/plain;charset=utf-8\\ntext/html\\n"),
       "text/plain;charset=utf-8:tekst"},
      {fake_wl_paste("text/html\\nSTRING\\n"), "STRING:tekst"},
      {fake_wl_paste("image/png\\n"), std::nullopt},
      {fake_wl_paste("", "No selection"), std::nullopt},
  };
  for (const Case& c : cases) {
    fakes_.add_script("wl-paste", c.script);
    auto text = clipboard()->read_text();
    ASSERT_TRUE(text) << text.error().display();
    EXPECT_EQ(*text, c.text) << c.script;
  }
}

// The script fails with exit code 1 just as it does for an empty clipboard; only the words differ,
// and these must not be read as "nothing copied".
TEST_F(WaylandClipboardTest, AFailedOrStuckReadIsAnErrorNotAnEmptyClipboard) {
  fakes_.add_script("wl-paste", fake_wl_paste("", "Failed to connect to a Wayland server"));
  auto failed = clipboard()->read_text();
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().display(), HasSubstr("exited with 1: Failed to connect"));

  // exec puts sleep in the shell's place, so no shell is left waiting on a child. Its 30 seconds
  // are far beyond the limit of 1500 ms.
  fakes_.add_script("wl-paste", "exec /bin/sleep 30\n");
  auto stuck = clipboard()->read_text();
  ASSERT_FALSE(stuck);
  EXPECT_THAT(stuck.error().display(), HasSubstr("did not end within 1500 ms"));
}

// The Norwegian letters and the line break show that the bytes reach wl-copy's standard input
// unchanged.
TEST_F(WaylandClipboardTest, WritesTheTextAsUtf8PlainTextAndTypesControlV) {
  auto wayland = clipboard();
  ASSERT_TRUE(wayland->write_text("Hei på deg, Åse!\nNy linje"));
  EXPECT_EQ(copied(), "Hei på deg, Åse!\nNy linje");
  ASSERT_TRUE(wayland->send_paste_keystroke());
  EXPECT_EQ(fakes_.calls_once("wl-copy --type text/plain;charset=utf-8\nwtype -M ctrl v -m ctrl\n"),
            "wl-copy --type text/plain;charset=utf-8\nwtype -M ctrl v -m ctrl\n");
}

TEST_F(WaylandClipboardTest, ACompositorWithoutAVirtualKeyboardFailsTheKeystroke) {
  fakes_.add_script(
      "wtype", "echo 'Compositor does not support the virtual keyboard protocol' >&2\nexit 1\n");
  auto typed = clipboard()->send_paste_keystroke();
  ASSERT_FALSE(typed);
  EXPECT_EQ(typed.error().display(),
            "could not type Ctrl+V: exited with 1: Compositor does not support the virtual "
            "keyboard protocol");
}

TEST_F(WaylandClipboardTest, OnlyAFailedWtypeFallsBackAndAFailedFallbackNamesBoth) {
  const std::string no_virtual_keyboard =
      "echo 'Compositor does not support the virtual keyboard protocol' >&2\nexit 1\n";
  struct Case {
    const char* name;
    std::string wtype;
    // Whether the fallback reports success if it is called.
    bool fallback_types;
    // Zero where wtype succeeds, since the fallback must not type the shortcut a second time.
    int fallback_calls;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"wtype types", "exit 0\n", true, 0, std::nullopt},
      {"wtype types, the fallback could not", "exit 0\n", false, 0, std::nullopt},
      {"wtype fails, the fallback types", no_virtual_keyboard, true, 1, std::nullopt},
      {"both fail", no_virtual_keyboard, false, 1,
       "could not type Ctrl+V with wtype (exited with 1: Compositor does not support the "
       "virtual keyboard protocol) nor otherwise: the desktop refused the keyboard"},
  };
  for (const Case& c : cases) {
    fakes_.add_script("wtype", c.wtype);
    int calls = 0;
    // The lambda holds references to `calls` and `c`, which both outlive the clipboard made in
    // this round.
    auto wayland = WaylandClipboard::find([&]() -> Result<void> {
      ++calls;
      if (c.fallback_types)
        return {};
      return fail("the desktop refused the keyboard");
    });
    ASSERT_TRUE(wayland) << wayland.error().display();
    auto typed = (*wayland)->send_paste_keystroke();
    EXPECT_EQ(calls, c.fallback_calls) << c.name;
    if (c.error) {
      ASSERT_FALSE(typed) << c.name;
      EXPECT_EQ(typed.error().display(), *c.error);
    } else {
      EXPECT_TRUE(typed) << c.name << ": " << typed.error().display();
    }
  }
}

// Uses no fixture, because the fixture's constructor would add the wtype that has to be missing
// here.
TEST(WaylandClipboardFindTest, NamesTheMissingProgram) {
  testing::FakePrograms fakes;
  fakes.add("wl-copy");
  fakes.add("wl-paste");
  auto found = WaylandClipboard::find();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().display(), "wtype is not installed");
}

}  // namespace
}  // namespace vorla
