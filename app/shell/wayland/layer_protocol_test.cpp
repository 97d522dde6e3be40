/*
 * Checks the requests the overlay sends, as recorded by a fake compositor that can hold buffers,
 * close surfaces and change output scales on demand. Each test connects through the fixture, calls
 * the overlay and runs the event loop until the recorded surfaces and buffer commits reach the
 * expected number. Where something must not happen, the test runs the loop for a fixed time
 * instead and then looks at the record.
 */
#include <gtest/gtest.h>

#include "app/shell/wayland/layer_overlay.h"
#include "app/shell/wayland/overlay_painter.h"
#include "app/shell/wayland/testing/event_loop.h"
#include "app/shell/wayland/testing/fake_compositor.h"
#include "core/util/testing/log_capture.h"

namespace vorla {
namespace {

using testing::FakeCompositor;

// In logical pixels; the scale test multiplies this size by the scale to get the expected buffer
// sizes.
constexpr LayerOverlay::Placement PLACEMENT{.size = OVERLAY_SIZE, .bottom_margin = 72};
// As the generated protocol header has them.
constexpr std::uint32_t LAYER_OVERLAY = 3;
// Anchors are bits that can be combined. With the bottom bit alone, and neither left nor right,
// the layer shell centres the surface along that edge.
constexpr std::uint32_t ANCHOR_BOTTOM = 2;
// With no keyboard interactivity the compositor never gives the surface the focus.
constexpr std::uint32_t KEYBOARD_NONE = 0;

// How the layer overlay speaks the protocol, seen from a compositor of the test's own.
class LayerProtocolTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may use compositor_
  // without checking it.
  void SetUp() override {
    testing::test_core_app();
    auto started = FakeCompositor::start();
    ASSERT_TRUE(started) << started.error().display();
    compositor_ = std::move(*started);
  }

  // The expectation only records a failure and goes on, so each test still has to assert that the
  // result is not null before using it.
  std::unique_ptr<LayerOverlay> connect() {
    auto overlay = LayerOverlay::connect(PLACEMENT, compositor_->display_name().c_str());
    EXPECT_NE(overlay, nullptr);
    return overlay;
  }

  // Runs the event loop until the compositor has seen `count` layer surfaces, the last
  // with `commits` buffers.
  bool wait_for(std::size_t count, std::size_t commits) {
    // Both numbers must match exactly: a commit too many makes the wait fail just as one too few
    // does. The size is compared first, so back() is not reached on an empty list as long as
    // `count` is at least 1.
    return testing::run_events_until([&] {
      const auto layers = compositor_->layer_surfaces();
      return layers.size() == count && layers.back().commits.size() == commits;
    });
  }

