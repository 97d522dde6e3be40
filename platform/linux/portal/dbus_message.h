#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/util/error.h"

namespace vorla {

// Reading D-Bus messages from their current position on, with sd-bus's failures as Errors.

// A string or an object path: some portal versions send as 's' what their interface
// declares 'o'.
Result<std::string> read_text(sd_bus_message* message);

// A variant that holds a string or an object path.
Result<std::string> read_text_variant(sd_bus_message* message);

// Walks a vardict (a{sv}): `entry` gets each key with the message at that key's variant,
// and either reads the variant and gives true, or gives false to have it skipped.
Result<void> read_vardict(sd_bus_message* message,
                          const std::function<Result<bool>(std::string_view key)>& entry);

}  // namespace vorla
