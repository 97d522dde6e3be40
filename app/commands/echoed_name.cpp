#include "app/commands/echoed_name.h"

#include "core/util/unicode.h"

namespace vorla {
namespace {

// Longer than every command name, short enough that no reply or log line grows with a
// name the page made up.
constexpr std::size_t kMaxEchoedScalars = 40;
// A scalar value takes at most four bytes of UTF-8, and an ill-formed byte becomes one
// U+FFFD, so this many bytes always hold more scalars than are echoed.
constexpr std::size_t kHeadBytes = (kMaxEchoedScalars + 1) * 4;

}  // namespace

std::string echoed_command_name(std::string_view name) {
  // Mending only the head keeps a huge name cheap.
  std::string echoed = unicode::to_valid_utf8(name.substr(0, kHeadBytes));
  const std::size_t kept = unicode::first_scalars(echoed, kMaxEchoedScalars).size();
  if (kept == echoed.size())
    return echoed;
  echoed.resize(kept);
  return echoed + "…";
}

}  // namespace vorla
