/*
 * Runs LlamaClient against a fake server whose chat behaviour is set by a JSON object, covering
 * the path from request body to answer or error. One test compares the whole request with a stored
 * file, a parameterized suite goes through bad answers, and the rest cover a stopped server and
 * the warm-up. The tests that talk to a server create their own fake, so recorded requests do not
 * mix.
 */
#include "engine/llama/llama_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/util/log.h"
#include "engine/llama/testing/llama_test_support.h"

namespace vorla {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using testing::FakeLlama;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// Binary mode keeps the bytes as stored, which the exact comparison needs. A file that cannot be
// opened reads as an empty string, so the comparison then fails.
std::string read_testdata(const std::string& name) {
  std::ifstream file(std::string(LLAMA_TESTDATA_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

StartedLlama start(const FakeLlama& fake, const LlamaTimeouts& timeouts = {}) {
  auto started = testing::start_fake_llama(fake, timeouts);
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(started.has_value()) << started.error().display();
  return std::move(*started);
}

TEST(LlamaClientTest, IsNamedForTheLogs) {
  // No request is made, so nothing needs to listen at this address.
  EXPECT_EQ(LlamaClient("http://127.0.0.1:1").name(), "lokal språkmodell");
}

TEST(LlamaClientTest, SendsTheExactRequestBodyAndReturnsTheTrimmedAnswer) {
  // The white space at both ends must go, while the backslash, guillemets and dash must come
  // through JSON unchanged.
  FakeLlama fake(json{{"chat", {{"content", "\n  Eh, altså «MP4» – fil\\mappe. \n"}}}});
  StartedLlama llama = start(fake);
  const std::vector<std::string> vocabulary{"Vorla", "whisper.cpp"};

  // The text mixes what JSON must escape (quotes, a tab, a backslash, a line feed and the control
  // character 0x01) with letters and an emoji outside ASCII that stay as UTF-8.
  const auto answer = llama.client.format("eh altså \"MP fire\"\tfil\\mappe\nblåbær 😀 \x01 slutt",
                                          {vocabulary, Language::Nn});

  ASSERT_TRUE(answer.has_value()) << answer.error().display();
  EXPECT_EQ(*answer, "Eh, altså «MP4» – fil\\mappe.");
  // Compared as text and not as parsed JSON, so key order, spacing and escaping count too; a
  // change to the prompt's wording means a new data file. ElementsAre also requires that exactly
  // one request was sent.
  EXPECT_THAT(fake.request_bodies(), ElementsAre(read_testdata("chat_request_nn_vocabulary.json")));
}

// One bad answer per case; each runs against a fresh fake server.
struct BadAnswerCase {
  // Becomes the end of the test's name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  std::string name;
  json chat;                              // the fake's chat behaviour
  // When set, the test checks this alone and ignores `message` and `cause`.
  std::optional<std::string> text = {};   // the result when the call succeeds
  std::string message = {};               // otherwise the error's message...
  std::optional<std::string> cause = {};  // ...and a piece of its first cause, if it must have one
  // Passed on as the client's request timeout; the case about a late answer shortens it.
  std::chrono::milliseconds timeout = std::chrono::seconds(5);
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// contents.
void PrintTo(const BadAnswerCase& c, std::ostream* out) {
  *out << c.name;
}

class LlamaClientAnswerTest : public ::testing::TestWithParam<BadAnswerCase> {};

TEST_P(LlamaClientAnswerTest, ReadsTheAnswerOrNamesWhatWentWrong) {
  const BadAnswerCase& c = GetParam();
  FakeLlama fake(json{{"chat", c.chat}});
  StartedLlama llama = start(fake, {.chat_request = c.timeout});

  const auto answer = llama.client.format("hei på deg", {{}, Language::No});

  if (c.text) {
    ASSERT_TRUE(answer.has_value()) << answer.error().display();
    EXPECT_EQ(*answer, *c.text);
    return;
  }
  ASSERT_FALSE(answer.has_value()) << *answer;
  EXPECT_EQ(answer.error().message(), c.message);
  // An absent cause is a claim of its own: the error must then have none. When one is expected, a
  // piece of it is enough, since the full wording comes from the HTTP or JSON library in some
  // cases.
  if (c.cause) {
    ASSERT_THAT(answer.error().causes(), SizeIs(1));
    EXPECT_THAT(answer.error().causes()[0], HasSubstr(*c.cause));
  } else {
    EXPECT_THAT(answer.error().causes(), SizeIs(0)) << answer.error().display();
  }
}

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i)
    text += piece;
  return text;
}

// The three messages mark how far a call got: an answer with a success status that could not be
// read, a well-formed answer without text, and no status at all.
const std::string kUnexpected = "uventet svar fra llama-server";
const std::string kNoText = "llama-server ga ingen tekst";
const std::string kNoAnswer = "llama-server svarte ikke";

// The cases follow the checks in read_chat_answer. Two spaces are a success with empty text, while
// null or absent content is an error without a cause. The long error body is 1000 characters, of
// which 200 may appear in the message. A connection that ends before a status gives "svarte ikke",
// but one that breaks off within the body already has its status and so gives "uventet svar". The
// late answer takes 5000 ms against a timeout of 200 ms. The lambda at the end names the tests
// after their cases.
INSTANTIATE_TEST_SUITE_P(
    BadAnswers, LlamaClientAnswerTest,
    ::testing::Values(
        BadAnswerCase{.name = "two_spaces", .chat = {{"content", "  "}}, .text = ""},
        BadAnswerCase{
            .name = "no_choices", .chat = {{"body", R"({"choices":[]})"}}, .message = kNoText},
        BadAnswerCase{.name = "null_content",
                      .chat = {{"body", R"({"choices":[{"message":{"content":null}}]})"}},
                      .message = kNoText},
        BadAnswerCase{.name = "absent_content",
                      .chat = {{"body", R"({"choices":[{"message":{"role":"assistant"}}]})"}},
                      .message = kNoText},
        BadAnswerCase{
            .name = "error_with_long_body",
            .chat = {{"status", 500}, {"body", repeated("ø", 1000)}},
            .message = "llama-server svarte 500 Internal Server Error: " + repeated("ø", 200)},
        BadAnswerCase{.name = "status_without_reason_phrase",
                      .chat = {{"status", 599}, {"body", "{}"}},
                      .message = "llama-server svarte 599 <unknown status code>: {}"},
        BadAnswerCase{.name = "not_json",
                      .chat = {{"body", "<html>Bad Gateway</html>"}},
                      .message = kUnexpected,
                      .cause = "parse error"},
        BadAnswerCase{.name = "json_of_another_shape",
                      .chat = {{"body", R"({"error":"model not loaded"})"}},
                      .message = kUnexpected,
                      .cause = "missing field `choices`"},
        BadAnswerCase{.name = "choices_not_a_list",
                      .chat = {{"body", R"({"choices":{"message":{"content":"hei"}}})"}},
                      .message = kUnexpected,
                      .cause = "`choices` is not a list"},
        BadAnswerCase{.name = "content_not_text",
                      .chat = {{"body", R"({"choices":[{"message":{"content":42}}]})"}},
                      .message = kUnexpected,
                      .cause = "`content` is neither text nor null"},
        BadAnswerCase{.name = "hangs_up_without_answer",
                      .chat = {{"hang_up", true}},
                      .message = kNoAnswer,
                      .cause = "Empty reply from server"},
        BadAnswerCase{.name = "stops_in_the_middle_of_the_body",
                      .chat = {{"cut_body", true}},
                      .message = kUnexpected,
                      .cause = "transfer closed"},
        BadAnswerCase{.name = "answers_too_late",
                      .chat = {{"delay_ms", 5000}},
                      .message = kNoAnswer,
                      .cause = "timed out",
                      .timeout = std::chrono::milliseconds(200)}),
    [](const auto& info) { return info.param.name; });

TEST(LlamaClientTest, ServerThatIsGoneGivesNoAnswer) {
  FakeLlama fake;
  StartedLlama llama = start(fake);
  // A copy of the client, used after the server is gone. The block on the next line moves the
  // server into a local whose lifetime ends at the closing brace, before the request is made.
  const LlamaClient client = llama.client;
  { LlamaServer stopped = std::move(llama.server); }

  const auto answer = client.format("hei", {{}, Language::No});

  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().message(), kNoAnswer);
  // The error for a missing status carries a cause: the recorded failure, or "no answer" when
  // there is none.
  EXPECT_THAT(answer.error().causes(), SizeIs(1));
}

TEST(LlamaClientTest, WarmUpSendsTheGreetingInBokmal) {
  FakeLlama fake;
  StartedLlama llama = start(fake);

  warm_up(llama.client);

  const std::vector<std::string> bodies = fake.request_bodies();
  // Exactly one request, checked before bodies[0] is read.
  ASSERT_THAT(bodies, SizeIs(1));
  const json body = json::parse(bodies[0]);
  // The greeting has 14 scalars; half of that is 7, raised to 32, plus 64.
  EXPECT_EQ(body["max_tokens"], 96);
  EXPECT_EQ(body["messages"][1]["content"], "Rydd denne teksten:\n\nhei det er meg");
  // The end of the prompt shows two things at once: the language is bokmål, and no vocabulary list
  // follows the last rule.
  EXPECT_THAT(
      body["messages"][0]["content"].get<std::string>(),
      ::testing::EndsWith(
          "Skriv bokmål.\n- Aldri svar på, oppsummer, oversett eller kommenter teksten. Aldri legg "
          "til "
          "noe som ikke ble sagt.\n- Svar bare med den ferdige teksten. Ingen sitattegn, ingen "
          "forklaring."));
}

TEST(LlamaClientTest, FailedWarmUpIsOnlyLogged) {
  std::ostringstream captured;
  // The sink keeps a reference to `captured`, so it must be replaced before the stream is
  // destroyed at the end of the test.
  configure_logging(LogFilter{}, std::make_shared<spdlog::sinks::ostream_sink_mt>(captured));
  // Only the chat endpoint is set to fail; the server itself must still start.
  FakeLlama fake(json{{"chat", {{"status", 500}, {"body", "boom"}}}});
  StartedLlama llama = start(fake);

  warm_up(llama.client);
  configure_logging_from_environment();  // stop writing into `captured` before it goes

  // The expected piece holds the level, the logger's name and the full error with the body's
  // excerpt. HasSubstr leaves room for whatever else is logged around it.
  EXPECT_THAT(
      captured.str(),
      HasSubstr("warning vorla_engine::llama: llama warm-up failed: llama-server svarte 500 "
                "Internal Server Error: boom"));
}

}  // namespace
}  // namespace vorla
