/*
 * Checks two tables of expected results: the kind and Norwegian label of each status row, and the
 * pixel position of the overlay on monitors of differing size, origin and scale. A failed
 * expectation does not stop the remaining rows.
 */
#include "app/state/status.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/state/overlay_placement.h"

namespace vorla {
namespace {

TEST(StatusTest, LabelsOfEveryKind) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Status status;
    std::string_view kind, label;
  };
  // The percentage is cut down, not rounded: 0.999 gives 99 and 0.0099 gives 0. A negative or NaN
  // progress shows 0. For an error, the message itself is the label.
  const Case cases[] = {
      {status::Downloading{0.25f, "ggml-nb-whisper-large-q5_0.bin"}, "downloading",
       "Laster ned talemodell, 25 %"},
      {status::Downloading{0.999f, "Qwen3-4B-Instruct-2507-Q4_K_M.gguf"}, "downloading",
       "Laster ned språkmodell, 99 %"},
      {status::Downloading{1.0f, "llama.cpp"}, "downloading", "Laster ned llama.cpp, 100 %"},
      {status::Downloading{-0.5f, "x.bin"}, "downloading", "Laster ned talemodell, 0 %"},
      {status::Downloading{nan, "x.bin"}, "downloading", "Laster ned talemodell, 0 %"},
      {status::Downloading{0.0099f, "ggml-silero-v5.1.2.bin"}, "downloading",
       "Laster ned talemodell, 0 %"},
      {status::Loading{}, "loading", "Laster talemodell"},
      {status::Idle{}, "idle", "Klar"},
      {status::Paused{}, "paused", "Pause"},
      {status::Recording{}, "recording", "Lytter"},
      {status::Transcribing{}, "transcribing", "Transkriberer"},
      {status::Formatting{}, "formatting", "Formaterer"},
      {status::Pasting{}, "pasting", "Limer inn"},
      {status::Error{"Talemodellen er ikke lastet enda."}, "error",
       "Talemodellen er ikke lastet enda."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_kind(c.status), c.kind);
    EXPECT_EQ(status_label(c.status), c.label);
  }
}

TEST(OverlayPlacementTest, CentredAndSeventyTwoPointsAboveTheBottom) {
  struct Case {
    Monitor monitor;
    PhysicalSize overlay;
    PhysicalPosition expected;
  };
  // x is the monitor's left edge plus half the spare width; y is its bottom edge less the overlay
  // height and 72 times the scale. At 1366 × 768 and 1.5×, x = (1366 − 390) / 2 = 488 and y = 768
  // − 90 − 108 = 570.
  const Case cases[] = {
      // 1440 × 900 points at 2×: the lower edge sits 144 pixels above the bottom.
      {{0, 0, 2880, 1800, 2.0}, 520, 120, {1180, 1800 - 120 - 144}},
      {{0, 0, 1920, 1080, 1.0}, 260, 60, {830, 948}},
      // Odd difference: whole-number division; fractional margin truncated.
      {{100, -50, 1921, 1080, 1.25}, 260, 60, {100 + 830, -50 + 1080 - 60 - 90}},
      {{0, 0, 1366, 768, 1.5}, 390, 90, {488, 768 - 90 - 108}},
      // An overlay wider than the screen: signed, truncated toward zero.
      {{0, 0, 200, 100, 1.0}, 261, 60, {-30, -32}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overlay_position(c.monitor, c.overlay), c.expected)
        << c.monitor.width << "x" << c.monitor.height << "@" << c.monitor.scale_factor;
  }
}

}  // namespace
}  // namespace vorla
