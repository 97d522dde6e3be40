/*
 * Runs a small Wayland server on a thread of its own and records what its clients do with
 * surfaces, buffers and layer surfaces. Requests arrive in tables of handlers, which keep surface
 * state pending until commit() applies it, copies the buffer's pixels and answers with events. The
 * test's thread does not touch the live server: each public call queues a closure through
 * on_thread(), wakes the event loop with an eventfd and waits until the closure has run. What
 * clients made stays on record after they destroy it, so tests can inspect it later.
 */
#include "app/shell/wayland/testing/fake_compositor.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>

#include "wlr-layer-shell-unstable-v1-server-protocol.h"

namespace vorla::testing {
namespace {

struct Layer;

// A buffer that the compositor holds until it releases it, or the client destroys it, and
// its pixels when it was committed.
struct Held {
  // Lets the destroy listener, which receives nothing but its own address, find its way back to
  // forget().
  FakeCompositor::State* state;
  wl_resource* buffer;
  QImage committed;
  // Linked into the buffer resource's own list and used to find the enclosing Held, so a Held must
  // stay at one address while it is registered.
  wl_listener destroyed;
};

// Notes only whether a rectangle with some area was ever added. Positions are dropped, and
// subtracting changes nothing.
struct Region {
  bool empty = true;
};

// The pending fields gather requests and take effect at the next commit, as Wayland's
// double-buffered state does. The scale stays pending for later commits too, while the buffer and
// the input region are used up by one.
struct Surface {
  FakeCompositor::State* state = nullptr;
  wl_resource* resource = nullptr;
  wl_resource* pending_buffer = nullptr;
  bool buffer_attached = false;
  int pending_scale = 1;
  int scale = 1;
  // Unset when no input region was requested since the last commit, so that such a commit leaves
  // the recorded value alone.
  std::optional<bool> pending_input_empty;
  // Surface and Layer point at each other, and the client may destroy either first; whichever goes
  // clears the other's pointer.
  Layer* layer = nullptr;
  bool entered = false;
};

struct Output {
  FakeCompositor::State* state;
  int scale;
  std::vector<wl_resource*> resources;  // one a client that bound it
};

// Outlives the client's object: destroying that clears `resource` and marks the record, but the
// Layer stays in State::layers, which keeps the indexes given to tests stable.
struct Layer {
  FakeCompositor::LayerSurface record;
  wl_resource* resource = nullptr;
  Surface* surface = nullptr;
  std::uint32_t serial = 0;
};

}  // namespace

static QImage copy_of(wl_resource* buffer);

// The server's whole state. The test's thread sets it up before the compositor's thread starts and
// takes it down after joining it; in between, it touches only `stopping`, `wake` and, under
// `mutex`, `work`.
struct FakeCompositor::State {
  wl_display* display = nullptr;
  int wake = -1;
  std::atomic<bool> stopping = false;
  std::mutex mutex;
  // Guarded by `mutex`. Closures run in the order they were queued.
  std::deque<std::function<void()>> work;

  // Only on the compositor's thread.
  std::vector<std::unique_ptr<Layer>> layers;
  // These entries are owned here by raw pointer: forget() deletes one, and the destructor of
  // FakeCompositor deletes what is left.
  std::vector<Held*> held;
  std::vector<std::unique_ptr<Output>> outputs;
  // Holds the data passed to each global's bind callback, which must live as long as the global.
  // The void pointers carry their own deleters because the type is local to add_global().
  std::vector<std::shared_ptr<void>> bindings;
  // While set, a commit no longer releases the buffers before it.
  bool hold = false;
  std::uint32_t next_serial = 1;

  int changed_while_held = 0;

  void release(Held* buffer) {
    wl_buffer_send_release(buffer->buffer);
    forget(buffer);
  }

