#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// The answer to one window command: the reply as compact JSON text, or the error whose
// text the window shows. May be called from any thread, exactly once.
using CommandReply = std::move_only_function<void(Result<std::string>)>;

// Runs the window command `name` with its arguments (a JSON object as text) and answers
// through `reply`, at once or later from another thread.
using CommandHandler =
    std::function<void(std::string_view name, std::string_view args_json, CommandReply reply)>;

}  // namespace vorla
