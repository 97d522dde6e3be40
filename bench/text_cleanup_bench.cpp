// The whole rules cleanup of a dictation (rules_format, then the spoken commands), on a
// realistic Norwegian dictation of 2 000 characters, on 100 000 characters of the same, and
// on a text with one 10 000-character token. Beside it, the same rules_format written as
// the usual chain of ICU regular-expression replacements, checked to give the same text.
#include <benchmark/benchmark.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/text/rules_format.h"
#include "core/text/spoken_commands.h"
#include "core/util/unicode.h"

namespace {

// Mixes fillers (`eh,`, `hmm,`), spoken commands (`ny linje`, `skråstrek`) and letters of two
// bytes. The closing line break keeps the last word of one copy apart from the first word of the
// next.
constexpr std::string_view kDictation =
    "eh, jeg skulle bare gi en kort oppdatering om prosjektet før møtet i morgen. hmm, vi har "
    "fått på plass det meste av infrastrukturen, og testene går grønt på E seks-strekningen, "
    "altså den delen som gjelder veidata. ny linje neste punkt er budsjettet skråstrek "
    "ressursene: vi ligger litt over plan, eh, omtrent fem prosent, men det skyldes mest at vi "
    "har kjøpt inn nye lisenser. nytt avsnitt når det gjelder tidsplanen, så tror jeg vi "
    "rekker leveransen til uke tolv hvis ingen blir syke. Kari sier at side bindestrek "
    "effekten av omleggingen er mindre enn fryktet, og at brukerne er fornøyde med MP tre "
    "opptakene i appen. øh, til slutt: husk å sende inn timelister innen fredag, og si fra "
    "hvis dere trenger tilgang til Ærlig-systemet.\r\n";

// The dictation repeated and cut at `chars` characters.
std::string dictation_of(std::size_t chars) {
  std::string text;
  std::size_t count = 0;
  // Goes one character at a time, so the cut cannot fall inside a two-byte letter such as å. When
  // `pos` reaches the end of the dictation, the remainder below takes it back to 0.
  for (std::size_t pos = 0; count < chars; ++count) {
    const std::size_t start = pos % kDictation.size();
    std::size_t end = start;
    vorla::unicode::next_scalar(kDictation, end);
    text.append(kDictation.substr(start, end - start));
    pos = end;
  }
  return text;
}

// `piece` repeated to at least `chars` characters.
std::string repeated(std::string_view piece, std::size_t chars) {
  const std::size_t piece_chars = vorla::unicode::count_scalars(piece);
  std::string text;
  // Adds whole pieces, so the text can run past `chars`: a piece of 37 characters gives 2 703
  // copies, 100 011 characters, for 100 000. An empty `piece` would loop forever.
  for (std::size_t count = 0; count < chars; count += piece_chars)
    text.append(piece);
  return text;
}

// 12 002 characters in all: the token and its two spaces between two cuts of 1 000.
std::string with_long_token() {
  return dictation_of(1'000) + " " + std::string(10'000, 'x') + " " + dictation_of(1'000);
}

// Call it after the timed loop, when the iteration count is final. It counts characters and not
// bytes, so å weighs as much as a; kIsRate divides the total by the measured time.
void set_rate(benchmark::State& state, std::string_view text) {
  const auto chars = static_cast<double>(vorla::unicode::count_scalars(text));
  state.counters["chars/s"] = benchmark::Counter(chars * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

// The commands run on text already rid of fillers and extra white space, and what they write is
// not formatted again.
std::string cleanup(std::string_view text) {
  return vorla::text::apply_spoken_commands(vorla::text::rules_format(text), vorla::Language::No);
}

// rules_format as a chain of ICU regular expressions over UTF-16.
class IcuRegexRules {
 public:
  // The two lookarounds are double negatives, "no non-space beside this", so they also hold at the
  // start and the end of the text. A filler goes together with the punctuation attached to it, as
  // in `(Eh),`, but `e-post` stays because a letter follows the hyphen.
  IcuRegexRules()
      : filler_(compile(u"(?<![^\\p{White_Space}])[^\\p{Alphabetic}\\p{N}\\p{White_Space}]*"
                        u"(?:e|eh|em|hm|mm|ehm|æh|øh|hmm|mhm)"
                        u"[^\\p{Alphabetic}\\p{N}\\p{White_Space}]*(?![^\\p{White_Space}])",
                        UREGEX_CASE_INSENSITIVE)),
        white_space_(compile(u"\\p{White_Space}+", 0)),
        ends_(compile(u"^ | $", 0)),
        double_comma_(compile(u",,", 0)),
        spaced_comma_(compile(u", ,", 0)) {}

  // The order matters, as each step relies on the one before. `ja, eh , nei` loses its filler and
  // becomes `ja,  , nei`; folding the white space gives `ja, , nei`, and only then does the
  // spaced-comma pattern, which wants exactly one space, match and leave `ja, nei`.
  std::string format(std::string_view text) const {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    s = replace(*filler_, s, u"");
    s = replace(*white_space_, s, u" ");
    s = replace(*ends_, s, u"");
    // One pass that does not look again at its own output: `,,,` becomes `,,`.
    s = replace(*double_comma_, s, u",");
    s = replace(*spaced_comma_, s, u",");
    s = replace(*white_space_, s, u" ");
    s = replace(*ends_, s, u"");
    // A text of nothing but fillers ends up empty and gets no full stop.
    if (!s.isEmpty()) {
      // Steps by code point, so a surrogate pair stays whole. The first character is upper-cased
      // as a string because the result can be longer (ß gives SS), and with the root locale so
      // that the user's language does not change it.
      const int32_t first_end = s.moveIndex32(0, 1);
      icu::UnicodeString first(s, 0, first_end);
      s.replace(0, first_end, first.toUpper(icu::Locale::getRoot()));
      const UChar32 last = s.char32At(s.moveIndex32(s.length(), -1));
      if (vorla::unicode::is_alphanumeric(static_cast<char32_t>(last)))
        s.append(u'.');
    }
    std::string out;
    return s.toUTF8String(out);
  }

 private:
  static std::unique_ptr<icu::RegexPattern> compile(const char16_t* pattern, uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), flags, error, status));
    // Ends the program on a bad pattern, so format() can use the patterns without checking them.
    if (U_FAILURE(status)) {
      std::fprintf(stderr, "bad pattern: %s\n", u_errorName(status));
      std::abort();
    }
    return compiled;
  }

  // The matcher refers to `text` without copying it, so `text` must outlive it. The result is a
  // new string, which lets format() assign it back to the string it passed in.
  static icu::UnicodeString replace(const icu::RegexPattern& pattern,
                                    const icu::UnicodeString& text, const char16_t* with) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    return matcher->replaceAll(icu::UnicodeString(with), status);
  }