  std::unique_ptr<FakeCompositor> compositor_;
};

// The levels matter only when the mode is Recording. `ratio` is the device pixel ratio, which the
// overlay takes as the buffer's scale.
QImage picture(OverlayMode mode, double ratio = 1) {
  return paint_overlay({.mode = mode, .levels = {0.1, 0.01, 1, 0.3, 0.05, 0}}, ratio);
}

TEST_F(LayerProtocolTest, AsksForAnUnfocusableOverlayAtTheBottomThatTakesNoInput) {
  const auto overlay = connect();
  ASSERT_NE(overlay, nullptr);
  const QImage drawn = picture(OverlayMode::Recording);
  overlay->draw(drawn);
  // Leaves time for a surface that should not come; checking at once would pass even if a request
  // were still on its way.
  testing::run_events_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(compositor_->layer_surfaces().empty()) << "a surface before show()";

  overlay->show();
  ASSERT_TRUE(wait_for(1, 1));
  // A copy, so all expectations below look at one state of the surface.
  const FakeCompositor::LayerSurface layer = compositor_->layer_surfaces().front();
  EXPECT_EQ(layer.layer, LAYER_OVERLAY);
  EXPECT_EQ(layer.layer_namespace, "vorla-overlay");
  EXPECT_FALSE(layer.has_output) << "the compositor picks the output";
  // Surface sizes are in logical pixels, so these stay 260 by 60 whatever the buffer's scale.
  EXPECT_EQ(layer.width, 260u);
  EXPECT_EQ(layer.height, 60u);
  EXPECT_EQ(layer.anchor, ANCHOR_BOTTOM) << "bottom centre";
  EXPECT_EQ(layer.margin_bottom, 72);
  EXPECT_EQ(layer.margin_top + layer.margin_left + layer.margin_right, 0);
  EXPECT_EQ(layer.keyboard_interactivity, KEYBOARD_NONE);
  EXPECT_EQ(layer.input_region_empty, true) << "clicks must pass through";
  EXPECT_EQ(layer.configures, 1);
  // Fatal, since the lines below index the first commit.
  ASSERT_EQ(layer.commits.size(), 1u);
  // The layer shell makes it a protocol error to attach a buffer before the first configure has
  // been acknowledged.
  EXPECT_TRUE(layer.commits[0].acked) << "a buffer before the configure was acknowledged";
  EXPECT_EQ(layer.commits[0].scale, 1);
  EXPECT_EQ(layer.commits[0].picture, drawn) << "the pixels reach the compositor unchanged";
}

TEST_F(LayerProtocolTest, WaitsForAPictureWhenShownWithout) {
  const auto overlay = connect();
  ASSERT_NE(overlay, nullptr);
  overlay->show();
  // Waits for the acknowledgement, after which only the missing picture can hold back a buffer.
  ASSERT_TRUE(testing::run_events_until([&] {
    const auto layers = compositor_->layer_surfaces();
    return !layers.empty() && layers.front().acked;
  }));
  testing::run_events_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(compositor_->layer_surfaces().front().commits.empty());

  const QImage drawn = picture(OverlayMode::Done);
  // No second show() is needed: a picture drawn on a configured surface is committed by itself.
  overlay->draw(drawn);
  ASSERT_TRUE(wait_for(1, 1));
  EXPECT_EQ(compositor_->layer_surfaces().front().commits[0].picture, drawn);
}

TEST_F(LayerProtocolTest, NeverDrawsIntoABufferTheCompositorHolds) {
  // From now on the compositor gives no buffer back until release_buffers(), like one that is slow
  // to finish reading.
  compositor_->hold_buffers(true);
  const auto overlay = connect();
  ASSERT_NE(overlay, nullptr);
  overlay->draw(picture(OverlayMode::Recording));
  overlay->show();
  ASSERT_TRUE(wait_for(1, 1));
  // The first buffer is still held, so this picture has to go into a second one.
  overlay->draw(picture(OverlayMode::Working));
  ASSERT_TRUE(wait_for(1, 2));
  EXPECT_EQ(compositor_->held_buffers(), 2);

  // Both buffers are held: the next pictures wait, and only the last of them is shown.
  overlay->draw(picture(OverlayMode::Done));
  const QImage last = picture(OverlayMode::Error);
  // No events run between the two draws, and no buffer is free, so this picture takes the place of
  // the waiting one.
  overlay->draw(last);
  testing::run_events_for(std::chrono::milliseconds(100));
  EXPECT_EQ(compositor_->layer_surfaces().front().commits.size(), 2u);

  compositor_->release_buffers();
  // Releasing the buffers is enough to send the waiting picture. It becomes the third commit, with
  // Done never having been sent.
  ASSERT_TRUE(wait_for(1, 3));
  EXPECT_EQ(compositor_->layer_surfaces().front().commits[2].picture, last);
  EXPECT_EQ(compositor_->buffers_changed_while_held(), 0);
}

TEST_F(LayerProtocolTest, ReusesReleasedBuffersWithoutTouchingHeldOnes) {
  const auto overlay = connect();
  ASSERT_NE(overlay, nullptr);
  overlay->show();
  // Waiting for each commit keeps pictures from being merged, so all 12 must arrive, far more than
  // the two buffers seen held in the test above. Alternating modes make each picture differ from
  // the one before it.
  for (std::size_t i = 0; i < 12; ++i) {
    overlay->draw(picture(i % 2 == 0 ? OverlayMode::Recording : OverlayMode::Error));
    ASSERT_TRUE(wait_for(1, i + 1)) << "picture " << i;
  }
  EXPECT_EQ(compositor_->buffers_changed_while_held(), 0);
  // A compositor may keep the buffer on display until another replaces it, so one stays held even
  // here.
  EXPECT_EQ(compositor_->held_buffers(), 1) << "the compositor holds the shown one";
}

TEST_F(LayerProtocolTest, HidingEndsTheSurfaceAndShowingMakesANewOne) {
  const auto overlay = connect();
  ASSERT_NE(overlay, nullptr);
  const QImage drawn = picture(OverlayMode::Recording);
  overlay->draw(drawn);
  overlay->show();
  ASSERT_TRUE(wait_for(1, 1));

  overlay->hide();
  // Waits for the old surface to go before showing again, so the two surfaces follow each other
  // and cannot overlap.
  ASSERT_TRUE(
      testing::run_events_until([&] { return compositor_->layer_surfaces().front().destroyed; }));
  overlay->show();
  // The count includes the destroyed surface, so the new one is the second, with a first commit of
  // its own although nothing was drawn since.
  ASSERT_TRUE(wait_for(2, 1));
  const auto layers = compositor_->layer_surfaces();
  EXPECT_EQ(layers[1].commits[0].picture, drawn) << "the last picture shows again";
  // The acknowledgement of the old surface does not carry over; a new surface needs its own
  // configure.
  EXPECT_TRUE(layers[1].commits[0].acked);
  EXPECT_EQ(compositor_->buffers_changed_while_held(), 0);
}

TEST_F(LayerProtocolTest, OpensAnotherSurfaceWhenTheCompositorClosesIt) {
  const auto overlay = connect();
  ASSERT_NE(overlay, nullptr);
  const QImage drawn = picture(OverlayMode::Working);
  overlay->draw(drawn);
  overlay->show();
  ASSERT_TRUE(wait_for(1, 1));

  // Started after the first surface is up, so the message found below belongs to the closing.
  testing::LogCapture log;
  // Closes the surface by its index, as a compositor does when, for instance, the output goes
  // away.
  compositor_->close(0);
  ASSERT_TRUE(wait_for(2, 1)) << "no new surface after closed";
  const auto layers = compositor_->layer_surfaces();
  EXPECT_TRUE(layers[0].destroyed) << "the closed surface was not destroyed";
  // The new surface starts without any of the old one's settings, so layer, anchor and input
  // region must all be sent again.
  EXPECT_EQ(layers[1].layer, LAYER_OVERLAY);
  EXPECT_EQ(layers[1].anchor, ANCHOR_BOTTOM);
  EXPECT_EQ(layers[1].input_region_empty, true);
  EXPECT_EQ(layers[1].commits[0].picture, drawn);
  EXPECT_TRUE(layers[1].commits[0].acked);
  // Closing by the compositor does not undo the request to show.
  EXPECT_TRUE(overlay->shown());
  EXPECT_TRUE(log.contains("closed the overlay's surface")) << log.text();
}

TEST_F(LayerProtocolTest, StaysClosedWhenHiddenMeanwhile) {
  const auto overlay = connect();
  ASSERT_NE(overlay, nullptr);
  overlay->draw(picture(OverlayMode::Working));
  overlay->show();
  ASSERT_TRUE(wait_for(1, 1));
  compositor_->close(0);
  // Stops as soon as the closed surface is destroyed, so that hide() comes before its replacement
  // is opened.
  ASSERT_TRUE(
      testing::run_events_until([&] { return compositor_->layer_surfaces().front().destroyed; }));
  overlay->hide();
  // Long enough for a replacement that was still planned to turn up.
  testing::run_events_for(std::chrono::milliseconds(500));
  EXPECT_EQ(compositor_->layer_surfaces().size(), 1u);
  EXPECT_FALSE(overlay->shown());
}

TEST_F(LayerProtocolTest, DrawsAtTheScaleOfTheOutputItIsOn) {
  // Two outputs, with scales 1 and 2, take the place of the fixture's compositor. This happens
  // before connect(), so no overlay is attached to the old one.
  auto started = FakeCompositor::start({1, 2});
  ASSERT_TRUE(started) << started.error().display();
  compositor_ = std::move(*started);
  const auto overlay = connect();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->scale(), 2) << "the largest output's, before the surface is on one";

