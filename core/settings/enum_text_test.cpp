/*
 * Checks the ids of languages, speech models, hotkeys and formatters through their public
 * functions. Values are turned into ids and back, and some ids are also compared with literals,
 * because a round trip alone would still pass if an id changed in both directions. Near misses in
 * case or spacing must parse to nullopt.
 */
#include <gtest/gtest.h>

#include "core/settings/formatter.h"
#include "core/settings/hotkey.h"
#include "core/settings/language.h"
#include "core/settings/speech_model.h"

namespace vorla {
namespace {

TEST(EnumTextTest, LanguageIdsRoundTripAndMatchExactly) {
  for (auto language : {Language::No, Language::Nn, Language::En}) {
    EXPECT_EQ(parse_language(language_id(language)), language);
  }
  EXPECT_EQ(language_id(Language::Nn), "nn");
  // "nb" is a real code for Bokmål but not an id here; "no " shows that the text is not trimmed.
  for (std::string_view text : {"NO", "nb", "", "no "}) {
    EXPECT_EQ(parse_language(text), std::nullopt) << text;
  }
}

TEST(EnumTextTest, SpeechModelIdsRoundTripAndMatchExactly) {
  for (auto model : {SpeechModel::Large, SpeechModel::Medium, SpeechModel::Small}) {
    EXPECT_EQ(parse_speech_model(speech_model_id(model)), model);
  }
  EXPECT_EQ(speech_model_id(SpeechModel::Medium), "medium");
  EXPECT_EQ(parse_speech_model("Large"), std::nullopt);
}

TEST(EnumTextTest, HotkeyIdsAndLabels) {
  struct Case {
    Hotkey hotkey;
    std::string_view id, label;
  };
  // These rows need an id and a label on every platform, even the hotkeys that offered_hotkeys
  // leaves out.
  const Case cases[] = {
      {Hotkey::FnSpace, "fn_space", "Fn + mellomrom"},
      {Hotkey::Fn, "fn", "Fn"},
      {Hotkey::RightOption, "right_option", "Høyre Option"},
      {Hotkey::RightCommand, "right_command", "Høyre Command"},
      {Hotkey::RightControl, "right_control", "Høyre Ctrl"},
      {Hotkey::RightAlt, "right_alt", "Høyre Alt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hotkey_id(c.hotkey), c.id);
    EXPECT_EQ(hotkey_label(c.hotkey), c.label);
    EXPECT_EQ(parse_hotkey(c.id), c.hotkey);
  }
  // "Fn" is the label; the id is "fn".
  EXPECT_EQ(parse_hotkey("Fn"), std::nullopt);
}

TEST(EnumTextTest, FormatterIdsRoundTripAndMatchExactly) {
  const std::pair<Formatter, std::string_view> formatters[] = {{Formatter::Rules, "rules"},
                                                               {Formatter::Local, "local"}};
  for (const auto& [formatter, id] : formatters) {
    EXPECT_EQ(formatter_id(formatter), id);
    EXPECT_EQ(parse_formatter(id), formatter);
  }
  for (std::string_view text : {"Rules", "llm", "", "local "}) {
    EXPECT_EQ(parse_formatter(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace vorla
