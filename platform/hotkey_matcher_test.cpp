/*
 * Feeds scripted key events to a HotkeyMatcher and compares the whole outcome of each: verdict,
 * hotkey event and the request to switch the tap on again. The table test runs each script with
 * one hotkey and a new matcher. The last test changes the hotkey between events on a single
 * matcher, to show which state survives.
 */
#include "platform/hotkey_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla {
namespace {

using enum HotkeyEvent;
namespace kc = key_code;
namespace ef = event_flag;

// The user data stays 0 in these helpers, so the matcher takes the events for real keystrokes.
KeyEvent key_down(std::uint16_t code, std::uint64_t flags = 0) {
  return {KeyEventKind::KeyDown, code, flags};
}
KeyEvent key_up(std::uint16_t code, std::uint64_t flags = 0) {
  return {KeyEventKind::KeyUp, code, flags};
}
// The flags are those in force after the change: a press carries the key's own flag, and a release
// has it cleared unless the other side's key still holds it.
KeyEvent flags_changed(std::uint16_t code, std::uint64_t flags) {
  return {KeyEventKind::FlagsChanged, code, flags};
}
// Changes nothing but the marker, so a synthetic event differs from a real one only in what the
// matcher must recognise.
KeyEvent synthetic(KeyEvent event) {
  event.user_data = SYNTHETIC_EVENT_MARKER;
  return event;
}

// Steps build on each other: the expected outcome depends on the events before it in the same
// case.
struct Step {
  KeyEvent event;
  TapOutcome expected;
};

// Outcomes are compared whole, so kPass and kDrop also assert that no hotkey event is sent. A
// repeated Space down expects kDrop, where the first one expects drop(Pressed).
const TapOutcome kPass = TapOutcome::pass();
const TapOutcome kDrop = TapOutcome::drop();
TapOutcome pass(HotkeyEvent event) {
  return TapOutcome::pass(event);
}
TapOutcome drop(HotkeyEvent event) {
  return TapOutcome::drop(event);
}

// The name is printed on failure, together with the index of the step.
struct Case {
  std::string name;
  Hotkey hotkey;
  std::vector<Step> steps;
};

// Several cases guard against a near miss. Left Option sets the same flag as Right Option, but its
// key code is 58 and not 61, so it reports nothing. The synthetic Space up comes in the middle of
// a real hold; if it were matched, it would end the hold and the real Space up would no longer
// give Released. The switched-off event carries Right Control's code and flag, yet the real press
// after it still gives Pressed, which shows that it left the state alone.
TEST(HotkeyMatcherTest, FollowsTheKeysStepByStep) {
  const Case cases[] = {
      {"fn+space held with auto-repeat gives one press and one release",
       Hotkey::FnSpace,
       {{flags_changed(kc::kFunction, ef::kSecondaryFn), kPass},
        {key_down(kc::kSpace, ef::kSecondaryFn), drop(Pressed)},
        {key_down(kc::kSpace, ef::kSecondaryFn), kDrop},
        {key_down(kc::kSpace, ef::kSecondaryFn), kDrop},
        {key_up(kc::kSpace, ef::kSecondaryFn), drop(Released)},
        {flags_changed(kc::kFunction, 0), kPass}}},
      {"space without fn types a space",
       Hotkey::FnSpace,
       {{key_down(kc::kSpace), kPass}, {key_down(kc::kSpace), kPass}, {key_up(kc::kSpace), kPass}}},
      {"releasing fn first ends at once; the later space up is still taken",
       Hotkey::FnSpace,
       {{flags_changed(kc::kFunction, ef::kSecondaryFn), kPass},
        {key_down(kc::kSpace, ef::kSecondaryFn), drop(Pressed)},
        {flags_changed(kc::kFunction, 0), pass(Released)},
        {key_down(kc::kSpace), drop(Pressed)},
        {key_up(kc::kSpace), drop(Released)},
        {key_down(kc::kSpace), kPass}}},
      {"shift alone while nothing is held gives nothing",
       Hotkey::FnSpace,
       {{flags_changed(kc::kLeftShift, ef::kShift), kPass},
        {flags_changed(kc::kLeftShift, 0), kPass}}},
      {"other keys pass while fn+space is held",
       Hotkey::FnSpace,
       {{key_down(kc::kSpace, ef::kSecondaryFn), drop(Pressed)},
        {key_down(kc::kOther, ef::kSecondaryFn), kPass},
        {key_up(kc::kOther, ef::kSecondaryFn), kPass},
        {key_up(kc::kSpace, ef::kSecondaryFn), drop(Released)}}},
      {"right option reports on its own flag changes",
       Hotkey::RightOption,
       {{flags_changed(kc::kRightOption, ef::kAlternate), pass(Pressed)},
        {key_down(kc::kOther, ef::kAlternate), kPass},
        {flags_changed(kc::kRightOption, 0), pass(Released)}}},
      {"left option is not right option; the shared flag keeps it down",
       Hotkey::RightOption,
       {{flags_changed(kc::kLeftOption, ef::kAlternate), kPass},
        {flags_changed(kc::kRightOption, ef::kAlternate), pass(Pressed)},
        {flags_changed(kc::kRightOption, ef::kAlternate), kPass},
        {flags_changed(kc::kLeftOption, 0), kPass},
        {flags_changed(kc::kRightOption, 0), pass(Released)}}},
      {"fn",
       Hotkey::Fn,
       {{flags_changed(kc::kFunction, ef::kSecondaryFn), pass(Pressed)},
        {key_down(kc::kSpace, ef::kSecondaryFn), kPass},
        {flags_changed(kc::kFunction, 0), pass(Released)}}},
      {"right command",
       Hotkey::RightCommand,
       {{flags_changed(kc::kLeftCommand, ef::kCommand), kPass},
        {flags_changed(kc::kLeftCommand, 0), kPass},
        {flags_changed(kc::kRightCommand, ef::kCommand), pass(Pressed)},
        {flags_changed(kc::kRightCommand, 0), pass(Released)}}},
      {"right control",
       Hotkey::RightControl,
       {{flags_changed(kc::kLeftControl, ef::kControl), kPass},
        {flags_changed(kc::kRightControl, ef::kControl), pass(Pressed)},
        {flags_changed(kc::kRightControl, ef::kControl), kPass},
        {flags_changed(kc::kRightControl, 0), pass(Released)}}},
      {"right alt is the right option key",
       Hotkey::RightAlt,
       {{flags_changed(kc::kRightOption, ef::kAlternate), pass(Pressed)},
        {flags_changed(kc::kRightOption, 0), pass(Released)}}},
      {"our own keystrokes pass untouched, whatever they look like",
       Hotkey::FnSpace,
       {{synthetic(key_down(kc::kSpace, ef::kSecondaryFn)), kPass},
        {synthetic(flags_changed(kc::kLeftControl, ef::kControl)), kPass},
        {key_down(kc::kSpace, ef::kSecondaryFn), drop(Pressed)},
        {synthetic(flags_changed(kc::kLeftControl, ef::kControl | ef::kSecondaryFn)), kPass},
        {synthetic(key_up(kc::kSpace, ef::kSecondaryFn)), kPass},
        {key_up(kc::kSpace, ef::kSecondaryFn), drop(Released)}}},
      {"a switched-off tap is switched on again and nothing else happens",
       Hotkey::RightControl,
       {{{KeyEventKind::TapDisabledByTimeout, kc::kRightControl, ef::kControl},
         TapOutcome::reenable()},
        {{KeyEventKind::TapDisabledByUserInput}, TapOutcome::reenable()},
        {flags_changed(kc::kRightControl, ef::kControl), pass(Pressed)}}},
  };
  for (const auto& c : cases) {
    // A new matcher for each case, since a hold left over from one script would swallow the first
    // Pressed of the next.
    HotkeyMatcher matcher;
    // Steps are counted from 0 in the failure message. EXPECT rather than ASSERT lets the later
    // steps run, though they may then fail as a consequence.
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const TapOutcome outcome = matcher.on_event(c.steps[i].event, c.hotkey);
      EXPECT_EQ(outcome, c.steps[i].expected) << c.name << ", step " << i;
    }
  }
}

// The consumer gets one Pressed and one Released although two different keys caused them, because
// the matcher's state does not belong to a hotkey.
TEST(HotkeyMatcherTest, AChangedHotkeyAppliesAtTheNextEventAndKeepsTheState) {
  HotkeyMatcher matcher;
  EXPECT_EQ(matcher.on_event(flags_changed(kc::kFunction, ef::kSecondaryFn), Hotkey::Fn),
            pass(Pressed));
  // Right Option now: Fn means nothing, and the state stays pressed until Right Option lets go.
  EXPECT_EQ(matcher.on_event(flags_changed(kc::kFunction, 0), Hotkey::RightOption), kPass);
  // A real press of the new key, but the state is already down from Fn, so there is no change to
  // report.
  EXPECT_EQ(matcher.on_event(flags_changed(kc::kRightOption, ef::kAlternate), Hotkey::RightOption),
            kPass);
  // The cleared flag is the first change since the Fn press, so the release is reported now.
  EXPECT_EQ(matcher.on_event(flags_changed(kc::kRightOption, 0), Hotkey::RightOption),
            pass(Released));
}

}  // namespace
}  // namespace vorla
