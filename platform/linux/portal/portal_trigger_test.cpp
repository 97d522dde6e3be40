/*
 * Checks the hotkey mapping twice: against a table of expected triggers and labels, and by
 * translating each trigger key by key into its label. The second check catches a pair that
 * disagrees even if the table repeats the mistake.
 */
#include "platform/linux/portal/portal_trigger.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorla {
namespace {

// "CTRL+ALT+space" gives CTRL, ALT and space. Text without a plus gives one part, and empty text
// one empty part.
std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t plus = text.find('+', start);
    // Without a further plus the length is npos - start, which substr cuts to the rest of the
    // text.
    parts.emplace_back(text.substr(start, plus - start));
    if (plus == std::string_view::npos)
      return parts;
    start = plus + 1;
  }
}

TEST(PortalTriggerTest, EachHotkeyProposesACombinationCommonDesktopsLeaveFree) {
  struct Case {
    Hotkey hotkey;
    std::string_view trigger;
    std::string_view label;
  };
  const Case cases[] = {
      {Hotkey::FnSpace, "CTRL+ALT+space", "Ctrl+Alt+mellomrom"},
      {Hotkey::Fn, "CTRL+ALT+space", "Ctrl+Alt+mellomrom"},
      {Hotkey::RightOption, "ALT+SHIFT+space", "Alt+Skift+mellomrom"},
      {Hotkey::RightAlt, "ALT+SHIFT+space", "Alt+Skift+mellomrom"},
      {Hotkey::RightCommand, "LOGO+ALT+space", "Super+Alt+mellomrom"},
      {Hotkey::RightControl, "CTRL+SHIFT+space", "Ctrl+Skift+mellomrom"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(portal_trigger(c.hotkey), c.trigger) << hotkey_id(c.hotkey);
    EXPECT_EQ(portal_trigger_label(c.hotkey), c.label) << hotkey_id(c.hotkey);
  }
}

// The label names the trigger's keys, one for one, in the same order.
TEST(PortalTriggerTest, TheLabelSaysTheTriggerInWords) {
  const std::map<std::string, std::string> words = {{"CTRL", "Ctrl"},
                                                    {"ALT", "Alt"},
                                                    {"SHIFT", "Skift"},
                                                    {"LOGO", "Super"},
                                                    {"space", "mellomrom"}};
  // Listed by hand, so a new hotkey must be added here to be checked.
  for (const Hotkey hotkey : {Hotkey::FnSpace, Hotkey::Fn, Hotkey::RightOption,
                              Hotkey::RightCommand, Hotkey::RightControl, Hotkey::RightAlt}) {
    const auto keys = split(portal_trigger(hotkey));
    const auto named = split(portal_trigger_label(hotkey));
    // Stops before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ(keys.size(), named.size()) << hotkey_id(hotkey);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // Asserted first, because at() throws on a key that is missing from the map.
      ASSERT_TRUE(words.contains(keys[i])) << keys[i] << " is no key of the XDG format";
      EXPECT_EQ(words.at(keys[i]), named[i]) << hotkey_id(hotkey);
    }
  }
}

}  // namespace
}  // namespace vorla
