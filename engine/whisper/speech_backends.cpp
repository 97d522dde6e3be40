/*
 * Loads the ggml back-end modules once per process and reports the first graphics device among
 * them. Loading finds the modules' folder from the address of a function in libggml, and problems
 * on the way are logged rather than returned. Asking for the device triggers the load first, so
 * callers need no set-up call of their own.
 */
#include "engine/whisper/speech_backends.h"

#include <dlfcn.h>
#include <ggml-backend.h>
#include <whisper.h>

#include <filesystem>
#include <mutex>

#include "core/util/log.h"
#include "engine/whisper/whisper_log.h"

namespace vorla {
namespace {

constinit TargetLogger backends_log{"vorla_engine::whisper"};

// The folder of the loaded libggml, where the back-end modules are installed beside it.
std::optional<std::filesystem::path> ggml_library_folder() {
  Dl_info info{};
  // dladdr maps the function's address to the shared object that holds it and returns 0 when none
  // matches.
  if (dladdr(reinterpret_cast<const void*>(&ggml_backend_load_all_from_path), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::nullopt;
  }
  return std::filesystem::path(info.dli_fname).parent_path();
}

// The first graphics device among those loaded: the one whisper.cpp picks as device 0.
std::optional<GraphicsDevice> first_graphics_device() {
  for (std::size_t i = 0; i < ggml_backend_dev_count(); ++i) {
    ggml_backend_dev_t device = ggml_backend_dev_get(i);
    // `enum` is required because a function of the same name hides the type.
    const enum ggml_backend_dev_type type = ggml_backend_dev_type(device);
    if (type != GGML_BACKEND_DEVICE_TYPE_GPU && type != GGML_BACKEND_DEVICE_TYPE_IGPU)
      continue;
    std::size_t free = 0;
    std::size_t total = 0;
    ggml_backend_dev_memory(device, &free, &total);
    return GraphicsDevice{
        .name = ggml_backend_dev_name(device),
        .description = ggml_backend_dev_description(device),
        .memory_bytes = total,
    };
  }
  return std::nullopt;
}

void load_once() {
  // Comes first so that messages from loading the modules pass through the bridge.
  install_whisper_log_bridge();
  const auto folder = ggml_library_folder();
  if (!folder) {
    backends_log->error("cannot tell where libggml was loaded from; no back end is loaded");
    return;
  }
  ggml_backend_load_all_from_path(folder->c_str());
  if (ggml_backend_dev_by_type(GGML_BACKEND_DEVICE_TYPE_CPU) == nullptr)
    backends_log->error("no processor back end in {}", folder->string());
  backends_log->debug("speech library built for: {}", whisper_print_system_info());

  const auto device = first_graphics_device();
  if (device) {
    // Shifting by 20 turns bytes into whole MiB: 8589934592 becomes 8192.
    backends_log->info("graphics device {}: {}, {} MiB", device->name, device->description,
                       device->memory_bytes >> 20);
  } else if (!speech_graphics_backend().empty()) {
    backends_log->info("no {} graphics device found; speech recognition runs on the processor",
                       speech_graphics_backend());
  }
}

}  // namespace

std::string_view speech_graphics_backend() {
  return VORLA_GRAPHICS_BACKEND;
}

void load_speech_backends() {
  static std::once_flag loaded;
  // Concurrent callers wait here until the first has finished loading, so none looks at a
  // half-filled device list.
  std::call_once(loaded, load_once);
}

std::optional<GraphicsDevice> speech_graphics_device() {
  load_speech_backends();
  return first_graphics_device();
}

}  // namespace vorla
