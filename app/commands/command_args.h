#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// The named arguments of one window command, a JSON object, with the errors the window
// shows when one is missing or of the wrong shape.
class CommandArgs {
 public:
  // Reads the call's argument text; anything but a JSON object is refused.
  static Result<CommandArgs> parse(std::string_view command, std::string_view json);

  // The argument `key`, read by `read`. A missing key and a value `read` refuses are
  // errors that name the argument and the command.
  template <typename T>
  Result<T> get(std::string_view key,
                const std::function<Result<T>(const nlohmann::ordered_json&)>& read) const {
    const auto found = args_.find(key);
    if (found == args_.end())
      return fail(missing_message(key));
    auto value = read(*found);
    if (!value)
      return fail(invalid_message(key), value.error());
    return value;
  }

 private:
  CommandArgs(std::string_view command, nlohmann::ordered_json args)
      : command_(command), args_(std::move(args)) {}

  std::string missing_message(std::string_view key) const;
  std::string invalid_message(std::string_view key) const;

  std::string command_;
  nlohmann::ordered_json args_;
};

// A JSON boolean.
Result<bool> read_bool(const nlohmann::ordered_json& value);

}  // namespace vorla