  // A client may write into a buffer only once it has been released.
  void forget(Held* buffer) {
    // QImage compares pixels, so this catches any write that differs from the committed picture.
    // Buffers outside wl_shm give null images both times, which are equal and never counted.
    if (copy_of(buffer->buffer) != buffer->committed)
      ++changed_while_held;
    // The link must leave the buffer's listener list before the entry is deleted, or destroying
    // the buffer later would reach freed memory.
    wl_list_remove(&buffer->destroyed.link);
    std::erase(held, buffer);
    delete buffer;
  }

  void hold_buffer(wl_resource* buffer, QImage committed) {
    auto* entry = new Held{
        .state = this, .buffer = buffer, .committed = std::move(committed), .destroyed = {}};
    entry->destroyed.notify = [](wl_listener* listener, void*) {
      // wl_container_of uses `gone` only for its type, which is why the variable may appear in its
      // own initialiser.
      Held* gone = wl_container_of(listener, gone, destroyed);
      gone->state->forget(gone);
    };
    wl_resource_add_destroy_listener(buffer, &entry->destroyed);
    held.push_back(entry);
  }
};

namespace {

using State = FakeCompositor::State;

// --- wl_region

const struct wl_region_interface REGION {
  .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
  .add =
      [](wl_client*, wl_resource* resource, std::int32_t, std::int32_t, std::int32_t width,
         std::int32_t height) {
        if (width > 0 && height > 0)
          static_cast<Region*>(wl_resource_get_user_data(resource))->empty = false;
      },
  .subtract = [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
  },
};

// --- wl_surface

}  // namespace

static QImage copy_of(wl_resource* buffer) {
  // Null for a buffer that is not shared memory; the caller then gets a null image.
  wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
  if (shm == nullptr)
    return {};
  // The client owns this memory and could shrink its pool at any moment. Between begin and end,
  // libwayland turns the resulting SIGBUS into a protocol error instead of letting it kill the
  // process.
  wl_shm_buffer_begin_access(shm);
  // This image only wraps the shared memory, so the deep copy has to be made before access ends.
  // The pixels are taken as premultiplied ARGB32, the layout of WL_SHM_FORMAT_ARGB8888, without
  // asking for the buffer's format.
  const QImage view(static_cast<const uchar*>(wl_shm_buffer_get_data(shm)),
                    wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm),
                    wl_shm_buffer_get_stride(shm), QImage::Format_ARGB32_Premultiplied);
  QImage copy = view.copy();
  wl_shm_buffer_end_access(shm);
  return copy;
}