  // Counts the callbacks, to show that one comes for each change and none without a change.
  int heard = 0;
  overlay->on_scale_changed([&] { ++heard; });
  overlay->draw(picture(OverlayMode::Done, overlay->scale()));
  overlay->show();
  ASSERT_TRUE(wait_for(1, 1));
  auto commit = compositor_->layer_surfaces().front().commits[0];
  EXPECT_EQ(commit.scale, 2);
  // 260 × 60 logical pixels at scale 2.
  EXPECT_EQ(commit.picture.size(), QSize(520, 120));

  // The surface appears on the first output, of scale 1.
  ASSERT_TRUE(testing::run_events_until([&] { return overlay->scale() == 1; }));
  EXPECT_EQ(heard, 1);
  // The overlay does not redraw by itself when the scale changes; its user draws again at the new
  // ratio.
  overlay->draw(picture(OverlayMode::Done, overlay->scale()));
  ASSERT_TRUE(wait_for(1, 2));
  commit = compositor_->layer_surfaces().front().commits[1];
  EXPECT_EQ(commit.scale, 1);
  EXPECT_EQ(commit.picture.size(), QSize(260, 60));

  // The change of an output the surface is already on must count too, not only a move to another
  // output.
  compositor_->set_output_scale(0, 3);
  ASSERT_TRUE(testing::run_events_until([&] { return overlay->scale() == 3; }));
  EXPECT_EQ(heard, 2);
  overlay->draw(picture(OverlayMode::Done, overlay->scale()));
  ASSERT_TRUE(wait_for(1, 3));
  commit = compositor_->layer_surfaces().front().commits[2];
  EXPECT_EQ(commit.scale, 3);
  EXPECT_EQ(commit.picture.size(), QSize(780, 180));

  // Scale 4 is now the largest, but the largest counts only until the surface has appeared
  // somewhere.
  compositor_->set_output_scale(1, 4);
  testing::run_events_for(std::chrono::milliseconds(100));
  EXPECT_EQ(overlay->scale(), 3) << "the surface is not on the second output";
  EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace vorla
