/*
 * Checks the pieces of the chat request one at a time: token limit, system prompt, user message
 * and the encoding of the finished body. The prompt is split into lines and checked by index, so
 * adding or moving a rule means updating the indices and line counts here.
 */
#include "engine/llama/chat_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/unicode.h"

namespace vorla::llama {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::SizeIs;

// Line feeds separate lines and do not end them: n of them give n + 1 lines, and an empty text
// gives one empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The assignment in the condition finds the next line feed, and the step moves just past it.
  // What follows the last one is added after the loop.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i)
    text += piece;
  return text;
}

TEST(ChatRequestTest, MaxTokensIsHalfTheScalarCountButAtLeast32PlusRoom) {
  struct Case {
    std::string text;
    int max_tokens;
  };
  // The floor stops mattering between 65 and 66 scalars: 65 / 2 is 32, still 96 in total, while 66
  // / 2 is 33 and gives 97. An odd count rounds down, so 300 and 301 agree.
  const Case cases[] = {
      {"", 96},
      {"ti tegn er", 96},
      {repeated("a", 65), 96},
      {repeated("a", 66), 97},
      {repeated("a", 300), 214},
      {repeated("a", 301), 214},
      {repeated("æ", 300), 214},  // 600 bytes, but 300 characters
  };
  for (const Case& c : cases)
    EXPECT_EQ(max_tokens_for(c.text), c.max_tokens) << unicode::count_scalars(c.text);
}

TEST(ChatRequestTest, SystemPromptHasElevenLinesWithoutVocabulary) {
  const std::vector<std::string> lines = lines_of(system_prompt({{}, Language::No}));
  // ASSERT stops the test here on a wrong count, before the indexing below could run past the end.
  ASSERT_THAT(lines, SizeIs(11));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Regler:");
  EXPECT_EQ(lines[8], "- Behold ordvalg, tone og innhold ellers uendret. Skriv bokmål.");
  EXPECT_EQ(lines[10], "- Svar bare med den ferdige teksten. Ingen sitattegn, ingen forklaring.");
}

TEST(ChatRequestTest, VocabularyAddsAnEmptyLineAndTheTermList) {
  const std::vector<std::string> vocabulary{"Vorla", "whisper.cpp", "Ærlige Åse"};
  const std::vector<std::string> lines = lines_of(system_prompt({vocabulary, Language::No}));
  ASSERT_THAT(lines, SizeIs(13));
  EXPECT_EQ(lines[11], "");
  // The terms keep their order and spelling, joined by a comma and a space, with a full stop after
  // the last.
  EXPECT_EQ(lines[12], "Ordliste med riktig skrivemåte: Vorla, whisper.cpp, Ærlige Åse.");
}

TEST(ChatRequestTest, PromptNamesTheLanguageToWriteIn) {
  struct Case {
    Language language;
    std::string ending;
  };
  const Case cases[] = {
      {Language::No, " Skriv bokmål."},
      {Language::Nn, " Skriv nynorsk."},
      {Language::En, " Skriv engelsk."},
  };
  for (const Case& c : cases)
    EXPECT_THAT(lines_of(system_prompt({{}, c.language}))[8], EndsWith(c.ending));
}

TEST(ChatRequestTest, UserMessageSetsTheTextTwoLineFeedsAfterTheInstruction) {
  EXPECT_EQ(user_message("hei\nder"), "Rydd denne teksten:\n\nhei\nder");
}

TEST(ChatRequestTest, IllFormedUtf8InTheTextIsSentAsReplacementCharacters) {
  // The first bad byte starts a two-byte sequence that the space breaks off; the second can never
  // occur in UTF-8. Each becomes one U+FFFD, and the space after the first is kept.
  const std::string body = chat_request_body("bl\xC3 b\xFF", {{}, Language::No});
  EXPECT_TRUE(unicode::is_valid_utf8(body));
  // Also shows that U+FFFD is written as raw UTF-8 and not as a JSON escape.
  EXPECT_NE(body.find("bl\uFFFD b\uFFFD"), std::string::npos) << body;
}

}  // namespace
}  // namespace vorla::llama
