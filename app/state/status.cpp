/*
 * Turns a Status into text and sorts it into groups. The machine-readable kind comes from a table
 * indexed by the variant's position, the Norwegian label from a visitor. The group tests look only
 * at which alternative is held.
 */
#include "app/state/status.h"

#include <cmath>
#include <string_view>

namespace vorla {
namespace {

// The thing being fetched, named from its file.
std::string_view download_subject(std::string_view file) {
  // Tested first, so a .gguf file with "llama" in its name still counts as a language model.
  // "ggml-silero-v5.1.2.bin" matches neither test and falls through to the speech model.
  if (file.ends_with(".gguf"))
    return "språkmodell";
  if (file.find("llama") != std::string_view::npos)
    return "llama.cpp";
  return "talemodell";
}

// Whole percent, truncated toward zero; NaN and negative fractions give 0.
long long whole_percent(float progress) {
  const double percent = static_cast<double>(progress) * 100.0;
  // Negated so that NaN, for which every such comparison is false, also ends here.
  if (!(percent > 0.0))
    return 0;
  // Keeps infinity and huge values out of the cast below, which is undefined when the result does
  // not fit.
  if (percent >= 1e18)
    return static_cast<long long>(1e18);
  return static_cast<long long>(percent);
}

struct LabelOf {
  std::string operator()(const status::Downloading& s) const {
    return "Laster ned " + std::string(download_subject(s.file)) + ", " +
           std::to_string(whole_percent(s.progress)) + " %";
  }
  std::string operator()(const status::Loading&) const { return "Laster talemodell"; }
  std::string operator()(const status::Idle&) const { return "Klar"; }
  std::string operator()(const status::Paused&) const { return "Pause"; }
  std::string operator()(const status::Recording&) const { return "Lytter"; }
  std::string operator()(const status::Transcribing&) const { return "Transkriberer"; }
  std::string operator()(const status::Formatting&) const { return "Formaterer"; }
  std::string operator()(const status::Pasting&) const { return "Limer inn"; }
  std::string operator()(const status::Error& s) const { return s.message; }
};

// In the order of Status's alternatives, because status_kind indexes it by position. The assertion
// below checks only the count, not the order.
constexpr std::string_view kKinds[] = {"downloading", "loading",   "idle",
                                       "paused",      "recording", "transcribing",
                                       "formatting",  "pasting",   "error"};
static_assert(std::size(kKinds) == std::variant_size_v<Status>);

}  // namespace

std::string_view status_kind(const Status& status) {
  return kKinds[status.index()];
}

std::string status_label(const Status& status) {
  return std::visit(LabelOf{}, status);
}

bool is_idle_or_paused(const Status& status) {
  return std::holds_alternative<status::Idle>(status) ||
         std::holds_alternative<status::Paused>(status);
}

bool is_dictating(const Status& status) {
  return std::holds_alternative<status::Recording>(status) ||
         std::holds_alternative<status::Transcribing>(status) ||
         std::holds_alternative<status::Formatting>(status) ||
         std::holds_alternative<status::Pasting>(status);
}

}  // namespace vorla