  std::unique_ptr<icu::RegexPattern> filler_, white_space_, ends_, double_comma_, spaced_comma_;
};

void BM_Cleanup(benchmark::State& state, std::string text) {
  for (auto _ : state)
    benchmark::DoNotOptimize(cleanup(text));
  set_rate(state, text);
}

void BM_RulesFormat(benchmark::State& state, std::string text) {
  for (auto _ : state)
    benchmark::DoNotOptimize(vorla::text::rules_format(text));
  set_rate(state, text);
}

void BM_IcuRegexRulesFormat(benchmark::State& state, std::string text) {
  // Compiled before the timed loop, so the rate covers the replacements alone.
  const IcuRegexRules rules;
  // Also untimed. A difference gives an error in place of a rate, so a rate shown here is for the
  // same work as BM_RulesFormat.
  if (rules.format(text) != vorla::text::rules_format(text)) {
    state.SkipWithError("the regular expressions do not give the same text");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(rules.format(text));
  set_rate(state, text);
}

// Works on the raw dictation, whereas BM_Cleanup gives the commands formatted text, so the parts
// need not add up to the whole.
void BM_SpokenCommands(benchmark::State& state, std::string text) {
  for (auto _ : state)
    benchmark::DoNotOptimize(vorla::text::apply_spoken_commands(text, vorla::Language::No));
  set_rate(state, text);
}

// The text argument is built inside the registered call, before its loop starts, so building it is
// not timed.
BENCHMARK_CAPTURE(BM_Cleanup, dictation_2k, dictation_of(2'000));
BENCHMARK_CAPTURE(BM_Cleanup, text_100k, dictation_of(100'000));
BENCHMARK_CAPTURE(BM_Cleanup, token_10k, with_long_token());
// Inputs that could trip a rule into quadratic work: comma runs that the filler step mends,
// and nothing but commands.
BENCHMARK_CAPTURE(BM_Cleanup, commas_100k, repeated(",, eh , ", 100'000));
BENCHMARK_CAPTURE(BM_Cleanup, commands_100k,
                  repeated("ny linje skråstrek E seks bindestrek ", 100'000));
BENCHMARK_CAPTURE(BM_RulesFormat, dictation_2k, dictation_of(2'000));
BENCHMARK_CAPTURE(BM_IcuRegexRulesFormat, dictation_2k, dictation_of(2'000));
BENCHMARK_CAPTURE(BM_RulesFormat, text_100k, dictation_of(100'000));
BENCHMARK_CAPTURE(BM_IcuRegexRulesFormat, text_100k, dictation_of(100'000));
BENCHMARK_CAPTURE(BM_SpokenCommands, dictation_2k, dictation_of(2'000));
BENCHMARK_CAPTURE(BM_SpokenCommands, text_100k, dictation_of(100'000));

}  // namespace
