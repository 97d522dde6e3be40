#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/util/channel.h"
#include "core/util/clock.h"
#include "core/util/thread.h"
#include "platform/linux/synthetic_keys.h"
#include "platform/paste.h"

namespace vorla {

class Wakeup;

// The CLIPBOARD selection of an X display, with the paste shortcut typed through XTest.
// X keeps no clipboard contents of its own: the owner of the selection must answer every
// program that asks for it, so a thread of ours ("vorla-clipboard") owns it, with its own
// connection, for as long as this object lives, and is joined when it goes. Only UTF-8 text
// is offered and read.
class X11Clipboard final : public PasteBackend {
 public:
  // How long another owner may take to answer, per step of a transfer.
  static constexpr std::chrono::seconds kAnswerTimeout{1};

  // An empty name means the DISPLAY of the environment. The paste keystroke is noted in
  // `ledger`, for the key tap to know it.
  static Result<std::unique_ptr<X11Clipboard>> start(
      const std::string& display_name, Clock& clock = real_clock(),
      SyntheticKeyLedger& ledger = SyntheticKeyLedger::instance());
  ~X11Clipboard() override;

  Result<std::optional<std::string>> read_text() override;
  Result<void> write_text(std::string text) override;
  // Ctrl+V, the paste shortcut of X applications.
  Result<void> send_paste_keystroke() override;

  // False once the display has gone away; every call then fails.
  bool alive() const override;

  class Worker;
  // Takes a pointer: the worker's type is complete only in the source file.
  using Command = std::move_only_function<void(Worker*)>;

 private:
  X11Clipboard(Sender<Command> commands, std::shared_ptr<Wakeup> wakeup,
               std::shared_ptr<std::atomic<bool>> alive, std::unique_ptr<JoiningThread> thread)
      : commands_(std::move(commands)),
        wakeup_(std::move(wakeup)),
        alive_(std::move(alive)),
        thread_(std::move(thread)) {}

  // Runs `work` on the clipboard thread and waits for its answer.
  template <typename T>
  Result<T> on_thread(std::move_only_function<Result<T>(Worker&)> work);

  Sender<Command> commands_;
  std::shared_ptr<Wakeup> wakeup_;
  std::shared_ptr<std::atomic<bool>> alive_;
  std::unique_ptr<JoiningThread> thread_;
};

}  // namespace vorla
