/*
 * Drives an sd-bus connection from a single thread. Opening, method calls and outside users share
 * one cycle: dispatch runs the callbacks of what has arrived, a condition is tested, and wait
 * blocks in poll until the bus, the wakeup or a time limit ends it. A call is sent asynchronously
 * and then waits through that same cycle, so unrelated signal handlers can run before it returns.
 * Failures of sd-bus, negative errno values, become Errors on the way out.
 */
#include "platform/linux/portal/dbus_connection.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace vorla {
namespace {

std::uint64_t to_usec(std::chrono::milliseconds duration) {
  // A negative duration becomes 0 first; cast to unsigned as it is, it would turn into a huge
  // time-out.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(duration.count(), 0)) * 1000;
}

// sd-bus states its time-outs on the monotonic clock, in microseconds.
std::uint64_t monotonic_usec() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

// Rounded up, so that a wait never ends just short of its time and spins.
std::int64_t usec_to_poll_ms(std::uint64_t usec) {
  // 1500 µs gives 2 ms, 1 µs gives 1 ms and 0 stays 0. The cap keeps the result within the int
  // that poll takes.
  return static_cast<std::int64_t>(std::min<std::uint64_t>((usec + 999) / 1000, INT_MAX));
}

}  // namespace

Error bus_error(const sd_bus_error& error) {
  std::string text = error.name != nullptr ? error.name : "unknown D-Bus error";
  // An error without a message is shown by its name alone, with no trailing colon.
  if (error.message != nullptr && *error.message != '\0')
    text += std::string(": ") + error.message;
  return Error(std::move(text));
}

// Zero and positive results both pass as success. Callers to whom 0 means something of its own,
// such as the end of an array, must keep the number and test it themselves.
Result<void> check_bus(int result, const char* what) {
  if (result < 0)
    return fail(what, os_error(-result));
  return {};
}

Result<DbusConnection> DbusConnection::open(const std::string& address, std::stop_token stop,
                                            std::chrono::milliseconds timeout) {
  auto wakeup = VORLA_TRY(Wakeup::create());
  sd_bus* raw = nullptr;
  int result = 0;
  if (address.empty()) {
    result = sd_bus_open_user(&raw);
  } else if ((result = sd_bus_new(&raw)) >= 0) {
    // With an address of our own, sd-bus has to be told that a bus daemon is at the other end.
    // Only then does it send the greeting that yields a unique name.
    if ((result = sd_bus_set_address(raw, address.c_str())) >= 0 &&
        (result = sd_bus_set_bus_client(raw, 1)) >= 0)
      result = sd_bus_start(raw);
  }
  // Takes ownership before the result is checked, so that a bus made by sd_bus_new is released
  // when a later step fails.
  std::unique_ptr<sd_bus, BusClose> bus(raw);
  if (result < 0)
    return fail("could not connect to the bus", os_error(-result));

  DbusConnection connection(std::move(bus), std::move(wakeup), std::move(stop));
  // The bus greets a client asynchronously; its unique name comes with the greeting.
  auto ready = connection.dispatch_until([&] { return sd_bus_is_ready(connection.get()) > 0; },
                                         std::chrono::steady_clock::now() + timeout);
  if (!ready)
    return fail("the bus did not accept the connection", std::move(ready.error()));
  const char* name = nullptr;
  if ((result = sd_bus_get_unique_name(connection.get(), &name)) < 0)
    return fail("the bus gave no name", os_error(-result));
  connection.unique_name_ = name;
  return connection;
}

Result<void> DbusConnection::dispatch() {
  for (;;) {
    // A positive result means that some work was done and more may be queued, 0 that nothing is
    // left to do.
    const int result = sd_bus_process(bus_.get(), nullptr);
    if (result < 0)
      return fail("the bus connection was lost", os_error(-result));
    if (result == 0)
      break;
  }
  if (lost())
    return fail("the bus connection was lost");
  return {};
}

