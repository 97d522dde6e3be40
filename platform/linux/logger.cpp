/*
 * Hands the target straight to logger() in a file that includes no X11 headers.
 */
#include "platform/linux/logger.h"

#include "core/util/log.h"

namespace vorla {

std::shared_ptr<spdlog::logger> linux_logger(const std::string& target) {
  return logger(target);
}

}  // namespace vorla
