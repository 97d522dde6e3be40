/*
 * Reads strings and vardicts out of sd-bus messages, turning negative results into Errors. Each
 * function moves the message's read position past what it read, so calls must follow the order of
 * the message's contents. After a failure the position may be left inside a container, and reading
 * should not go on from there.
 */
#include "platform/linux/portal/dbus_message.h"

#include "platform/linux/portal/dbus_connection.h"

namespace vorla {
namespace {

Result<std::string> read_string_of_type(sd_bus_message* message, char type) {
  const char* text = nullptr;
  VORLA_TRY(check_bus(sd_bus_message_read_basic(message, type, &text), "could not read a string"));
  // Copied, because sd-bus returns a pointer into the message's own memory.
  return std::string(text);
}

}  // namespace

Result<std::string> read_text(sd_bus_message* message) {
  char type = 0;
  VORLA_TRY(
      check_bus(sd_bus_message_peek_type(message, &type, nullptr), "the message ended early"));
  // At the end of the contents, peeking gives type 0 without failing, which is turned down here
  // too.
  if (type != SD_BUS_TYPE_STRING && type != SD_BUS_TYPE_OBJECT_PATH)
    return fail(std::string("expected a string or an object path, not '") + type + "'");
  return read_string_of_type(message, type);
}

Result<std::string> read_text_variant(sd_bus_message* message) {
  char type = 0;
  const char* contents = nullptr;
  VORLA_TRY(
      check_bus(sd_bus_message_peek_type(message, &type, &contents), "the message ended early"));
  const std::string_view held = contents != nullptr ? contents : "";
  // The signature held must be exactly one string or path: "s" and "o" pass, "as" or "ss" does
  // not. Its single character then serves as the type to read.
  if (type != SD_BUS_TYPE_VARIANT || (held != "s" && held != "o"))
    return fail("expected a variant holding a string, not '" + std::string(held) + "'");
  VORLA_TRY(check_bus(sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, contents),
                      "could not enter a variant"));
  auto text = VORLA_TRY(read_string_of_type(message, held[0]));
  VORLA_TRY(check_bus(sd_bus_message_exit_container(message), "could not leave a variant"));
  return text;
}

Result<void> read_vardict(sd_bus_message* message,
                          const std::function<Result<bool>(std::string_view key)>& entry) {
  VORLA_TRY(check_bus(sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sv}"),
                      "expected a vardict"));
  for (;;) {
    const int entered = sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sv");
    VORLA_TRY(check_bus(entered, "could not read a vardict entry"));
    // Zero marks the end of the array, so an empty vardict gives success without a call of
    // `entry`.
    if (entered == 0)
      break;
    const char* key = nullptr;
    VORLA_TRY(check_bus(sd_bus_message_read_basic(message, SD_BUS_TYPE_STRING, &key),
                        "could not read a vardict key"));
    // `entry` must consume the whole variant when it gives true and leave it untouched when it
    // gives false. Otherwise the position is wrong, and leaving the entry below fails on what is
    // still unread.
    if (!VORLA_TRY(entry(key)))
      VORLA_TRY(check_bus(sd_bus_message_skip(message, "v"), "could not skip a vardict value"));
    VORLA_TRY(check_bus(sd_bus_message_exit_container(message), "could not leave a vardict entry"));
  }
  return check_bus(sd_bus_message_exit_container(message), "could not leave a vardict");
}

}  // namespace vorla