void DbusConnection::wait(Deadline deadline) {
  // Runs on the thread that requests the stop and makes the wakeup readable, which ends the poll
  // below. The raw pointer holds because the callback is gone before this method returns.
  const std::stop_callback wake_on_stop(stop_, [wakeup = wakeup_.get()] { wakeup->wake(); });
  if (stop_.stop_requested())
    return;
  const int fd = sd_bus_get_fd(bus_.get());
  const int events = sd_bus_get_events(bus_.get());
  if (fd < 0 || events < 0)
    return;  // the connection is gone; the next dispatch says so

  // To poll, -1 means no time limit; it stays so if neither sd-bus nor the caller sets one.
  std::int64_t timeout_ms = -1;
  std::uint64_t bus_timeout = UINT64_MAX;
  if (sd_bus_get_timeout(bus_.get(), &bus_timeout) > 0 && bus_timeout != UINT64_MAX) {
    const std::uint64_t now = monotonic_usec();
    // sd-bus gives a point in time, not a duration. One already past must give 0, since the
    // unsigned subtraction would wrap.
    timeout_ms = bus_timeout <= now ? 0 : usec_to_poll_ms(bus_timeout - now);
  }
  if (deadline != Deadline::max()) {
    // Rounded up as well: 0.4 ms left gives 1, where 0 would make the caller's loop spin until the
    // deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const std::int64_t deadline_ms = std::clamp<std::int64_t>(left.count(), 0, INT_MAX);
    // The nearer limit wins: 250 ms from sd-bus and 100 ms to the deadline give 100. The -1 needs
    // its own case, as min would choose it and wait forever.
    timeout_ms = timeout_ms < 0 ? deadline_ms : std::min(timeout_ms, deadline_ms);
  }

  pollfd ready[] = {{fd, static_cast<short>(events), 0}, {wakeup_->fd(), POLLIN, 0}};
  // The result goes unchecked because an early return, on a signal for instance, costs the calling
  // loop just one more round.
  poll(ready, 2, static_cast<int>(timeout_ms));
  // A wakeup left readable would make every later poll return at once.
  if ((ready[1].revents & POLLIN) != 0)
    wakeup_->clear();
}

Result<void> DbusConnection::dispatch_until(const std::function<bool()>& done, Deadline deadline) {
  for (;;) {
    VORLA_TRY(dispatch());
    // Tested right after dispatching and ahead of the stop and the deadline, so that a reply which
    // has already arrived counts even if time has run out.
    if (done())
      return {};
    if (stop_.stop_requested())
      return fail("asked to stop");
    if (std::chrono::steady_clock::now() >= deadline)
      return fail("timed out");
    wait(deadline);
  }
}

Result<BusMessage> DbusConnection::method_call(const char* destination, const char* path,
                                               const char* interface, const char* member) const {
  sd_bus_message* raw = nullptr;
  const int result =
      sd_bus_message_new_method_call(bus_.get(), &raw, destination, path, interface, member);
  if (result < 0)
    return fail(std::string("could not make a call of ") + member, os_error(-result));
  return BusMessage(raw);
}

// Must not be called from a message callback: it dispatches, and sd_bus_process refuses to be
// entered again from within itself.
Result<BusMessage> DbusConnection::call(sd_bus_message* call, std::chrono::milliseconds timeout) {
  BusMessage reply;
  sd_bus_slot* raw_slot = nullptr;
  const int result = sd_bus_call_async(
      bus_.get(), &raw_slot, call,
      [](sd_bus_message* message, void* userdata, sd_bus_error*) {
        // sd-bus lends the message for the length of the callback; the extra reference keeps it
        // for the caller.
        static_cast<BusMessage*>(userdata)->reset(sd_bus_message_ref(message));
        return 1;
      },
      &reply, to_usec(timeout));
  if (result < 0)
    return fail("could not send the call", os_error(-result));
  // Declared after the reply, so that the pending call is forgotten before the reply goes.
  const BusSlot slot(raw_slot);
  // sd-bus answers a call that outlives its time-out with an error reply of its own.
  VORLA_TRY(dispatch_until([&] { return reply != nullptr; }));
  // Error replies arrive through the same callback, so a finished wait does not yet mean that the
  // call succeeded.
  if (const sd_bus_error* error = sd_bus_message_get_error(reply.get()))
    return std::unexpected(bus_error(*error));
  return reply;
}

Result<void> DbusConnection::send_without_reply(sd_bus_message* call) {
  // Marks the message so that the receiver need not answer; nothing here would pick up a reply.
  int result = sd_bus_message_set_expect_reply(call, 0);
  if (result >= 0)
    result = sd_bus_send(bus_.get(), call, nullptr);
  if (result < 0)
    return fail("could not send the call", os_error(-result));
  return {};
}

}  // namespace vorla
