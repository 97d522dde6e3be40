#pragma once

#include <string>

#include "core/util/error.h"

namespace vorla {

// A refused command as the window receives it: {"kind":…,"message":…}. The kind names the
// refusal the error carries, or is "failed"; the message is the refusal's text written for
// the user, or else the whole error with its causes.
std::string failure_to_json(const Error& error);

}  // namespace vorla
