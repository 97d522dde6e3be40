#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <string>

namespace vorla {

// The logger of `target`, as core/util/log.h gives it, for files that include X11
// headers: their macros (Always, None, ...) clash with that header.
std::shared_ptr<spdlog::logger> linux_logger(const std::string& target);

}  // namespace vorla
