/*
 * Checks the joining of segments against a table of inputs and expected texts.
 */
#include "engine/whisper/segment_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla {
namespace {

TEST(SegmentTextTest, TrimsDropsAndJoins) {
  struct Case {
    std::vector<std::string> segments;
    std::string text;
  };
  // U+00A0 and U+3000 count as white space here, and a credit between two spoken segments leaves a
  // single space, as in "Hei og velkommen Vi ses!".
  const Case cases[] = {
      {{}, ""},
      {{" ord ", ""}, "ord"},
      {{" Hei.\n", "\t  Hvordan går det?  "}, "Hei. Hvordan går det?"},
      {{"\u00a0en\u3000", "   ", "to"}, "en to"},
      {{" Teksting av Nicolai Winther"}, ""},
      {{" Hei og velkommen", " Tekstet av NRK", " Vi ses!"}, "Hei og velkommen Vi ses!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(join_segments(c.segments), c.text) << ::testing::PrintToString(c.segments);
}

}  // namespace
}  // namespace vorla
