/*
 * Launches llama-server as a child process on a loopback port and returns the handle that owns the
 * process together with a client for the same address. The order is fixed: a port is picked, the
 * child gets it on its command line, then its health endpoint is polled until it answers. The
 * child's handle moves into the returned LlamaServer only after that poll succeeds. The deadline
 * and the pauses between polls follow the caller's Clock, while the HTTP timeouts are handed to
 * the HTTP layer.
 */
#include "engine/llama/llama_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/util/log.h"
#include "engine/llama/loopback_http.h"

namespace vorla {
namespace {

constinit TargetLogger llama_log{"vorla_engine::llama"};

// A port on 127.0.0.1 that nothing listens on right now: the one the system gives a
// listener bound to port 0. Another program could take it before llama-server binds it;
// the server then exits while starting and that is reported.
Result<std::uint16_t> find_free_loopback_port() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0)
    return std::unexpected(os_error(errno));
  const int reuse = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // The chain stops at the first call that fails, so errno belongs to that call. On success
  // getsockname has replaced the zero port in `address` with the assigned one.
  const bool found =
      setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
      bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      listen(listener, 128) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  // Saved before close, which may overwrite errno.
  const int error = errno;
  close(listener);
  if (!found)
    return std::unexpected(os_error(error));
  return ntohs(address.sin_port);
}

// llama_server_test.cpp compares this list element by element, so a change in order or value needs
// the same change there.
std::vector<std::string> server_arguments(const std::filesystem::path& model_path,
                                          std::uint16_t port, bool use_gpu) {
  return {"-m",
          model_path.string(),
          "--host",
          "127.0.0.1",
          "--port",
          std::to_string(port),
          "-c",
          "4096",
          "-np",
          "1",
          "--no-webui",
          "-ngl",
          use_gpu ? "99" : "0"};
}

std::string describe(const ExitStatus& status) {
  switch (status.kind) {
    case ExitStatus::Kind::Exited:
      return "avslutningskode " + std::to_string(status.value);
    case ExitStatus::Kind::Signalled:
      return "signal " + std::to_string(status.value);
  }
  return "ukjent status";
}

bool is_success(long status) {
  return status >= 200 && status <= 299;
}

// Polls the health endpoint until it answers with success. Leaves `process` running on
// success; on the deadline, kills it.
Result<void> wait_until_ready(ChildProcess& process, const std::string& base_url, Clock& clock,
                              std::chrono::milliseconds health_timeout) {
  const Clock::Instant deadline = clock.now() + LLAMA_READY_LIMIT;
  const HttpRequest health{.url = base_url + "/health", .timeout = health_timeout, .json = {}};
  for (;;) {
    // Checked before each request, so a child that has exited is reported with its status at once
    // instead of being polled until the deadline.
    if (const auto ended = VORLA_TRY(process.try_wait()))
      return fail("llama-server avsluttet under oppstart med " + describe(*ended));

    // A refused connection arrives in `answer.failure` and leads to another poll; VORLA_TRY
    // returns early only when the client cannot be built.
    const HttpExchange answer = VORLA_TRY(exchange_http(health));
    if (!answer.failure && is_success(answer.status))
      return {};

    // Strictly later than the deadline: with 250 ms steps and instant requests, the poll at 180.00
    // s is followed by one more at 180.25 s, which gives up.
    if (clock.now() > deadline) {
      process.kill_and_wait();
      return fail("llama-server ble ikke klar innen tre minutter");
    }
    clock.sleep_for(HEALTH_POLL_INTERVAL);
  }
}

}  // namespace

Result<StartedLlama> start_llama_server(const std::filesystem::path& server_path,
                                        const std::filesystem::path& model_path, bool use_gpu,
                                        Clock& clock, const LlamaTimeouts& timeouts) {
  const auto port = VORLA_TRY(find_free_loopback_port());

  auto process = ChildProcess::start(
      {.program = server_path, .arguments = server_arguments(model_path, port, use_gpu)});
  if (!process)
    return fail("klarte ikke å starte " + server_path.string(), process.error());
  llama_log->info("started llama-server (pid {}) on port {}", process->id(), port);

  // Any failure from here on drops `process`, which kills it.
  const Clock::Instant started = clock.now();
  const std::string base_url = "http://127.0.0.1:" + std::to_string(port);
  VORLA_TRY(wait_until_ready(*process, base_url, clock, timeouts.health_request));
  llama_log->info(
      "llama-server ready after {} ms",
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - started).count());
  return StartedLlama{LlamaServer(std::move(*process), port),
                      LlamaClient(base_url, timeouts.chat_request)};
}

}  // namespace vorla
