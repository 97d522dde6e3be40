#pragma once

namespace vorla {

// Routes whisper.cpp's messages to the logger "vorla_engine::whisper" and ggml's to
// "vorla_engine::ggml", each at its own level, a line per message. Installs the callbacks
// the first time it is called; later calls do nothing.
void install_whisper_log_bridge();

}  // namespace vorla
