/*
 * Shows one picture at the bottom edge of the screen through the wlr layer shell, over a Wayland
 * connection of its own that Qt socket notifiers drive. connect() binds the globals; show()
 * creates a surface, which takes a picture only after the compositor's first configure. draw()
 * stores the newest picture, and present() puts it on the surface, tried again on a configure or a
 * buffer release if it could not do so at once. The state is shared without a lock, so calls
 * belong on the thread whose event loop runs the notifiers. A lost connection is not opened again.
 */
#include "app/shell/wayland/layer_overlay.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/util/log.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace vorla {
namespace {

constinit TargetLogger overlay_log{"vorla_lib::shell::overlay"};

// wl_shm's ARGB8888 is a little-endian 0xAARRGGBB word, as QImage's ARGB32 is in memory
// only on little-endian machines.
static_assert(std::endian::native == std::endian::little);

// Newer versions add nothing the overlay uses.
constexpr std::uint32_t COMPOSITOR_VERSION = 4;  // damage_buffer
constexpr std::uint32_t OUTPUT_VERSION = 2;      // scale
constexpr std::uint32_t LAYER_SHELL_VERSION = 4;
constexpr std::uint32_t SHM_VERSION = 1;
constexpr char NAMESPACE[] = "vorla-overlay";

// Before the compositor closes a surface again at once (as it may while it has no
// output), the program waits this long to make the next.
constexpr int REOPEN_DELAY_MS = 250;

// The compositor reads one buffer while the program paints into the other.
constexpr std::size_t MAX_BUFFERS = 2;

// Wayland's buffer scale is a whole number from 1 up: a ratio of 1.5 gives 2, and 1.25 gives 1.
int scale_of(const QImage& image) {
  return std::max(1, static_cast<int>(std::lround(image.devicePixelRatio())));
}

}  // namespace

struct LayerOverlay::State {
  // Held by unique_ptr, as the listener and `entered` keep raw pointers that must stay valid when
  // the vector grows.
  struct Output {
    State* state;
    wl_output* output;
    std::uint32_t name;
    int scale = 1;
  };

  // A picture's pixels in shared memory that the compositor reads.
  struct Buffer {
    State* state = nullptr;
    wl_buffer* buffer = nullptr;
    void* data = MAP_FAILED;
    std::size_t bytes = 0;
    QSize pixels;
    bool busy = false;  // the compositor may read it until it releases it

    // Also runs for a half-made buffer: make_buffer() can return early with either member still
    // unset, hence both checks.
    ~Buffer() {
      if (buffer != nullptr)
        wl_buffer_destroy(buffer);
      if (data != MAP_FAILED)
        munmap(data, bytes);
    }
  };

  Placement placement;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  std::uint32_t compositor_version = 0;
  wl_shm* shm = nullptr;
  zwlr_layer_shell_v1* layer_shell = nullptr;
  std::uint32_t layer_shell_version = 0;
  std::vector<std::unique_ptr<Output>> outputs;

  // The surface, while shown.
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer_surface = nullptr;
  // True from the surface's first configure on; attaching a buffer before that is a protocol
  // error.
  bool configured = false;
  // Points into `outputs`; an output must leave this list before it is destroyed.
  std::vector<Output*> entered;

  // What the caller asked for, kept apart from `surface` because the compositor may close the
  // surface while the overlay is still wanted.
  bool want_shown = false;
  QImage image;
  bool image_committed = false;  // the surface shows `image`
  std::vector<std::unique_ptr<Buffer>> buffers;
  int scale = 1;
  std::function<void()> scale_changed;

  QObject context;  // ends timers and notifiers with the state
  QSocketNotifier* readable = nullptr;
  QSocketNotifier* writable = nullptr;
  bool lost = false;

