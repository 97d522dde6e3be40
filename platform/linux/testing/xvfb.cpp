/*
 * Starts Xvfb with its standard output on a pipe and reads the display number from there, so
 * start() returns a server only once one has been reported.
 */
#include "platform/linux/testing/xvfb.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "core/util/file_descriptor.h"

namespace vorla::testing {
namespace {

constexpr std::chrono::seconds STOP_GRACE{5};

}  // namespace

Result<XvfbServer> XvfbServer::start() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0)
    return fail("pipe failed", os_error(errno));
  UniqueFd display_out(ends[0]);
  UniqueFd display_in(ends[1]);
  // Xvfb writes the display number to its standard output once it accepts clients.
  auto server = ChildProcess::start({.program = "Xvfb",
                                     .arguments = {"-displayfd", "1", "-nolisten", "tcp", "-screen",
                                                   "0", "1024x768x24", "-noreset"},
                                     .streams = {.output = display_in.get()}});
  if (!server)
    return fail("could not start Xvfb", std::move(server.error()));
  // With our copy of the write end closed, the reads below meet end of file if the server exits
  // early, instead of blocking forever.
  display_in.close();

  std::string number;
  char c;
  while (read(display_out.get(), &c, 1) == 1 && c != '\n')
    number.push_back(c);
  if (number.empty()) {
    server->stop(STOP_GRACE);
    return fail("Xvfb ended without a display");
  }
  // A line of "99" becomes the display name ":99".
  return XvfbServer(std::move(*server), ":" + number);
}

void XvfbServer::stop() {
  server_.stop(STOP_GRACE);
}

}  // namespace vorla::testing
