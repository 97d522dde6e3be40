#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vorla {

// One enumeration value and its exact text in the settings file.
template <typename E>
struct EnumText {
  E value;
  std::string_view text;
};

template <typename E>
std::string_view text_of(std::span<const EnumText<E>> table, E value) {
  for (const auto& entry : table) {
    if (entry.value == value)
      return entry.text;
  }
  return {};
}

// Matches the text exactly, case included.
template <typename E>
std::optional<E> value_of(std::span<const EnumText<E>> table, std::string_view text) {
  for (const auto& entry : table) {
    if (entry.text == text)
      return entry.value;
  }
  return std::nullopt;
}

}  // namespace vorla