namespace {

// Applies the pending state, then records and holds a newly attached buffer, and last sends a
// layer surface its first configure. A commit without a buffer adds nothing to `commits` and
// releases nothing.
void commit(wl_client* client, wl_resource* resource) {
  auto* surface = static_cast<Surface*>(wl_resource_get_user_data(resource));
  State& state = *surface->state;
  surface->scale = surface->pending_scale;
  Layer* layer = surface->layer;
  if (layer != nullptr && surface->pending_input_empty)
    layer->record.input_region_empty = surface->pending_input_empty;
  surface->pending_input_empty.reset();

  if (surface->buffer_attached && surface->pending_buffer != nullptr) {
    wl_resource* buffer = surface->pending_buffer;
    const QImage picture = copy_of(buffer);
    if (layer != nullptr) {
      // `acked` is copied as it stands now, so each commit keeps whether its buffer came after an
      // acknowledged configure, even if the acknowledgement follows later.
      layer->record.commits.push_back({
          .picture = picture,
          .scale = surface->scale,
          .acked = layer->record.acked,
      });
    }
    if (!state.hold) {
      // release() erases from `held`, so the loop walks a copy. It runs before the new buffer is
      // held, since otherwise that one would be released as well.
      for (Held* earlier : std::vector(state.held))
        state.release(earlier);
    }
    state.hold_buffer(buffer, picture);
    // Enter is sent once, with the first buffer, and only for the client's own bindings of the
    // first output. front() needs start() to have been given at least one scale.
    if (!surface->entered) {
      surface->entered = true;
      for (wl_resource* output : state.outputs.front()->resources) {
        if (wl_resource_get_client(output) == client)
          wl_surface_send_enter(resource, output);
      }
    }
  }
  // Without this reset, a later commit that attaches nothing would record the same buffer again.
  surface->buffer_attached = false;
  surface->pending_buffer = nullptr;

  // A layer surface's first commit asks for its configure.
  if (layer != nullptr && layer->resource != nullptr && layer->record.configures == 0) {
    // Serials are shared by all layer surfaces: the first to commit gets 1, the next gets 2. As
    // this follows the buffer handling, a client that attaches a buffer to its very first commit
    // has it recorded as not acknowledged.
    layer->serial = state.next_serial++;
    zwlr_layer_surface_v1_send_configure(layer->resource, layer->serial, layer->record.width,
                                         layer->record.height);
    ++layer->record.configures;
  }
}

const struct wl_surface_interface SURFACE {
  .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
  .attach =
      [](wl_client*, wl_resource* resource, wl_resource* buffer, std::int32_t, std::int32_t) {
        auto* surface = static_cast<Surface*>(wl_resource_get_user_data(resource));
        surface->pending_buffer = buffer;
        surface->buffer_attached = true;
      },
  .damage = [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
  .frame =
      [](wl_client* client, wl_resource* resource, std::uint32_t id) {
        // The callback is answered at once with time 0, not at a repaint, so a client that waits
        // for frames is never held up.
        wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
        wl_callback_send_done(callback, 0);
        wl_resource_destroy(callback);
        (void)resource;
      },
  .set_opaque_region = [](wl_client*, wl_resource*, wl_resource*) {},
  .set_input_region =
      [](wl_client*, wl_resource* resource, wl_resource* region) {
        // The region is read now rather than at the commit, so the client may destroy it right
        // after this request.
        auto* surface = static_cast<Surface*>(wl_resource_get_user_data(resource));
        // A null region makes the whole surface take input again.
        surface->pending_input_empty =
            region != nullptr && static_cast<Region*>(wl_resource_get_user_data(region))->empty;
      },
  .commit = commit, .set_buffer_transform = [](wl_client*, wl_resource*, std::int32_t) {},
  .set_buffer_scale =
      [](wl_client*, wl_resource* resource, std::int32_t scale) {
        static_cast<Surface*>(wl_resource_get_user_data(resource))->pending_scale = scale;
      },
  .damage_buffer = [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t) {},
  .offset = [](wl_client*, wl_resource*, std::int32_t, std::int32_t) {},
};

// --- wl_compositor

const struct wl_compositor_interface COMPOSITOR {
  .create_surface =
      [](wl_client* client, wl_resource* resource, std::uint32_t id) {
        auto* state = static_cast<State*>(wl_resource_get_user_data(resource));
        wl_resource* made = wl_resource_create(client, &wl_surface_interface,
                                               wl_resource_get_version(resource), id);
        auto* surface = new Surface;
        surface->state = state;
        surface->resource = made;
        // Runs when the client destroys the surface and also when it disconnects, so the Surface
        // is freed in both cases.
        wl_resource_set_implementation(made, &SURFACE, surface, [](wl_resource* gone) {
          auto* surface = static_cast<Surface*>(wl_resource_get_user_data(gone));
          if (surface->layer != nullptr)
            surface->layer->surface = nullptr;
          delete surface;
        });
      },
  .create_region = [](wl_client* client, wl_resource* resource, std::uint32_t id) {
    wl_resource* made =
        wl_resource_create(client, &wl_region_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(made, &REGION, new Region, [](wl_resource* gone) {
      delete static_cast<Region*>(wl_resource_get_user_data(gone));
    });
  },
};

// --- the layer shell

Layer& layer_of(wl_resource* resource) {
  // The reference stays good for as long as the resource exists, because Layers are freed only
  // together with the State.
  return *static_cast<Layer*>(wl_resource_get_user_data(resource));
}

// These setters write straight into the record without waiting for a commit, so a test sees the
// latest request even if the client never committed it.
const struct zwlr_layer_surface_v1_interface LAYER_SURFACE {
  .set_size =
      [](wl_client*, wl_resource* resource, std::uint32_t width, std::uint32_t height) {
        layer_of(resource).record.width = width;
        layer_of(resource).record.height = height;
      },
  .set_anchor = [](wl_client*, wl_resource* resource,
                   std::uint32_t anchor) { layer_of(resource).record.anchor = anchor; },
  .set_exclusive_zone = [](wl_client*, wl_resource*, std::int32_t) {},
  .set_margin =
      [](wl_client*, wl_resource* resource, std::int32_t top, std::int32_t right,
         std::int32_t bottom, std::int32_t left) {
        auto& record = layer_of(resource).record;
        record.margin_top = top;
        record.margin_right = right;
        record.margin_bottom = bottom;
        record.margin_left = left;
      },
  .set_keyboard_interactivity =
      [](wl_client*, wl_resource* resource, std::uint32_t interactivity) {
        layer_of(resource).record.keyboard_interactivity = interactivity;
      },
  .get_popup = [](wl_client*, wl_resource*, wl_resource*) {},
  .ack_configure =
      [](wl_client*, wl_resource* resource, std::uint32_t serial) {
        // Only the serial of the last configure sent to this surface counts; other serials are
        // ignored.
        if (serial == layer_of(resource).serial)
          layer_of(resource).record.acked = true;
      },
  .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
  .set_layer = [](wl_client*, wl_resource* resource, std::uint32_t layer) {
    layer_of(resource).record.layer = layer;
  },
};

const struct zwlr_layer_shell_v1_interface LAYER_SHELL {
  .get_layer_surface =
      [](wl_client* client, wl_resource* resource, std::uint32_t id, wl_resource* surface,
         wl_resource* output, std::uint32_t layer, const char* layer_namespace) {
        auto* state = static_cast<State*>(wl_resource_get_user_data(resource));
        auto made = std::make_unique<Layer>();
        made->record.layer = layer;
        made->record.layer_namespace = layer_namespace;
        made->record.has_output = output != nullptr;
        made->surface = static_cast<Surface*>(wl_resource_get_user_data(surface));
        // The surface and the resource keep this raw pointer. Moving the unique_ptr into `layers`
        // below leaves the Layer at the same address.
        made->surface->layer = made.get();
        made->resource = wl_resource_create(client, &zwlr_layer_surface_v1_interface,
                                            wl_resource_get_version(resource), id);
        wl_resource_set_implementation(made->resource, &LAYER_SURFACE, made.get(),
                                       [](wl_resource* gone) {
                                         // Reached by an explicit destroy or by a disconnect, in
                                         // either order with the wl_surface; the surface pointer
                                         // is null if that went first.
                                         Layer& layer = layer_of(gone);
                                         layer.resource = nullptr;
                                         layer.record.destroyed = true;
                                         if (layer.surface != nullptr)
                                           layer.surface->layer = nullptr;
                                       });
        state->layers.push_back(std::move(made));
      },
  .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
};

// Offers a global whose requests go to `implementation` and whose resources carry the State as
// user data, which is where create_surface and get_layer_surface take it from.
template <typename Interface>
void add_global(State& state, const wl_interface& type, int version,
                const Interface* implementation) {
  // A bind callback gets a single data pointer, so everything it needs is packed in here. It has
  // no captures, as libwayland wants a plain function pointer.
  struct Binding {
    State* state;
    const wl_interface* type;
    const void* implementation;
  };
  auto* binding = new Binding{&state, &type, implementation};
  state.bindings.emplace_back(binding, [](void* gone) { delete static_cast<Binding*>(gone); });
  wl_global_create(state.display, &type, version, binding,
                   [](wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
                     auto* binding = static_cast<Binding*>(data);
                     wl_resource* resource =
                         wl_resource_create(client, binding->type, static_cast<int>(version), id);
                     // No destructor is given, because the State behind the resource belongs to
                     // the FakeCompositor and not to the client.
                     wl_resource_set_implementation(resource, binding->implementation,
                                                    binding->state, nullptr);
                   });
}

const struct wl_output_interface OUTPUT {
  .release = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
};

// Both events exist only from version 2 of wl_output on, and a client bound at version 1 must not
// receive them. Done comes last because it tells the client to apply what was sent before it.
void send_scale(wl_resource* output, int scale) {
  if (wl_resource_get_version(output) >= WL_OUTPUT_SCALE_SINCE_VERSION)
    wl_output_send_scale(output, scale);
  if (wl_resource_get_version(output) >= WL_OUTPUT_DONE_SINCE_VERSION)
    wl_output_send_done(output);
}

void add_output(State& state, int scale) {
  auto output = std::make_unique<Output>(Output{.state = &state, .scale = scale, .resources = {}});
  wl_global_create(
      state.display, &wl_output_interface, 3, output.get(),
      [](wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        auto* output = static_cast<Output*>(data);
        wl_resource* resource =
            wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
        // Taking the resource off the list when it goes keeps set_output_scale() and the enter
        // events from using a dead binding.
        wl_resource_set_implementation(resource, &OUTPUT, output, [](wl_resource* gone) {
          std::erase(static_cast<Output*>(wl_resource_get_user_data(gone))->resources, gone);
        });
        output->resources.push_back(resource);
        wl_output_send_geometry(resource, 0, 0, 300, 190, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake",
                                "fake", WL_OUTPUT_TRANSFORM_NORMAL);
        // The refresh rate is in millihertz, so 60000 is 60 Hz.
        wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, 1280, 800,
                            60000);
        send_scale(resource, output->scale);
      });
  state.outputs.push_back(std::move(output));
}

}  // namespace

// Does all its work on the calling thread and starts the compositor's thread last, so the setup
// needs no locking. The socket already listens by then, and a client may connect as soon as this
// returns.
Result<std::unique_ptr<FakeCompositor>> FakeCompositor::start(std::vector<int> output_scales) {
  auto compositor = std::unique_ptr<FakeCompositor>(new FakeCompositor);
  std::string folder = (std::filesystem::temp_directory_path() / "vorla-fake-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in the string's own buffer, so `folder` holds the
  // real path afterwards.
  if (mkdtemp(folder.data()) == nullptr)
    return fail("cannot make the compositor's folder", os_error(errno));
  compositor->folder_ = folder;
  compositor->display_name_ = folder + "/wayland-0";

  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and the copy stops one byte short, so the path is terminated whatever
  // its length.
  std::strncpy(address.sun_path, compositor->display_name_.c_str(), sizeof address.sun_path - 1);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0) {
    return fail("cannot listen on the compositor's socket", os_error(errno));
  }

  auto state = std::make_unique<State>();
  State& s = *state;
  s.display = wl_display_create();
  wl_display_init_shm(s.display);
  // From here on the display owns the listening socket and closes it when it is destroyed.
  wl_display_add_socket_fd(s.display, listener);
  add_global(s, wl_compositor_interface, 4, &COMPOSITOR);
  for (const int scale : output_scales)
    add_output(s, scale);
  add_global(s, zwlr_layer_shell_v1_interface, 4, &LAYER_SHELL);

  // Work from the test's thread wakes the loop through this.
  s.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  wl_event_loop_add_fd(
      wl_display_get_event_loop(s.display), s.wake, WL_EVENT_READABLE,
      [](int fd, std::uint32_t, void* data) {
        // Reading resets the eventfd's counter; otherwise it would stay readable and the loop
        // would spin. Several wakes can merge into one, two writes giving a single count of 2,
        // which is why the loop below empties the whole queue.
        std::uint64_t count;
        (void)!read(fd, &count, sizeof count);
        auto* state = static_cast<State*>(data);
        while (true) {
          std::function<void()> next;
          {
            // The lock covers only taking the closure out, so the test's thread can queue more
            // work while one runs.
            std::lock_guard lock(state->mutex);
            if (state->work.empty())
              break;
            next = std::move(state->work.front());
            state->work.pop_front();
          }
          next();
        }
        return 0;
      },
      &s);

  // `s` remains valid after this move, since the State itself does not change its address.
  compositor->state_ = std::move(state);
  compositor->thread_ = std::thread([&s] {
    wl_event_loop* loop = wl_display_get_event_loop(s.display);
    while (!s.stopping.load()) {
      // Requests and wakes end the wait early; 50 ms is only the longest it sleeps. The flush then
      // sends the events that the handlers queued.
      wl_event_loop_dispatch(loop, 50);
      wl_display_flush_clients(s.display);
    }
  });
  return compositor;
}

FakeCompositor::~FakeCompositor() {
  // Without a State, start() failed before there was a thread or a display to take down.
  if (!state_)
    return;
  // The flag is set before the wake, so the loop sees it as soon as the wait ends. Everything
  // after the join has the State to itself.
  state_->stopping.store(true);
  const std::uint64_t one = 1;
  (void)!write(state_->wake, &one, sizeof one);
  thread_.join();
  // Unlinks the listeners first, so that destroying the clients does not call back into forget().
  for (Held* buffer : std::vector(state_->held)) {
    wl_list_remove(&buffer->destroyed.link);
    delete buffer;
  }
  // Clients go before the display, as libwayland requires, and both go while the State is still
  // alive, because the resources' destructors reach into its Layers and Outputs.
  wl_display_destroy_clients(state_->display);
  wl_display_destroy(state_->display);
  ::close(state_->wake);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Capturing by reference is sound because the caller waits here until the closure has run. It must
// not be called from the compositor's thread, which would then wait for itself. Events sent by
// `work` are flushed before the caller goes on.
void FakeCompositor::on_thread(std::function<void()> work) {
  std::promise<void> done;
  {
    std::lock_guard lock(state_->mutex);
    state_->work.push_back([&] {
      work();
      wl_display_flush_clients(state_->display);
      done.set_value();
    });
  }
  const std::uint64_t one = 1;
  (void)!write(state_->wake, &one, sizeof one);
  done.get_future().wait();
}

// Returns a snapshot, including surfaces that were closed or destroyed; later requests do not
// change it.
std::vector<FakeCompositor::LayerSurface> FakeCompositor::layer_surfaces() {
  std::vector<LayerSurface> records;
  on_thread([&] {
    for (const auto& layer : state_->layers)
      records.push_back(layer->record);
  });
  return records;
}

// The comparison happens when a buffer is released or destroyed, so one that is still held does
// not count yet; call release_buffers() first to include it.
int FakeCompositor::buffers_changed_while_held() {
  int count = 0;
  on_thread([&] { count = state_->changed_while_held; });
  return count;
}

// Counts entries rather than distinct buffers: while holding is on, a buffer committed twice is in
// the list twice.
int FakeCompositor::held_buffers() {
  int count = 0;
  on_thread([&] { count = static_cast<int>(state_->held.size()); });
  return count;
}

// Switching holding off releases nothing by itself; the next commit with a buffer releases all the
// earlier ones.
void FakeCompositor::hold_buffers(bool hold) {
  on_thread([&] { state_->hold = hold; });
}

void FakeCompositor::release_buffers() {
  on_thread([&] {
    // Walks a copy because release() erases from the list. The most recently committed buffer is
    // released too.
    for (Held* buffer : std::vector(state_->held))
      state_->release(buffer);
  });
}

void FakeCompositor::close(std::size_t index) {
  on_thread([&] {
    // An index out of range makes at() throw on the compositor's thread, where nothing catches it,
    // so it has to come from layer_surfaces().
    Layer& layer = *state_->layers.at(index);
    if (layer.resource != nullptr)
      zwlr_layer_surface_v1_send_closed(layer.resource);
    layer.record.closed = true;
  });
}

void FakeCompositor::set_output_scale(std::size_t index, int scale) {
  on_thread([&] {
    Output& output = *state_->outputs.at(index);
    // Stored for clients that bind the output later; those already bound are told right away.
    output.scale = scale;
    for (wl_resource* resource : output.resources)
      send_scale(resource, scale);
  });
}

}  // namespace vorla::testing
