#include "app/cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vorla {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct CommandLineRun {
  std::optional<int> code;
  std::string out;
  std::string err;
};

// A command line and the first line it answers with.
struct Case {
  std::vector<std::string_view> args;
  std::string first_line;
};

CommandLineRun run(std::vector<std::string_view> args) {
  std::ostringstream out;
  std::ostringstream err;
  const EnvLookup no_env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  const auto code = run_command_line(args, out, err, no_env);
  return {code, out.str(), err.str()};
}

TEST(CommandLineTest, NoArgumentsStartTheDesktopProgram) {
  const CommandLineRun result = run({});
  EXPECT_EQ(result.code, std::nullopt);
  EXPECT_EQ(result.out + result.err, "");
}

TEST(CommandLineTest, HelpAndVersionAnswerOnStandardOutputWithCodeZero) {
  const Case cases[] = {
      {{"--help"}, "bruk: vorla [--help | --version]"},
      {{"-h"}, "bruk: vorla [--help | --version]"},
      {{"--version"}, "Vorla 0.3.2 ("},
      {{"transcribe", "--help"}, "bruk: vorla transcribe FIL [--language no|nn|en]"},
      {{"transcribe", "opptak.wav", "-h"}, "bruk: vorla transcribe FIL [--language no|nn|en]"},
  };
  for (const Case& c : cases) {
    const CommandLineRun result = run(c.args);
    EXPECT_EQ(result.code, 0) << c.first_line << result.err;
    EXPECT_THAT(result.out, StartsWith(c.first_line));
    EXPECT_EQ(result.err, "");
  }
}

TEST(CommandLineTest, BothUsageTextsAreNorwegianAndNameTheExitCodes) {
  for (const auto& args : {std::vector<std::string_view>{"--help"},
                           std::vector<std::string_view>{"transcribe", "--help"}}) {
    const std::string text = run(args).out;
    EXPECT_THAT(text,
                HasSubstr("Avslutningskode: 0 når alt gikk bra, 1 ved feil, 2 ved feil bruk."));
    EXPECT_THAT(text, Not(HasSubstr("usage")));
  }
}

TEST(CommandLineTest, UsageMistakesEndWithCodeTwoAndTheShortUsage) {
  const Case cases[] = {
      {{"--helpme"}, "vorla: ukjent argument «--helpme»"},
      {{"transkriber"}, "vorla: ukjent argument «transkriber»"},
      {{"--version", "--debug"}, "vorla: uventet argument «--debug»"},
      {{"transcribe"}, "vorla: lydfil mangler"},
      {{"transcribe", "opptak.wav", "--speed", "2"}, "vorla: ukjent valg --speed"},
  };
  for (const Case& c : cases) {
    const CommandLineRun result = run(c.args);
    EXPECT_EQ(result.code, 2) << c.first_line;
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, StartsWith(c.first_line + "\nbruk: vorla "));
  }
}

}  // namespace
}  // namespace vorla
