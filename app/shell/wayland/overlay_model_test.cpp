/*
 * Checks the overlay's state without any window or compositor: level to bar height, the shifting
 * history, status kind to mode, and the events that combine them. Tables hold the plain mappings,
 * while the model tests send events in sequence, because each result depends on the state the
 * earlier ones left.
 */
#include "app/shell/wayland/overlay_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vorla {
namespace {

// At -26 dB, for example, (-26 + 50) / 30 = 0.8, and 15 + 85 × 0.8 = 83. Inputs without a usable
// logarithm must end at the lowest height, infinity included.
TEST(BarHeightPercent, RisesLinearlyInDecibelsFromMinus50ToMinus20) {
  const struct {
    double level;
    double percent;
  } cases[] = {
      {0, 15},
      {0.000001, 15},
      {std::pow(10, -50.0 / 20), 15},    // −50 dBFS
      {std::pow(10, -35.0 / 20), 57.5},  // half way in decibels
      {std::pow(10, -26.0 / 20), 83},    // 24 of 30 dB up
      {0.1, 100},                        // −20 dBFS
      {1, 100},
      {std::numeric_limits<double>::quiet_NaN(), 15},
      {std::numeric_limits<double>::infinity(), 15},
      {-0.5, 15},
  };
  // The decibel inputs come from std::pow and go back through a logarithm, so exact equality would
  // be too strict.
  for (const auto& [level, percent] : cases)
    EXPECT_NEAR(bar_height_percent(level), percent, 1e-9) << "level " << level;
}

TEST(PushLevel, KeepsTheLastSixLevelsOldestFirst) {
  LevelHistory levels = SILENT_LEVELS;
  // Seven levels go into six places, so 0.1 must have dropped out at the front.
  for (const double level : {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7})
    levels = push_level(levels, level);
  EXPECT_EQ(levels, (LevelHistory{0.2, 0.3, 0.4, 0.5, 0.6, 0.7}));
  EXPECT_EQ(push_level({1, 1, 1, 1, 1, 1}, std::nullopt), (LevelHistory{1, 1, 1, 1, 1, 0}))
      << "no number reads as silence";
}

// Kinds match exactly, so a capital letter is enough to hide the pill.
TEST(OverlayMode, FollowsTheStatusKind) {
  const struct {
    const char* kind;
    OverlayMode mode;
  } cases[] = {
      {"recording", OverlayMode::Recording}, {"transcribing", OverlayMode::Working},
      {"formatting", OverlayMode::Working},  {"pasting", OverlayMode::Done},
      {"error", OverlayMode::Error},         {"idle", OverlayMode::Hidden},
      {"paused", OverlayMode::Hidden},       {"loading", OverlayMode::Hidden},
      {"downloading", OverlayMode::Hidden},  {"", OverlayMode::Hidden},
      {"Recording", OverlayMode::Hidden},
  };
  for (const auto& [kind, mode] : cases)
    EXPECT_EQ(overlay_mode(kind), mode) << kind;
}

TEST(OverlayModel, TakesStatusAndLevelEventsAsTheWebOverlayDoes) {
  OverlayModel model;
  EXPECT_EQ(model.mode, OverlayMode::Hidden);

  EXPECT_TRUE(model.apply_event("status", R"({"kind":"recording"})"));
  EXPECT_EQ(model.mode, OverlayMode::Recording);
  EXPECT_TRUE(model.apply_event("level", "0.5"));
  EXPECT_TRUE(model.apply_event("level", "0.25"));
  // New levels enter at the end and the silence from before moves towards the front.
  EXPECT_EQ(model.levels, (LevelHistory{0, 0, 0, 0, 0.5, 0.25}));
  // Valid JSON without a number still moves the meter on by one step.
  EXPECT_TRUE(model.apply_event("level", "null"));
  EXPECT_EQ(model.levels, (LevelHistory{0, 0, 0, 0.5, 0.25, 0})) << "null reads as silence";
  EXPECT_TRUE(model.apply_event("level", "\"loud\""));
  EXPECT_EQ(model.levels.back(), 0) << "so does a string";

  EXPECT_TRUE(model.apply_event("status", R"({"kind":"error","message":"no microphone"})"));
  EXPECT_EQ(model.mode, OverlayMode::Error);
  EXPECT_EQ(model.levels, SILENT_LEVELS) << "a new status starts the meter silent";
}

TEST(OverlayModel, SaysWhetherThePictureChanged) {
  OverlayModel model;
  // The return value compares the whole state, so an event that is understood but leads to the
  // same state reports no change.
  EXPECT_FALSE(model.apply_event("status", R"({"kind":"idle"})")) << "hidden already";
  EXPECT_FALSE(model.apply_event("history", "null")) << "not the overlay's event";
  EXPECT_FALSE(model.apply_event("level", "0")) << "silence after silence";
  EXPECT_TRUE(model.apply_event("status", R"({"kind":"transcribing"})"));
  // Both kinds map to Working and the meter is already silent, so nothing differs.
  EXPECT_FALSE(model.apply_event("status", R"({"kind":"formatting"})")) << "still working";
}

TEST(OverlayModel, HidesForAStatusItCannotRead) {
  // The first two do not parse, the next two are not objects, and the last two have no string
  // under "kind".
  for (const std::string payload :
       {"", "{", "null", "[]", R"({"kind":3})", R"({"state":"recording"})"}) {
    OverlayModel model;
    // Starts from a visible pill with a level in the meter, so that both hiding and clearing are
    // real changes.
    model.apply_event("status", R"({"kind":"recording"})");
    model.apply_event("level", "1");
    EXPECT_TRUE(model.apply_event("status", payload)) << payload;
    EXPECT_EQ(model.mode, OverlayMode::Hidden) << payload;
    EXPECT_EQ(model.levels, SILENT_LEVELS) << payload;
  }
}

}  // namespace
}  // namespace vorla
