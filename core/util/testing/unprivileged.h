#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace vorla::testing {

// Runs `body` in a child process that obeys file permissions (as root it becomes the user
// "nobody" first, since root writes anywhere) and returns what it returned: empty for
// success, otherwise what went wrong. Lets a test see how code behaves in a folder it
// cannot write, whoever runs the tests.
inline std::string run_unprivileged(const std::function<std::string()>& body) {
  int report[2];
  if (::pipe(report) != 0)
    return "cannot create a pipe";
  const pid_t child = ::fork();
  if (child < 0)
    return "cannot fork";
  if (child == 0) {
    ::close(report[0]);
    constexpr uid_t kNobody = 65534;
    std::string outcome;
    if (::geteuid() == 0 && (::setresgid(kNobody, kNobody, kNobody) != 0 ||
                             ::setresuid(kNobody, kNobody, kNobody) != 0)) {
      outcome = "cannot become nobody";
    } else {
      outcome = body();
    }
    ssize_t ignored = ::write(report[1], outcome.data(), outcome.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(report[1]);
  std::string outcome;
  char buffer[512];
  ssize_t count;
  while ((count = ::read(report[0], buffer, sizeof buffer)) > 0)
    outcome.append(buffer, static_cast<std::size_t>(count));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status))
    return "the unprivileged child crashed";
  return outcome;
}

}  // namespace vorla::testing
