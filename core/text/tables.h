#pragma once

#include <array>
#include <string_view>

// The fixed word lists of the built-in text rules.
namespace vorla::text {

// Spoken fillers, compared with the lower-cased core of a token.
inline constexpr std::array<std::string_view, 10> FILLER_WORDS = {
    "e", "eh", "em", "hm", "mm", "ehm", "æh", "øh", "hmm", "mhm",
};

// Subtitle credits that the recogniser invents over silence, searched for in the
// lower-cased segment.
inline constexpr std::array<std::string_view, 9> HALLUCINATION_PHRASES = {
    "teksting av", "tekstet av",           "teksting:", "tekst:",      "undertekst",
    "orvid trask", "takk for at du så på", "ai-media",  "norsk tekst",
};

struct NumberWord {
  std::string_view word;
  std::string_view digits;
};

// "en" and "ett" (1) are left out on purpose: they are far more often articles.
inline constexpr std::array<NumberWord, 13> NUMBER_WORDS_NO = {{
    {"null", "0"},
    {"to", "2"},
    {"tre", "3"},
    {"fire", "4"},
    {"fem", "5"},
    {"seks", "6"},
    {"sju", "7"},
    {"syv", "7"},
    {"åtte", "8"},
    {"ni", "9"},
    {"ti", "10"},
    {"elleve", "11"},
    {"tolv", "12"},
}};

// "two" is left out on purpose: it sounds like "to" and "too".
inline constexpr std::array<NumberWord, 12> NUMBER_WORDS_EN = {{
    {"zero", "0"},
    {"one", "1"},
    {"three", "3"},
    {"four", "4"},
    {"five", "5"},
    {"six", "6"},
    {"seven", "7"},
    {"eight", "8"},
    {"nine", "9"},
    {"ten", "10"},
    {"eleven", "11"},
    {"twelve", "12"},
}};

}  // namespace vorla::text
