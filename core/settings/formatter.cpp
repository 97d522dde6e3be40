/*
 * Maps Formatter values to ids and back through one table, so the two directions cannot disagree.
 * A value without a row would get an empty id.
 */
#include "core/settings/formatter.h"

#include "core/settings/enum_text.h"

namespace vorla {
namespace {

constexpr EnumText<Formatter> kFormatterIds[] = {
    {Formatter::Rules, "rules"},
    {Formatter::Local, "local"},
};

}  // namespace

std::string_view formatter_id(Formatter formatter) {
  return text_of<Formatter>(kFormatterIds, formatter);
}

std::optional<Formatter> parse_formatter(std::string_view id) {
  return value_of<Formatter>(kFormatterIds, id);
}

}  // namespace vorla
