#include "engine/whisper/whisper_info.h"

#include <ggml-backend.h>
#include <whisper.h>

namespace vorla {

std::string whisper_library_version() {
  return std::string("whisper.cpp ") + whisper_version();
}

std::string whisper_system_info() {
  return whisper_print_system_info();
}

std::string speech_gpu_backend() {
  for (std::size_t i = 0; i < ggml_backend_dev_count(); ++i) {
    ggml_backend_dev_t device = ggml_backend_dev_get(i);
    const enum ggml_backend_dev_type type = ggml_backend_dev_type(device);
    if (type == GGML_BACKEND_DEVICE_TYPE_GPU || type == GGML_BACKEND_DEVICE_TYPE_IGPU)
      return ggml_backend_reg_name(ggml_backend_dev_backend_reg(device));
  }
  return "CPU";
}

}  // namespace vorla
