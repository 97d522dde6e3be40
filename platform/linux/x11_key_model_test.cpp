/*
 * Checks the keysym table and the translator without an X server: assign fills in the roles that
 * load_keymap would read from a display.
 */
#include "platform/linux/x11_key_model.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace vorla {
namespace {

namespace kc = key_code;
namespace ef = event_flag;

TEST(X11KeyModelTest, KnowsTheKeysTheHotkeysUse) {
  EXPECT_EQ(role_of_keysym(XK_space), (KeyRole{kc::kSpace, 0}));
  EXPECT_EQ(role_of_keysym(kFnKeysym), (KeyRole{kc::kFunction, ef::kSecondaryFn}));
  EXPECT_EQ(role_of_keysym(XK_Alt_R), (KeyRole{kc::kRightOption, ef::kAlternate}));
  EXPECT_EQ(role_of_keysym(XK_ISO_Level3_Shift), (KeyRole{kc::kRightOption, ef::kAlternate}));
  EXPECT_EQ(role_of_keysym(XK_Super_R), (KeyRole{kc::kRightCommand, ef::kCommand}));
  EXPECT_EQ(role_of_keysym(XK_Control_R), (KeyRole{kc::kRightControl, ef::kControl}));
  // A key outside the table gives no role at all, not a KeyRole of kOther.
  EXPECT_EQ(role_of_keysym(XK_a), std::nullopt);
}

TEST(X11KeyModelTest, ModifiersBecomeFlagChangesWithEveryHeldModifier) {
  X11KeyTranslator translator;
  translator.assign(64, {kc::kLeftOption, ef::kAlternate});
  // Shares kAlternate with keycode 64, to show that a flag lasts until its last key is up.
  translator.assign(108, {kc::kRightOption, ef::kAlternate});
  translator.assign(105, {kc::kRightControl, ef::kControl});
  translator.assign(65, {kc::kSpace, 0});

  struct Step {
    unsigned keycode;
    bool press;
    KeyEvent expected;
  };
  // The steps build on each other. With 64, 108 and 105 down, releasing 108 keeps kAlternate
  // because 64 still holds it, and releasing 64 then drops it. Space changes no flags, and 38 has
  // no role, so it comes out as kOther with the Control flag still held.
  const Step steps[] = {
      {64, true, {KeyEventKind::FlagsChanged, kc::kLeftOption, ef::kAlternate}},
      {108, true, {KeyEventKind::FlagsChanged, kc::kRightOption, ef::kAlternate}},
      {105, true, {KeyEventKind::FlagsChanged, kc::kRightControl, ef::kAlternate | ef::kControl}},
      {65, true, {KeyEventKind::KeyDown, kc::kSpace, ef::kAlternate | ef::kControl}},
      {108, false, {KeyEventKind::FlagsChanged, kc::kRightOption, ef::kAlternate | ef::kControl}},
      {64, false, {KeyEventKind::FlagsChanged, kc::kLeftOption, ef::kControl}},
      {38, true, {KeyEventKind::KeyDown, kc::kOther, ef::kControl}},
      {105, false, {KeyEventKind::FlagsChanged, kc::kRightControl, 0}},
      {65, false, {KeyEventKind::KeyUp, kc::kSpace, 0}},
  };
  for (const auto& step : steps) {
    const KeyEvent event = translator.translate(step.keycode, step.press);
    EXPECT_EQ(event.kind, step.expected.kind) << step.keycode;
    EXPECT_EQ(event.key_code, step.expected.key_code) << step.keycode;
    EXPECT_EQ(event.flags, step.expected.flags) << step.keycode;
  }
}

}  // namespace
}  // namespace vorla
