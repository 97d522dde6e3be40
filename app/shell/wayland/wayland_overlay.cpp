/*
 * Turns the shell's events into pictures of the pill on a layer surface. Events change the model
 * and the colour scheme changes the appearance; both then go to redraw(), which paints the whole
 * picture afresh at the layer's scale. While the pill shows the working mode, a timer calls
 * redraw() for the next frame of the spinner.
 */
#include "app/shell/wayland/wayland_overlay.h"

#include <QDBusConnection>

#include "app/shell/wayland/color_scheme.h"
#include "app/state/overlay_placement.h"

namespace vorla {
namespace {

// The spinner turns once in 0.72 s; at this rate it moves 7.5° a frame.
constexpr int SPINNER_FRAME_MS = 15;

}  // namespace

LayerOverlay::Placement WaylandOverlay::placement() {
  return {
      .size = OVERLAY_SIZE,
      .bottom_margin = static_cast<int>(OVERLAY_BOTTOM_MARGIN_POINTS),
  };
}

std::unique_ptr<WaylandOverlay> WaylandOverlay::connect() {
  auto layer = LayerOverlay::connect(placement());
  if (layer == nullptr)
    return nullptr;
  auto overlay = std::make_unique<WaylandOverlay>(std::move(layer), Appearance::Dark);
  // Dark holds until the watch calls back. The bare pointer stays valid because the overlay owns
  // the watch.
  overlay->color_scheme_ = std::make_unique<ColorSchemeWatch>(
      QDBusConnection::sessionBus(),
      [raw = overlay.get()](Appearance appearance) { raw->set_appearance(appearance); });
  return overlay;
}

WaylandOverlay::WaylandOverlay(std::unique_ptr<LayerOverlay> layer, Appearance appearance)
    : layer_(std::move(layer)), appearance_(appearance) {
  spinner_.setInterval(SPINNER_FRAME_MS);
  QObject::connect(&spinner_, &QTimer::timeout, this, [this] { redraw(); });
  layer_->on_scale_changed([this] { redraw(); });
}

// Defined here because the header only declares ColorSchemeWatch, and deleting it needs the full
// type.
WaylandOverlay::~WaylandOverlay() = default;

void WaylandOverlay::show() {
  if (layer_->shown())
    return;
  // The layer must be up first: redraw() paints nothing while it is not shown.
  layer_->show();
  redraw();
}

void WaylandOverlay::hide() {
  layer_->hide();
  spinner_.stop();
}

void WaylandOverlay::apply_event(std::string_view name, std::string_view payload_json) {
  const OverlayMode before = model_.mode;
  if (!model_.apply_event(name, payload_json))
    return;
  // The web overlay's spinner keeps turning from "transcribing" to "formatting".
  if (model_.mode == OverlayMode::Working && before != OverlayMode::Working)
    working_.start();
  redraw();
}

void WaylandOverlay::set_appearance(Appearance appearance) {
  if (appearance == appearance_)
    return;
  appearance_ = appearance;
  redraw();
}

void WaylandOverlay::redraw() {
  const bool spinning = layer_->shown() && model_.mode == OverlayMode::Working;
  // Starting an active QTimer begins its interval again, so frequent events would hold back the
  // next frame.
  if (spinning && !spinner_.isActive())
    spinner_.start();
  else if (!spinning)
    spinner_.stop();
  if (!layer_->shown())
    return;
  const OverlayPicture picture{
      .mode = model_.mode,
      .levels = model_.levels,
      .working_seconds =
          working_.isValid() ? static_cast<double>(working_.nsecsElapsed()) / 1e9 : 0,
      .appearance = appearance_,
  };
  layer_->draw(paint_overlay(picture, layer_->scale()));
}

}  // namespace vorla