  // Works on a partly filled state too, as connect() drops it on each failure. Objects go before
  // the connection they were made on, and the notifiers before its socket is closed.
  ~State() {
    delete readable;
    delete writable;
    destroy_surface();
    buffers.clear();
    outputs.clear();
    if (layer_shell != nullptr) {
      // The destroy request came with a later version; sent to an older object it would be a
      // protocol error, so there only the client's side is freed.
      if (layer_shell_version >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
        zwlr_layer_shell_v1_destroy(layer_shell);
      else
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layer_shell));
    }
    if (shm != nullptr)
      wl_shm_destroy(shm);
    if (compositor != nullptr)
      wl_compositor_destroy(compositor);
    if (registry != nullptr)
      wl_registry_destroy(registry);
    if (display != nullptr) {
      // The destroy requests above are only queued until a flush sends them.
      wl_display_flush(display);
      wl_display_disconnect(display);
    }
  }

  // --- the connection

  void watch_connection() {
    const int fd = wl_display_get_fd(display);
    readable = new QSocketNotifier(fd, QSocketNotifier::Read, &context);
    QObject::connect(readable, &QSocketNotifier::activated, &context, [this] { read(); });
    writable = new QSocketNotifier(fd, QSocketNotifier::Write, &context);
    // A socket is writable nearly all the time, so this notifier would keep firing; flush() turns
    // it on only while output is stuck.
    writable->setEnabled(false);
    QObject::connect(writable, &QSocketNotifier::activated, &context, [this] { flush(); });
  }

  // Reads and handles what the compositor sent, once Qt's event loop has seen the socket
  // readable: libwayland's prepare_read, read_events, dispatch_pending.
  void read() {
    if (lost)
      return;
    // prepare_read fails while events are still queued, so those are handled first. Once it
    // succeeds, the read must follow.
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0)
        return lose();
    }
    if (wl_display_read_events(display) < 0)
      return lose();
    if (wl_display_dispatch_pending(display) < 0)
      return lose();
    // Sends what the handlers queued, such as on_configure()'s acknowledgement.
    flush();
  }

  void flush() {
    if (lost)
      return;
    if (wl_display_flush(display) >= 0) {
      writable->setEnabled(false);
    } else if (errno == EAGAIN) {
      writable->setEnabled(true);  // the socket is full: go on when it drains
    } else {
      lose();
    }
  }

  // Gives up the connection once, however many calls run into the same error. The surface and
  // buffers stay until the state is destroyed, while `lost` makes read(), flush(), present(),
  // show() and hide() do no more Wayland work.
  void lose() {
    if (lost)
      return;
    lost = true;
    // A closed socket stays readable, so the notifier would fire over and over.
    readable->setEnabled(false);
    writable->setEnabled(false);
    const int error = wl_display_get_error(display);
    if (error == EPROTO) {
      const wl_interface* interface = nullptr;
      std::uint32_t id = 0;
      const std::uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
      overlay_log->warn(
          "the overlay's Wayland connection ended on a protocol error ({} {} of object {}); "
          "the overlay is not shown any more",
          interface != nullptr ? interface->name : "unknown", code, id);
    } else {
      overlay_log->warn(
          "the overlay's Wayland connection was lost ({}); the overlay is not shown any more",
          std::strerror(error != 0 ? error : errno));
    }
  }

  // --- globals

  static void on_global(void* data, wl_registry* registry, std::uint32_t name,
                        const char* interface, std::uint32_t version) {
    auto* state = static_cast<State*>(data);
    const std::string_view kind = interface;
    // Takes the lower of both versions, as binding above what the compositor offers is a protocol
    // error: offered 6 with a highest of 4 binds 4, offered 3 binds 3.
    const auto bind = [&](const wl_interface* type, std::uint32_t highest) {
      return wl_registry_bind(registry, name, type, std::min(version, highest));
    };
    if (kind == wl_compositor_interface.name && state->compositor == nullptr) {
      state->compositor_version = std::min(version, COMPOSITOR_VERSION);
      state->compositor =
          static_cast<wl_compositor*>(bind(&wl_compositor_interface, COMPOSITOR_VERSION));
    } else if (kind == wl_shm_interface.name && state->shm == nullptr) {
      state->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, SHM_VERSION));
    } else if (kind == zwlr_layer_shell_v1_interface.name && state->layer_shell == nullptr) {
      state->layer_shell_version = std::min(version, LAYER_SHELL_VERSION);
      state->layer_shell = static_cast<zwlr_layer_shell_v1*>(
          bind(&zwlr_layer_shell_v1_interface, LAYER_SHELL_VERSION));
    } else if (kind == wl_output_interface.name) {
      auto output = std::make_unique<Output>(Output{
          .state = state,
          .output = static_cast<wl_output*>(bind(&wl_output_interface, OUTPUT_VERSION)),
          .name = name,
      });
      wl_output_add_listener(output->output, &OUTPUT_LISTENER, output.get());
      state->outputs.push_back(std::move(output));
    }
  }

  static void on_global_remove(void* data, wl_registry*, std::uint32_t name) {
    auto* state = static_cast<State*>(data);
    const auto gone = std::ranges::find(state->outputs, name, &Output::name);
    if (gone == state->outputs.end())
      return;
    // Comes first, since erasing the Output below frees what `entered` points to.
    std::erase(state->entered, gone->get());
    wl_output_destroy((*gone)->output);
    state->outputs.erase(gone);
    state->update_scale();
  }

  static constexpr wl_registry_listener REGISTRY_LISTENER{
      .global = on_global,
      .global_remove = on_global_remove,
  };

  static void on_output_scale(void* data, wl_output*, std::int32_t factor) {
    auto* output = static_cast<Output*>(data);
    output->scale = std::max(1, factor);
    output->state->update_scale();
  }

  static constexpr wl_output_listener OUTPUT_LISTENER{
      .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, const char*, const char*, std::int32_t) {},
      .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
      .done = [](void*, wl_output*) {},
      .scale = on_output_scale,
      .name = [](void*, wl_output*, const char*) {},
      .description = [](void*, wl_output*, const char*) {},
  };

  // The largest scale among the outputs the surface is on, or among all before it is on
  // one: a picture too fine is only scaled down, one too coarse looks blurred.
  void update_scale() {
    // With outputs of scale 1 and 2, a new surface starts at 2; once it has entered only the
    // first, the scale falls to 1 and scale_changed runs.
    int largest = 1;
    if (!entered.empty()) {
      for (const Output* output : entered)
        largest = std::max(largest, output->scale);
    } else {
      for (const auto& output : outputs)
        largest = std::max(largest, output->scale);
    }
    if (largest == scale)
      return;
    scale = largest;
    if (scale_changed)
      scale_changed();
  }

  // --- the surface

  void create_surface() {
    // Needs a bound compositor and layer shell, which connect() makes sure of, and no surface yet,
    // as the old pointers are overwritten.
    surface = wl_compositor_create_surface(compositor);
    wl_surface_add_listener(surface, &SURFACE_LISTENER, this);
    // An empty input region: clicks go to whatever lies beneath.
    wl_region* nothing = wl_compositor_create_region(compositor);
    wl_surface_set_input_region(surface, nothing);
    wl_region_destroy(nothing);

    layer_surface = zwlr_layer_shell_v1_get_layer_surface(
        layer_shell, surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, NAMESPACE);
    zwlr_layer_surface_v1_add_listener(layer_surface, &LAYER_SURFACE_LISTENER, this);
    // A fixed size that the compositor keeps, as the surface is anchored to one edge only.
    zwlr_layer_surface_v1_set_size(layer_surface,
                                   static_cast<std::uint32_t>(placement.size.width()),
                                   static_cast<std::uint32_t>(placement.size.height()));
    // Anchored to the bottom edge alone, the surface is centred from left to right.
    zwlr_layer_surface_v1_set_anchor(layer_surface, ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM);
    // The order is top, right, bottom, left; only the margin of an anchored edge counts.
    zwlr_layer_surface_v1_set_margin(layer_surface, 0, 0, placement.bottom_margin, 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layer_surface, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // The first commit carries no buffer: the compositor answers with a configure.
    wl_surface_commit(surface);
    configured = false;
    // The new surface has no picture, so its first configure must present the stored one.
    image_committed = false;
  }

  void destroy_surface() {
    if (layer_surface != nullptr)
      zwlr_layer_surface_v1_destroy(layer_surface);
    if (surface != nullptr)
      wl_surface_destroy(surface);
    layer_surface = nullptr;
    surface = nullptr;
    configured = false;
    entered.clear();
    // The buffers went with the surface; a shown surface never waits for their release.
    buffers.clear();
  }

  static void on_enter(void* data, wl_surface*, wl_output* output) {
    auto* state = static_cast<State*>(data);
    const auto found = std::ranges::find(state->outputs, output, &Output::output);
    if (found != state->outputs.end() &&
        std::ranges::find(state->entered, found->get()) == state->entered.end()) {
      state->entered.push_back(found->get());
      state->update_scale();
    }
  }

  static void on_leave(void* data, wl_surface*, wl_output* output) {
    auto* state = static_cast<State*>(data);
    // Leaving the last output empties `entered`, so all known outputs count again.
    std::erase_if(state->entered,
                  [output](const Output* entered) { return entered->output == output; });
    state->update_scale();
  }

  static constexpr wl_surface_listener SURFACE_LISTENER{
      .enter = on_enter,
      .leave = on_leave,
  };

  static void on_configure(void* data, zwlr_layer_surface_v1* layer_surface, std::uint32_t serial,
                           std::uint32_t, std::uint32_t) {
    auto* state = static_cast<State*>(data);
    // The acknowledgement must come before the commit that answers it; read() flushes both.
    zwlr_layer_surface_v1_ack_configure(layer_surface, serial);
    state->configured = true;
    if (state->image_committed)
      wl_surface_commit(state->surface);  // the same picture, under the new configure
    else
      state->present();
  }

  static void on_closed(void* data, zwlr_layer_surface_v1*) {
    auto* state = static_cast<State*>(data);
    state->destroy_surface();
    if (!state->want_shown)
      return;
    overlay_log->info("the compositor closed the overlay's surface; opening another");
    // `context` is a member of the state, so the timer cannot fire once the state is gone.
    QTimer::singleShot(REOPEN_DELAY_MS, &state->context, [state] {
      // Checked anew, as the delay leaves time for a hide(), for a show() that already made the
      // surface, or for the connection to be lost.
      if (state->want_shown && state->surface == nullptr && !state->lost) {
        state->create_surface();
        state->flush();
      }
    });
  }

  static constexpr zwlr_layer_surface_v1_listener LAYER_SURFACE_LISTENER{
      .configure = on_configure,
      .closed = on_closed,
  };

  // --- pictures

  static void on_release(void* data, wl_buffer*) {
    auto* buffer = static_cast<Buffer*>(data);
    buffer->busy = false;
    // A waiting picture may now have its buffer. present() can free this very buffer if its size
    // is outdated, so it must not be touched afterwards.
    buffer->state->present();
  }

  static constexpr wl_buffer_listener BUFFER_LISTENER{.release = on_release};

  std::unique_ptr<Buffer> make_buffer(QSize pixels) {
    auto buffer = std::make_unique<Buffer>();
    buffer->state = this;
    buffer->pixels = pixels;
    // Four bytes a pixel with no padding: 400 × 100 pixels give a stride of 1600 and 160000 bytes
    // in all.
    const int stride = pixels.width() * 4;
    buffer->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(pixels.height());
    const int fd = memfd_create(NAMESPACE, MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(buffer->bytes)) != 0) {
      overlay_log->warn("cannot make a buffer for the overlay: {}", std::strerror(errno));
      if (fd >= 0)
        close(fd);
      return nullptr;
    }
    buffer->data = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (buffer->data == MAP_FAILED) {
      overlay_log->warn("cannot map a buffer for the overlay: {}", std::strerror(errno));
      close(fd);
      return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(buffer->bytes));
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), stride,
                                               WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the memory alive by itself, and libwayland queued its own duplicate of the
    // descriptor, so neither the pool nor fd is needed further.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer->buffer, &BUFFER_LISTENER, buffer.get());
    return buffer;
  }

  // A buffer that the compositor does not hold, of the picture's size; null while both are
  // busy.
  Buffer* free_buffer(QSize pixels) {
    // Idle buffers of an outdated size are dropped first to make room. Busy ones stay and count
    // towards the limit, so after a size change a picture may have to wait for a release.
    std::erase_if(buffers,
                  [&](const auto& buffer) { return !buffer->busy && buffer->pixels != pixels; });
    for (const auto& buffer : buffers) {
      if (!buffer->busy)
        return buffer.get();
    }
    if (buffers.size() >= MAX_BUFFERS)
      return nullptr;
    auto made = make_buffer(pixels);
    if (made == nullptr)
      return nullptr;
    buffers.push_back(std::move(made));
    return buffers.back().get();
  }

  // Shows the last picture on the surface, if the surface may take one and a buffer is
  // free; otherwise a configure or a release calls again.
  void present() {
    if (lost || surface == nullptr || !configured || image.isNull() || image_committed)
      return;
    Buffer* buffer = free_buffer(image.size());
    if (buffer == nullptr)
      return;
    const auto stride = static_cast<std::size_t>(image.width()) * 4;
    // Copied row by row, as a QImage may pad its lines while the buffer's rows are packed.
    for (int y = 0; y < image.height(); ++y) {
      std::memcpy(static_cast<char*>(buffer->data) + static_cast<std::size_t>(y) * stride,
                  image.constScanLine(y), stride);
    }
    if (compositor_version >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
      wl_surface_set_buffer_scale(surface, scale_of(image));
    wl_surface_attach(surface, buffer->buffer, 0, 0);
    // damage_buffer counts in the picture's pixels, the older request in surface units, hence the
    // two sizes.
    if (compositor_version >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
      wl_surface_damage_buffer(surface, 0, 0, image.width(), image.height());
    else
      wl_surface_damage(surface, 0, 0, placement.size.width(), placement.size.height());
    wl_surface_commit(surface);
    // From the commit on the compositor may read these pixels, so they must not be painted over
    // until on_release().
    buffer->busy = true;
    image_committed = true;
    flush();
  }
};

std::unique_ptr<LayerOverlay> LayerOverlay::connect(Placement placement, const char* display) {
  auto state = std::make_unique<State>();
  state->placement = placement;
  state->display = wl_display_connect(display);
  if (state->display == nullptr) {
    overlay_log->info("no Wayland compositor for the overlay: {}", std::strerror(errno));
    return nullptr;
  }
  state->registry = wl_display_get_registry(state->display);
  wl_registry_add_listener(state->registry, &State::REGISTRY_LISTENER, state.get());
  // The first round trip brings the globals, the second the outputs' scales.
  if (wl_display_roundtrip(state->display) < 0 || wl_display_roundtrip(state->display) < 0) {
    overlay_log->info("the Wayland compositor ended the overlay's connection at once");
    return nullptr;
  }
  if (state->layer_shell == nullptr) {
    overlay_log->info("the Wayland compositor offers no layer shell (zwlr_layer_shell_v1)");
    return nullptr;
  }
  if (state->compositor == nullptr || state->shm == nullptr) {
    overlay_log->info("the Wayland compositor offers no {}",
                      state->compositor == nullptr ? "wl_compositor" : "wl_shm");
    return nullptr;
  }
  state->update_scale();
  state->watch_connection();
  return std::unique_ptr<LayerOverlay>(new LayerOverlay(std::move(state)));
}

LayerOverlay::LayerOverlay(std::unique_ptr<State> state) : state_(std::move(state)) {}

LayerOverlay::~LayerOverlay() = default;

// The surface starts empty; the last picture drawn, if there is one, follows on its first
// configure. If the compositor closed the surface a moment ago, a new one is made at once, without
// the rest of the delay.
void LayerOverlay::show() {
  State& state = *state_;
  state.want_shown = true;
  if (state.lost || state.surface != nullptr)
    return;
  state.create_surface();
  state.flush();
}

// The picture stays stored, so a later show() brings it back without another draw().
void LayerOverlay::hide() {
  State& state = *state_;
  state.want_shown = false;
  if (state.lost)
    return;
  state.destroy_surface();
  state.flush();
}

// Tells what is asked for, not what is on the screen: it is true before the first configure, and
// between a close and the reopening.
bool LayerOverlay::shown() const {
  return state_->want_shown && !state_->lost;
}

// Works while hidden too: the picture then waits for a surface. Of several drawn while both
// buffers are busy only the last is shown, as each replaces the one before.
void LayerOverlay::draw(const QImage& image) {
  State& state = *state_;
  // wl_shm's ARGB8888 has premultiplied alpha, and present() copies four bytes a pixel.
  state.image = image.format() == QImage::Format_ARGB32_Premultiplied
                    ? image
                    : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  state.image_committed = false;
  state.present();
}

int LayerOverlay::scale() const {
  return state_->scale;
}

// Holds one callback, and a new one replaces it. It is not called for the scale already known,
// which scale() gives.
void LayerOverlay::on_scale_changed(std::function<void()> callback) {
  state_->scale_changed = std::move(callback);
}

bool LayerOverlay::connected() const {
  return !state_->lost;
}

}  // namespace vorla
