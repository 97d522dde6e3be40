#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "core/util/error.h"
#include "platform/linux/wakeup.h"

namespace vorla {

struct BusMessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
// A reference to a message; a message read from keeps its read position.
using BusMessage = std::unique_ptr<sd_bus_message, BusMessageUnref>;

struct BusSlotUnref {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
// A match or a pending call; dropping it removes the match or forgets the call, so that
// its callback never runs again.
using BusSlot = std::unique_ptr<sd_bus_slot, BusSlotUnref>;

// The D-Bus error a call failed with: "name: message".
Error bus_error(const sd_bus_error& error);

// The result of an sd-bus function, a negative errno on failure, as a failure of `what`.
Result<void> check_bus(int result, const char* what);

// A client connection to a message bus. sd-bus is not thread-safe: one thread opens the
// connection, waits on it and runs its callbacks. Every wait ends early once a stop is
// requested on the token the connection was opened with, or another thread wakes it.
class DbusConnection {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // `address` empty: the session bus of the environment (DBUS_SESSION_BUS_ADDRESS).
  // Waits up to `timeout` for the bus to accept the connection.
  static Result<DbusConnection> open(const std::string& address, std::stop_token stop,
                                     std::chrono::milliseconds timeout);

  sd_bus* get() const { return bus_.get(); }
  // The name the bus gave this connection, such as ":1.42".
  const std::string& unique_name() const { return unique_name_; }
  // Another thread's way to make the connection's thread look again at what changed.
  const std::shared_ptr<Wakeup>& wakeup() const { return wakeup_; }
  bool stop_requested() const { return stop_.stop_requested(); }
  // Whether the bus has gone away.
  bool lost() const { return sd_bus_is_open(bus_.get()) <= 0; }

  // Runs the callbacks of every message that has arrived. Fails once the bus has gone.
  Result<void> dispatch();
  // Blocks until a message may have arrived, the wakeup fires, `deadline` passes or a stop
  // is requested.
  void wait(Deadline deadline = Deadline::max());
  // Dispatches and waits until `done()` holds. Fails when the bus goes, `deadline` passes
  // or a stop is requested first.
  Result<void> dispatch_until(const std::function<bool()>& done,
                              Deadline deadline = Deadline::max());

  Result<BusMessage> method_call(const char* destination, const char* path, const char* interface,
                                 const char* member) const;
  // Sends `call` and waits up to `timeout` for its reply, dispatching meanwhile. Fails
  // with the error the reply carries, if it carries one.
  Result<BusMessage> call(sd_bus_message* call, std::chrono::milliseconds timeout);
  // Queues `call` without wanting a reply; flush() writes out what is queued.
  Result<void> send_without_reply(sd_bus_message* call);
  void flush() { sd_bus_flush(bus_.get()); }

 private:
  struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
  };

  DbusConnection(std::unique_ptr<sd_bus, BusClose> bus, std::shared_ptr<Wakeup> wakeup,
                 std::stop_token stop)
      : bus_(std::move(bus)), wakeup_(std::move(wakeup)), stop_(std::move(stop)) {}

  std::unique_ptr<sd_bus, BusClose> bus_;
  std::shared_ptr<Wakeup> wakeup_;
  std::stop_token stop_;
  std::string unique_name_;
};

}  // namespace vorla
