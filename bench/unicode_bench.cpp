// Our UTF-8 helpers against the usual ICU route through UTF-16 strings, on a dictation-
// sized Norwegian text.
#include <benchmark/benchmark.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <string>

#include "core/util/unicode.h"

namespace {

// Each copy of the sentence is 82 bytes, so the loop stops after 50 copies, at 4 100 bytes. The
// no-break space is white space in Unicode but not in ASCII, so a splitter has to decode it.
std::string sample_text() {
  std::string text;
  while (text.size() < 4096) {
    text += "Jeg skal på møte med Ærlige Åse klokka ni, og etterpå\u00A0skriver vi rapporten.\n";
  }
  return text;
}

void BM_VorlaToLower(benchmark::State& state) {
  const std::string text = sample_text();
  for (auto _ : state)
    benchmark::DoNotOptimize(vorla::unicode::to_lower(text));
  // Both routes count the UTF-8 input bytes, which keeps their rates comparable although ICU works
  // on UTF-16.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_VorlaToLower);

void BM_IcuUnicodeStringToLower(benchmark::State& state) {
  const std::string text = sample_text();
  for (auto _ : state) {
    // Fresh in each iteration, because toUTF8String appends to its target.
    std::string lowered;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
    benchmark::DoNotOptimize(lowered);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IcuUnicodeStringToLower);

void BM_VorlaSplitWhiteSpace(benchmark::State& state) {
  const std::string text = sample_text();
  for (auto _ : state)
    benchmark::DoNotOptimize(vorla::unicode::split_white_space(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_VorlaSplitWhiteSpace);

void BM_IcuUtf16SplitWhiteSpace(benchmark::State& state) {
  const std::string text = sample_text();
  for (auto _ : state) {
    // The conversion to UTF-16 is timed as part of this route.
    const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(text);
    std::vector<icu::UnicodeString> pieces;
    // Start of the open piece, or -1 between pieces. In `på m` the space at 2 closes the piece
    // from 0, and `m` opens one at 3.
    int32_t start = -1;
    for (int32_t i = 0; i < wide.length(); i = wide.moveIndex32(i, 1)) {
      const bool space = u_isUWhiteSpace(wide.char32At(i));
      if (space && start >= 0) {
        pieces.emplace_back(wide, start, i - start);
        start = -1;
      } else if (!space && start < 0) {
        start = i;
      }
    }
    // Closes a piece that runs to the end of the text; the sample ends in a line break, so it
    // leaves none open.
    if (start >= 0)
      pieces.emplace_back(wide, start);
    benchmark::DoNotOptimize(pieces);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IcuUtf16SplitWhiteSpace);

}  // namespace
