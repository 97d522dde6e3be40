/*
 * Implements the shared hotkey cell and starts the thread that runs a key-tap back end.
 * start_listener gives that thread one channel for events and one for readiness, and waits on the
 * second before it hands out a listener. The tap and the listener share one cell, so a later set()
 * reaches the running tap.
 */
#include "platform/hotkey.h"

#include "core/util/thread.h"
#include "platform/key_tap.h"

namespace vorla {

void SharedHotkey::set(Hotkey hotkey) {
  // Copied under the lock but called after it: the mutex is not recursive, so a watcher that
  // called get() while it was held would deadlock.
  std::function<void()> changed;
  {
    std::lock_guard lock(mutex_);
    hotkey_ = hotkey;
    changed = changed_;
  }
  if (changed)
    changed();
}

void SharedHotkey::watch(std::function<void()> changed) {
  // Replaces the earlier watcher, though a set() that has already copied the old one may still run
  // it.
  std::lock_guard lock(mutex_);
  changed_ = std::move(changed);
}

void SharedHotkey::set_assigned_trigger(std::optional<std::string> trigger) {
  std::function<void()> changed;
  {
    std::lock_guard lock(mutex_);
    assigned_trigger_ = std::move(trigger);
    changed = trigger_changed_;
  }
  if (changed)
    changed();
}

void SharedHotkey::watch_trigger(std::function<void()> changed) {
  std::lock_guard lock(mutex_);
  trigger_changed_ = std::move(changed);
}

std::expected<HotkeyListener, HotkeyError> start_listener(Hotkey hotkey, KeyTapBackend backend) {
  auto shared_hotkey = std::make_shared<SharedHotkey>(hotkey);
  auto [event_sender, events] = make_channel<HotkeyEvent>();
  auto [ready_sender, readiness] = make_channel<std::expected<void, HotkeyError>>();

  auto tap_thread = JoiningThread::start(
      "vorla-hotkey",
      [tap = KeyTap(std::move(event_sender), shared_hotkey), ready_sender = std::move(ready_sender),
       backend = std::move(backend)](std::stop_token stop) mutable {
        // The callback takes over the readiness sender, so a back end that returns without calling
        // it closes the channel and recv() below comes back empty instead of blocking.
        backend(
            tap,
            [ready_sender = std::move(ready_sender)](std::expected<void, HotkeyError> ready) {
              ready_sender.send(std::move(ready));
            },
            std::move(stop));
      });
  if (!tap_thread)
    return std::unexpected(HotkeyError::install(std::move(tap_thread.error())));

  // Empty once the thread has ended without a word.
  auto ready = readiness.recv();
  if (!ready)
    return std::unexpected(HotkeyError::install(Error("tap thread died")));
  // The outer level says whether the thread reported at all, the inner one whether the tap is in
  // place.
  if (!*ready)
    return std::unexpected(std::move(ready->error()));
  return HotkeyListener(std::move(events), std::move(shared_hotkey), std::move(*tap_thread));
}

}  // namespace vorla
