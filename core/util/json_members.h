#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/error.h"
#include "core/util/json_fields.h"

// A record type's JSON keys listed once, in order, each with how its value is written from
// the record and read back into it. The one table then both writes and reads the record:
//
//   {"hotkey", text_field(&Settings::hotkey, hotkey_id, parse_hotkey)},
//   {"vocabulary", field(&Settings::vocabulary)},
namespace vorla::json_fields {

// How one member of a record of type T goes to JSON and back. `read` returns false to
// refuse a value.
template <typename T>
struct Field {
  std::function<Json(const T&)> write;
  std::function<bool(const Json&, T&)> read;
};

// Whether reading fails when the key is missing; a missing optional key keeps the
// member's default.
enum class Presence { Optional, Required };

template <typename T>
struct Member {
  std::string_view key;
  Field<T> field;
  Presence presence = Presence::Optional;
};

// The keys of T in the order they are written.
template <typename T>
using Members = std::vector<Member<T>>;

// A member of a type that `read` takes, written as itself (an empty optional as null).
template <typename T, typename V>
Field<T> field(V T::*member) {
  return {
      [member](const T& record) { return write(record.*member); },
      [member](const Json& json, T& record) { return read(json, record.*member); },
  };
}

// A member kept as the text that `format` gives and read back with `parse`: enumeration
// ids, UUIDs, dates.
template <typename T, typename V, typename Format>
Field<T> text_field(V T::*member, Format format, std::optional<V> (*parse)(std::string_view)) {
  return {
      [member, format](const T& record) { return Json(format(record.*member)); },
      [member, parse](const Json& json, T& record) { return read(json, parse, record.*member); },
  };
}

// A member with a writer and a reader of its own.
template <typename T, typename V>
Field<T> field(V T::*member, Json (*write_value)(const V&), bool (*read_value)(const Json&, V&)) {
  return {
      [member, write_value](const T& record) { return write_value(record.*member); },
      [member, read_value](const Json& json, T& record) {
        return read_value(json, record.*member);
      },
  };
}

// The JSON object with every key of `members`, in their order.
template <typename T>
Json write_record(const T& record, const Members<T>& members) {
  Json json = Json::object();
  for (const Member<T>& member : members)
    json[std::string(member.key)] = member.field.write(record);
  return json;
}

// Reads the object `json` into a default T. Unknown keys are skipped. Fails as
// read_members does, naming `what`, or when a required key is missing.
template <typename T>
Result<T> read_record(const Json& json, std::string_view what, const Members<T>& members) {
  T record;
  auto read_member = [&members, &record](std::string_view key, const Json& value) {
    const auto known = std::ranges::find(members, key, &Member<T>::key);
    return known == members.end() || known->field.read(value, record);
  };
  VORLA_TRY(read_members(json, what, read_member));
  for (const Member<T>& member : members) {
    if (member.presence == Presence::Required && !json.contains(member.key))
      return fail(std::string(what) + " has no \"" + std::string(member.key) + "\"");
  }
  return record;
}

}  // namespace vorla::json_fields
