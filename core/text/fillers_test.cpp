#include "core/text/fillers.h"

#include <gtest/gtest.h>

#include <string>

namespace vorla::text {
namespace {

TEST(RemoveFillersTest, DropsFillerTokensWithTheirPunctuation) {
  struct Case {
    std::string_view text, expected;
  };
  const Case cases[] = {
      {"Eh, jeg tror, hmm, at det går", "jeg tror, at det går"},
      {"e", ""},
      {"Hmm. ÆH! øh? MHM, em ehm mm hm", ""},
      {"E-post er fint", "E-post er fint"},  // the whole core counts, not its start
      {"emm eh-eh ehe", "emm eh-eh ehe"},
      {"jeg – vet … ikke", "jeg – vet … ikke"},  // tokens without a core stay
      {"ja , eh , nei", "ja , nei"},             // the comma left behind is mended
      {"ja,, nei", "ja, nei"},
      {",,,", ",,"},     // one pass: a replacement is not searched again
      {", , ,", ", ,"},  // likewise
      {"ja,, , nei", "ja, nei"},
      {"", ""},
      {" \t\r\n ", ""},
      {"  hei \r\n  verden  ", "hei verden"},
      {"eh\u00A0hei\u3000mm", "hei"},
      {"😀 eh 😀", "😀 😀"},
      {"שלום eh עולם", "שלום עולם"},
      {"é e\u0301", "é"},  // a decomposed é has the core "e"
      {"\xFF eh", "\xFF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(remove_fillers(c.text), c.expected) << c.text;
}

TEST(RemoveFillersTest, HandlesLongInput) {
  std::string text, expected;
  for (int i = 0; i < 15'000; ++i) {
    text += "eh, ja\r\n";
    expected += i == 0 ? "ja" : " ja";
  }
  EXPECT_EQ(remove_fillers(text), expected);

  const std::string token(10'000, 'h');
  EXPECT_EQ(remove_fillers(token), token);
}

}  // namespace
}  // namespace vorla::text
