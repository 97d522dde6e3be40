#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/util/error.h"

namespace vorla::testing {

// A Wayland compositor in the test's own process, on a thread of its own: it offers what
// the layer overlay binds (wl_compositor, wl_shm, wl_outputs, the layer shell), records
// what its clients ask for, and lets a test close layer surfaces, hold buffers and change
// an output's scale, which a real compositor does only on its own terms.
class FakeCompositor {
 public:
  // A commit that brought a buffer.
  struct Commit {
    QImage picture;  // the buffer's pixels, copied at the commit
    int scale = 1;
    bool acked = false;  // after the client acknowledged a configure
  };

  // What a client made of a layer surface, in the order it made them.
  struct LayerSurface {
    std::uint32_t layer = 0;
    std::string layer_namespace;
    bool has_output = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t anchor = 0;
    std::int32_t margin_top = 0;
    std::int32_t margin_right = 0;
    std::int32_t margin_bottom = 0;
    std::int32_t margin_left = 0;
    std::optional<std::uint32_t> keyboard_interactivity;
    // Unset: the whole surface takes input. Set: whether the region holds nothing.
    std::optional<bool> input_region_empty;
    int configures = 0;  // configure events sent
    bool acked = false;
    std::vector<Commit> commits;
    bool closed = false;     // the compositor sent closed
    bool destroyed = false;  // the client destroyed it
  };

  // With outputs of these scales; surfaces appear on the first.
  static Result<std::unique_ptr<FakeCompositor>> start(std::vector<int> output_scales = {1});
  ~FakeCompositor();
  FakeCompositor(const FakeCompositor&) = delete;
  FakeCompositor& operator=(const FakeCompositor&) = delete;

  // The absolute path of the socket, a display name for wl_display_connect.
  const std::string& display_name() const { return display_name_; }

  std::vector<LayerSurface> layer_surfaces();
  // Buffers committed and not yet released.
  int held_buffers();
  // Buffers whose pixels changed between their commit and their release (or their end):
  // the client drew into a buffer the compositor might have been reading.
  int buffers_changed_while_held();

  // Keeps every buffer until release_buffers(), rather than releasing each once the next
  // replaces it, as compositors mostly do.
  void hold_buffers(bool hold);
  void release_buffers();
  // Sends closed to the layer surface at `index` in layer_surfaces().
  void close(std::size_t index);
  // Tells clients the new scale of the output at `index`.
  void set_output_scale(std::size_t index, int scale);

  struct State;

 private:
  FakeCompositor() = default;
  // Runs `work` on the compositor's thread and waits for it.
  void on_thread(std::function<void()> work);

  std::unique_ptr<State> state_;
  std::string folder_;
  std::string display_name_;
  std::thread thread_;
};

}  // namespace vorla::testing
