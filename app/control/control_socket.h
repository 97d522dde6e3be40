#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "app/control/control_command.h"
#include "core/util/error.h"
#include "core/util/file_descriptor.h"
#include "core/util/thread.h"

namespace vorla {

// The folder of the running program's socket and lock, in the user's runtime folder
// ($XDG_RUNTIME_DIR/no.ravo.vorla). Fails when the environment names no runtime folder.
Result<std::filesystem::path> control_folder(
    const std::function<std::optional<std::string>(const char*)>& env);

// How long a client waits for the running program's answer.
inline constexpr std::chrono::seconds CONTROL_ANSWER_TIMEOUT{5};

// This process as the one running program of the user: it holds the folder's lock, so that
// a second start finds it, and listens on the folder's socket. Other users cannot connect:
// the folder is the user's own (0700) and every peer's user id is checked.
class ControlInstance {
 public:
  // Answers one command: nothing when done, or an error whose message the client shows.
  using Handler = std::function<Result<void>(ControlCommand)>;

  struct AlreadyRunning {};
  using ClaimError = std::variant<AlreadyRunning, Error>;

  // Takes the lock and the socket in `folder` (created if missing). AlreadyRunning when
  // another process holds the lock; a socket left behind by a program that ended is replaced.
  static std::expected<ControlInstance, ClaimError> claim(const std::filesystem::path& folder);

  // Serves commands with `handler` on the thread "vorla-control", one connection at a time,
  // until the returned thread is dropped. The handler must not block for long.
  Result<std::unique_ptr<JoiningThread>> serve(Handler handler);

  ControlInstance(ControlInstance&&) noexcept = default;
  ControlInstance& operator=(ControlInstance&&) noexcept = default;

 private:
  ControlInstance(UniqueFd lock, std::shared_ptr<UniqueFd> listening)
      : lock_(std::move(lock)), listening_(std::move(listening)) {}

  UniqueFd lock_;
  std::shared_ptr<UniqueFd> listening_;
};

// What a client learns from the running program.
struct ControlFailure {
  enum class Kind {
    // No program listens on the socket.
    NotRunning,
    // A program took the command but gave no answer in time.
    NoAnswer,
    // The program answered with an error; `message` is its text.
    Refused,
  };
  Kind kind;
  std::string message;
};

// Sends `command` to the program running in `folder` and waits for its answer.
std::expected<void, ControlFailure> send_control_command(const std::filesystem::path& folder,
                                                         ControlCommand command);

}  // namespace vorla
