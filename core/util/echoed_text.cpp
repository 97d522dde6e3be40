#include "core/util/echoed_text.h"

#include <spdlog/fmt/fmt.h>

#include "core/util/unicode.h"

namespace vorla {
namespace {

// Longer than every command name and version number, short enough that no reply or log
// line grows with a text someone made up.
constexpr std::size_t kMaxEchoedScalars = 40;
// A scalar value takes at most four bytes of UTF-8, and an ill-formed byte becomes one
// U+FFFD, so this many bytes always hold more scalars than are echoed.
constexpr std::size_t kHeadBytes = (kMaxEchoedScalars + 1) * 4;

// C0 and C1 controls, DEL, and the two separators that some readers take as line ends.
bool needs_escape(char32_t scalar) {
  return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || scalar == U'\u2028' ||
         scalar == U'\u2029';
}

}  // namespace

std::string echoed_text(std::string_view text) {
  // Mending only the head keeps a huge text cheap.
  const std::string head =
      unicode::shortened(unicode::to_valid_utf8(text.substr(0, kHeadBytes)), kMaxEchoedScalars);
  std::string echoed;
  for (std::size_t pos = 0; pos < head.size();) {
    const std::size_t start = pos;
    const char32_t scalar = unicode::next_scalar(head, pos);
    if (needs_escape(scalar))
      echoed += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(scalar));
    else
      echoed.append(head, start, pos - start);
  }
  return echoed;
}

}  // namespace vorla
