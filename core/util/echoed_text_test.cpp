/*
 * Checks which characters echoed_text escapes and where it cuts a long text.
 */
#include "core/util/echoed_text.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(EchoedTextTest, ControlCharactersAndLineSeparatorsBecomeEscapes) {
  // The row with a NUL gives its length, 3, because a plain literal would end at "a".
  const std::pair<std::string, std::string> cases[] = {
      {"1.2.3", "1.2.3"},
      {"æøå €", "æøå €"},
      {"a\nb\r\tc", "a\\u000ab\\u000d\\u0009c"},
      {std::string("a\0b", 3), "a\\u0000b"},
      {"del\x7f", "del\\u007f"},
      {"a\u0085b\u2028c\u2029d", "a\\u0085b\\u2028c\\u2029d"},
      {"a\x1b[31mb", "a\\u001b[31mb"},
  };
  for (const auto& [text, echoed] : cases) {
    EXPECT_EQ(echoed_text(text), echoed) << echoed;
  }
}

TEST(EchoedTextTest, AnEscapeCountsAsTheOneCharacterItStandsFor) {
  // The cut comes before the escaping: 100 newlines become 40 escapes of six characters each, then
  // the ellipsis.
  const std::string lines(100, '\n');
  std::string forty_escapes;
  for (int i = 0; i < 40; ++i)
    forty_escapes += "\\u000a";
  EXPECT_EQ(echoed_text(lines), forty_escapes + "…");
  EXPECT_EQ(echoed_text(std::string(900'000, '9')), std::string(40, '9') + "…");
}

}  // namespace
}  // namespace vorla
