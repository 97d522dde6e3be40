#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "core/util/child_process.h"
#include "core/util/clock.h"
#include "core/util/error.h"
#include "engine/llama/llama_client.h"

namespace vorla {

inline constexpr std::chrono::seconds LLAMA_READY_LIMIT{180};
inline constexpr std::chrono::milliseconds HEALTH_POLL_INTERVAL{250};
inline constexpr std::chrono::milliseconds HEALTH_REQUEST_TIMEOUT = std::chrono::seconds(2);

// A running llama-server, listening on 127.0.0.1 only. Dropping it, or assigning another
// server over it, kills the process and waits for it.
class LlamaServer {
 public:
  LlamaServer(ChildProcess process, std::uint16_t port)
      : process_(std::move(process)), port_(port) {}

  std::uint16_t port() const { return port_; }
  pid_t process_id() const { return process_.id(); }

 private:
  ChildProcess process_;
  std::uint16_t port_;
};

struct StartedLlama {
  LlamaServer server;
  LlamaClient client;
};

// How long each HTTP request may take. Tests shorten them; the program keeps the defaults.
struct LlamaTimeouts {
  std::chrono::milliseconds health_request = HEALTH_REQUEST_TIMEOUT;
  std::chrono::milliseconds chat_request = CHAT_REQUEST_TIMEOUT;
};

// Starts `server_path` on a free loopback port with the model at `model_path`, all of its
// layers on the graphics processor when `use_gpu` is set, and waits (on `clock`) until it
// answers its health check: at most three minutes, after which it is killed. A server
// that exits while starting is reported with its exit status.
Result<StartedLlama> start_llama_server(const std::filesystem::path& server_path,
                                        const std::filesystem::path& model_path, bool use_gpu,
                                        Clock& clock = real_clock(),
                                        const LlamaTimeouts& timeouts = {});

}  // namespace vorla
