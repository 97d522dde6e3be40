// A process that owns one child, for the tests of ChildProcess.
// usage: child_owner PID_FILE PROGRAM [ARGUMENT...]
// Starts PROGRAM with its arguments from a thread that ends at once, writes the child's
// process id and that thread's id to PID_FILE, and then waits, at most a minute, for
// someone to end it.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/util/child_process.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: child_owner PID_FILE PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const vorla::ChildCommand command{.program = argv[2],
                                    .arguments = std::vector<std::string>(argv + 3, argv + argc)};
  std::optional<vorla::ChildProcess> child;
  pid_t starter = -1;
  std::thread([&] {
    starter = gettid();
    auto started = vorla::ChildProcess::start(command);
    if (started)
      child.emplace(std::move(*started));
    else
      std::fprintf(stderr, "child_owner: %s\n", started.error().display().c_str());
  }).join();
  if (!child)
    return 1;
  {
    std::ofstream pid_file(std::string(argv[1]) + ".part");
    pid_file << child->id() << " " << starter << "\n";
  }
  std::rename((std::string(argv[1]) + ".part").c_str(), argv[1]);
  sleep(60);
  return 0;
}
