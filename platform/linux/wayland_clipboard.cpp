/*
 * Reads, writes and pastes by running short command-line programs under a time limit and judging
 * how each run ended. find() looks up the three program paths first, and the methods then go
 * through run(). Reading takes up to two runs of wl-paste: one lists the types on offer, the next
 * fetches the text in the type chosen from that list.
 */
#include "platform/linux/wayland_clipboard.h"

#include <array>
#include <ranges>
#include <string_view>
#include <vector>

#include "core/util/executable_search.h"
#include "core/util/run_program.h"

namespace vorla {
namespace {

// Plain-text types, richest first, as Wayland and X programs offer them.
constexpr std::array<std::string_view, 5> kTextTypes = {"text/plain;charset=utf-8", "text/plain",
                                                        "UTF8_STRING", "STRING", "TEXT"};

// wl-paste's words for a clipboard that holds nothing at all.
constexpr std::string_view kNothingCopied[] = {"No selection", "Nothing is copied"};

Result<std::filesystem::path> program_on_path(std::string_view name) {
  if (auto found = find_on_path(name))
    return std::move(*found);
  return fail(std::string(name) + " is not installed");
}

Result<ProgramRun> run(const std::filesystem::path& program, std::vector<std::string> arguments,
                       std::string_view input = {}) {
  return run_program({.program = program, .arguments = std::move(arguments)},
                     {.input = input, .time_limit = WaylandClipboard::kProgramTimeLimit});
}

// Folds two kinds of failure into one error under the heading `what`: no run to judge at all, or a
// run that ended without success.
Result<void> succeeded(Result<ProgramRun> run, std::string_view what) {
  if (!run)
    return fail(std::string(what), std::move(run.error()));
  if (!run->succeeded())
    return fail(std::string(what) + ": " + run->describe());
  return {};
}

// wl-paste also exits with a failure when the clipboard is empty, so its error text is what tells
// that case from a real failure.
bool nothing_copied(const ProgramRun& run) {
  for (const std::string_view words : kNothingCopied) {
    if (run.errors.find(words) != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace

Result<std::unique_ptr<WaylandClipboard>> WaylandClipboard::find(KeystrokeFallback fallback) {
  return std::make_unique<WaylandClipboard>(
      Programs{
          .copy = VORLA_TRY(program_on_path("wl-copy")),
          .paste = VORLA_TRY(program_on_path("wl-paste")),
          .type = VORLA_TRY(program_on_path("wtype")),
      },
      std::move(fallback));
}

Result<std::optional<std::string>> WaylandClipboard::read_text() {
  auto listed = run(programs_.paste, {"--list-types"});
  if (!listed)
    return fail("could not list the clipboard's types", std::move(listed.error()));
  if (!listed->succeeded()) {
    if (nothing_copied(*listed))
      return std::nullopt;
    return fail("could not list the clipboard's types: " + listed->describe());
  }
  // Compares whole lines, so "text/plain" does not match a listed "text/plain;charset=utf-8".
  const auto offered = [&](std::string_view type) {
    for (const auto line : std::views::split(std::string_view(listed->output), '\n')) {
      if (std::string_view(line.begin(), line.end()) == type)
        return true;
    }
    return false;
  };
  // The order of kTextTypes decides, not that of the list: if STRING is listed before UTF8_STRING,
  // UTF8_STRING is still the one read.
  for (const std::string_view type : kTextTypes) {
    if (!offered(type))
      continue;
    // --no-newline keeps wl-paste from adding a line break that the clipboard does not hold.
    auto text = run(programs_.paste, {"--no-newline", "--type", std::string(type)});
    if (!text)
      return fail("could not read the clipboard", std::move(text.error()));
    if (!text->succeeded())
      return fail("could not read the clipboard: " + text->describe());
    return std::move(text->output);
  }
  return std::nullopt;
}

Result<void> WaylandClipboard::write_text(std::string text) {
  return succeeded(run(programs_.copy, {"--type", std::string(kTextTypes[0])}, text),
                   "could not put the text on the clipboard");
}

Result<void> WaylandClipboard::send_paste_keystroke() {
  auto typed = run(programs_.type, {"-M", "ctrl", "v", "-m", "ctrl"});
  // Without a fallback, wtype's result is the answer either way; with one, only a failure goes on
  // to the lines below.
  if (!fallback_ || (typed && typed->succeeded()))
    return succeeded(std::move(typed), "could not type Ctrl+V");
  // Both failures are named: wtype's says why the fallback was needed.
  const std::string wtype_failure = typed ? typed->describe() : typed.error().display();
  if (auto fallback = fallback_(); !fallback)
    return fail("could not type Ctrl+V with wtype (" + wtype_failure + ") nor otherwise",
                std::move(fallback.error()));
  return {};
}

}  // namespace vorla
