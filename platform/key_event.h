#pragma once

#include <cstdint>

namespace vorla {

// A keyboard event as the key tap sees it, in the macOS key model that every back end
// presents: virtual key codes and event-flag bits.
enum class KeyEventKind {
  KeyDown,
  KeyUp,
  FlagsChanged,
  // The system switched the tap off; it must be switched on again.
  TapDisabledByTimeout,
  TapDisabledByUserInput,
};

struct KeyEvent {
  KeyEventKind kind;
  std::uint16_t key_code = 0;
  // The modifier flags in force once the event has happened.
  std::uint64_t flags = 0;
  // The source's user data; SYNTHETIC_EVENT_MARKER on our own keystrokes.
  std::int64_t user_data = 0;
};

// What the tap does with an event: let the focused application have it, or take it.
enum class TapVerdict { Pass, Drop };

namespace key_code {
inline constexpr std::uint16_t kSpace = 49;
inline constexpr std::uint16_t kLeftCommand = 55;
inline constexpr std::uint16_t kRightCommand = 54;
inline constexpr std::uint16_t kLeftShift = 56;
inline constexpr std::uint16_t kRightShift = 60;
inline constexpr std::uint16_t kLeftOption = 58;
inline constexpr std::uint16_t kRightOption = 61;
inline constexpr std::uint16_t kLeftControl = 59;
inline constexpr std::uint16_t kRightControl = 62;
inline constexpr std::uint16_t kFunction = 63;
// Any key the hotkeys never look at.
inline constexpr std::uint16_t kOther = 0xFFFF;
}  // namespace key_code

namespace event_flag {
inline constexpr std::uint64_t kShift = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kAlternate = 0x80000;
inline constexpr std::uint64_t kCommand = 0x100000;
inline constexpr std::uint64_t kSecondaryFn = 0x800000;
}  // namespace event_flag

}  // namespace vorla
