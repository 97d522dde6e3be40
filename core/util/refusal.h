#pragma once

#include <cstddef>
#include <expected>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "core/util/error.h"

namespace vorla {

// The failures the window must tell apart, whatever their words say.
enum class RefusalKind {
  NotReady,
  Busy,
  UpdateRunning,
  NoUpdate,
  UpdatesNotRegistered,
  UpdateMisconfigured,
  UpdateUnreachable,
  VocabularyTooLong,
};

// The kinds' names as the window reads them, in declaration order. The page holds the same
// list (ui/src/bridge_contract.json), and a test holds the two together.
inline constexpr std::string_view REFUSAL_KIND_IDS[] = {
    "not_ready",
    "busy",
    "update_running",
    "no_update",
    "updates_not_registered",
    "update_misconfigured",
    "update_unreachable",
    "vocabulary_too_long",
};

static_assert(std::size(REFUSAL_KIND_IDS) ==
                  static_cast<std::size_t>(RefusalKind::VocabularyTooLong) + 1,
              "one name for every kind");

// The name of a failure without a kind of its own.
inline constexpr std::string_view UNSORTED_FAILURE_ID = "failed";

constexpr std::string_view refusal_kind_id(RefusalKind kind) {
  return REFUSAL_KIND_IDS[static_cast<std::size_t>(kind)];
}

// A refusal: its kind, and a text written for the user.
struct Refusal {
  RefusalKind kind;
  std::string text;

  std::string display() const { return text; }
};

// The name of the kind of the refusal `error` carries, or UNSORTED_FAILURE_ID.
inline std::string_view failure_kind_id(const Error& error) {
  const auto* refusal = error.typed_cause<Refusal>();
  return refusal ? refusal_kind_id(refusal->kind) : UNSORTED_FAILURE_ID;
}

// Shorthand for returning a refusal from a function that returns Result<T>.
inline std::unexpected<Error> refuse(RefusalKind kind, std::string text) {
  return std::unexpected(Error::carrying(Refusal{kind, std::move(text)}));
}

}  // namespace vorla
