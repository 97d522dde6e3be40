/*
 * Replaces the running process through execv, so the lines after that call run only when it fails.
 */
#include "app/shell/start_again.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/util/close_on_exec.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger lib_log{"vorla_lib"};

}  // namespace

int start_again(const std::filesystem::path& executable, std::span<char*> argv) {
  lib_log->info("starting {} again", executable.string());
  // execv runs no destructors or exit handlers, so log lines still buffered would be lost.
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& each) { each->flush(); });

  // execv finds the end of the array by a null pointer, which the span need not hold.
  std::vector<char*> arguments(argv.begin(), argv.end());
  arguments.push_back(nullptr);
  close_inherited_descriptors_on_exec();
  ::execv(executable.c_str(), arguments.data());
  lib_log->error("could not start {} again: {}", executable.string(), std::strerror(errno));
  return 1;
}

}  // namespace vorla
