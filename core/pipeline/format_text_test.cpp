/*
 * Checks format_text through a scripted formatter and through the built-in rules. The fixture
 * sends the log to a string stream, so that a test can compare the logged lines as well as the
 * text: an accepted answer logs nothing, a fallback logs one line. The scripted formatter advances
 * a manual clock, which makes the measured time exact.
 */
#include "core/pipeline/format_text.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <optional>
#include <sstream>
#include <vector>

#include "core/pipeline/rules_formatter.h"
#include "core/util/log.h"

namespace vorla {
namespace {

using namespace std::chrono_literals;

// Answers with a fixed result, remembers what it was asked and lets time pass meanwhile.
class ScriptedFormatter final : public TextFormatter {
 public:
  explicit ScriptedFormatter(Result<std::string> answer) : answer_(std::move(answer)) {}

  std::string_view name() const override { return "lokal språkmodell"; }
  Result<std::string> format(std::string_view text, const FormatRequest& request) const override {
    seen_text = std::string(text);
    seen_vocabulary.assign(request.vocabulary.begin(), request.vocabulary.end());
    seen_language = request.language;
    // Time passes inside the call, between format_text's two readings of the clock.
    if (clock != nullptr)
      clock->advance(elapsed);
    return answer_;
  }

  // Mutable, because format() is const and still has to record its call.
  mutable std::string seen_text;
  mutable std::vector<std::string> seen_vocabulary;
  mutable std::optional<Language> seen_language;
  // Null leaves time alone; only the timing test sets it.
  ManualClock* clock = nullptr;
  Clock::Duration elapsed{};

 private:
  Result<std::string> answer_;
};

class FormatTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test has its own fixture object, so logging is pointed at the new log_ every time. The
    // info level lets through both the warning about a failure and the line about an implausible
    // answer.
    configure_logging(*parse_log_filter("info"),
                      std::make_shared<spdlog::sinks::ostream_sink_mt>(log_));
  }

  // The logged lines without their time stamps.
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(log_.str());
    for (std::string line; std::getline(in, line);)
      lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }

  ManualClock clock_;
  std::ostringstream log_;
};

using Lines = std::vector<std::string>;

TEST_F(FormatTextTest, UsesAPlausibleAnswerAndAppliesSpokenCommands) {
  // The white space and guillemets go first; then the spoken "ny linje" becomes a line break and
  // "E seks" becomes E6.
  ScriptedFormatter formatter(std::string("  «Første linje ny linje og E seks.» \n"));
  const std::vector<std::string> terms = {"Vorla", "E6"};
  const CleanupResult result =
      format_text(formatter, "første linje ny linje og e seks", terms, Language::Nn, clock_);

  EXPECT_EQ(result.text, "Første linje\nog E6.");
  EXPECT_EQ(formatter.seen_text, "første linje ny linje og e seks");
  EXPECT_EQ(formatter.seen_vocabulary, terms);
  EXPECT_EQ(formatter.seen_language, Language::Nn);
  EXPECT_EQ(log_lines(), Lines{});
}

TEST_F(FormatTextTest, FallsBackToTheRulesWhenTheFormatterFails) {
  // The outer error and its cause must both appear in the log line.
  ScriptedFormatter formatter(fail("server stopped", Error("connection refused")));
  // The fallback text loses the fillers eh and hmm and still gets its spoken line break.
  const CleanupResult result =
      format_text(formatter, "eh, første ny linje hmm andre", {}, Language::No, clock_);

  EXPECT_EQ(result.text, "Første\nandre.");
  EXPECT_EQ(log_lines(),
            Lines{"warning vorla_core::pipeline: lokal språkmodell failed: server stopped: "
                  "connection refused; using rules"});
}

TEST_F(FormatTextTest, FallsBackToTheRulesOnAnImplausibleAnswer) {
  struct Case {
    std::string_view transcript;
    std::string answer;
    std::string_view expected;
    bool plausible;
  };
  // The expected text shows which way was taken: the x's come from the answer, other words from
  // the rules. The last two answers are empty once quotes and white space are gone, so they are
  // refused whatever the length of the transcript.
  const Case cases[] = {
      // 10 characters in: up to 30 out.
      {"eh hei der", std::string(30, 'x'), std::string_view("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"),
       true},
      {"eh hei der", std::string(31, 'x'), "Hei der.", false},
      // The guillemets go before the length is measured.
      {"eh hei der", "«" + std::string(30, 'x') + "»", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", true},
      // 40 characters (42 bytes) in: 20 to 80 out.
      {"eh dette er en setning på førti tegn ...", std::string(20, 'x'), "xxxxxxxxxxxxxxxxxxxx",
       true},
      {"eh dette er en setning på førti tegn ...", std::string(19, 'x'),
       "Dette er en setning på førti tegn ...", false},
      {"eh dette er en setning på førti tegn ...", std::string(81, 'x'),
       "Dette er en setning på førti tegn ...", false},
      {"eh hei", "\"\"", "Hei.", false},
      {"eh hei", " \r\n", "Hei.", false},
  };
  for (const auto& c : cases) {
    // The rows share one stream, so it is emptied before each.
    log_.str("");
    ScriptedFormatter formatter(c.answer);
    const CleanupResult result = format_text(formatter, c.transcript, {}, Language::No, clock_);
    EXPECT_EQ(result.text, c.expected) << c.transcript << " → " << c.answer;
    EXPECT_EQ(log_lines(), c.plausible ? Lines{}
                                       : Lines{"info  vorla_core::pipeline: lokal språkmodell "
                                               "gave an implausible result; using rules"})
        << c.transcript << " → " << c.answer;
  }
}

TEST_F(FormatTextTest, RulesThatLeaveNothingAreReportedUnderTheirOwnName) {
  const RulesFormatter rules;
  EXPECT_EQ(rules.name(), "regler");

  // The rules drop every word and their empty answer is refused. The fallback then runs the same
  // rules again, so the text stays empty.
  const CleanupResult result =
      format_text(rules, "eh hmm eh hmm eh hmm eh", {}, Language::No, clock_);
  EXPECT_EQ(result.text, "");
  EXPECT_EQ(log_lines(),
            Lines{"info  vorla_core::pipeline: regler gave an implausible result; using rules"});
}

TEST_F(FormatTextTest, RulesFormatTheTranscript) {
  const RulesFormatter rules;
  const CleanupResult result =
      format_text(rules, "hmm, dette er side bindestrek effekten", {}, Language::No, clock_);
  EXPECT_EQ(result.text, "Dette er side-effekten.");
  // The empty log shows that the rules' own answer passed the length check and no fallback was
  // needed.
  EXPECT_EQ(log_lines(), Lines{});
}

TEST_F(FormatTextTest, MeasuresTheWholeStepInWholeMilliseconds) {
  ScriptedFormatter formatter(std::string("Hei."));
  formatter.clock = &clock_;
  // The 999 µs must be cut off, not rounded up to 1235.
  formatter.elapsed = 1234ms + 999us;
  EXPECT_EQ(format_text(formatter, "hei", {}, Language::No, clock_).format_ms, 1234u);

  // The clock has already moved by more than a second, so 0 shows that only the time of this call
  // counts.
  formatter.elapsed = 0ms;
  EXPECT_EQ(format_text(formatter, "hei", {}, Language::No, clock_).format_ms, 0u);
}

}  // namespace
}  // namespace vorla
