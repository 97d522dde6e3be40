/*
 * Checks run_command_line by its exit code and by what it writes to the two streams. The tables of
 * cases run with an environment that finds no variable, and compare the start of the answer. The
 * last test makes a runtime folder of its own and plays the running program itself with a
 * ControlInstance, so that press, release and toggle travel the whole way and back.
 */
#include "app/cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/control/control_socket.h"

namespace vorla {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// What one call left behind. The streams are kept apart because the tests also check that the
// other one stayed empty.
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
  // Finds nothing, so that no lookup through it picks up variables of the machine the tests run
  // on.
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
      {{"toggle", "now"}, "vorla: uventet argument «now»"},
      {{"show"}, "vorla: ukjent argument «show»"},
  };
  // The line feed and "bruk: vorla " straight after the message pin two things at once: the
  // complaint is one line, and a synopsis follows it. Both synopses, the program's and that of
  // transcribe, begin that way.
  for (const Case& c : cases) {
    const CommandLineRun result = run(c.args);
    EXPECT_EQ(result.code, 2) << c.first_line;
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, StartsWith(c.first_line + "\nbruk: vorla "));
  }
}

TEST(CommandLineTest, HotkeyCommandsReachTheRunningProgramOrSayThatNoneRuns) {
  // A writable array and not a pointer to a literal, since mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/vorla-cli-XXXXXX";
  const std::filesystem::path runtime = mkdtemp(pattern);
  const EnvLookup env = [&](const char* name) -> std::optional<std::string> {
    // Wrapped in a string_view to compare the text; `==` between two char pointers would compare
    // addresses.
    if (std::string_view(name) == "XDG_RUNTIME_DIR")
      return runtime.string();
    return std::nullopt;
  };
  const auto run_with = [&](std::string_view command) {
    std::ostringstream out, err;
    const std::vector<std::string_view> args{command};
    const auto code = run_command_line(args, out, err, env);
    return CommandLineRun{code, out.str(), err.str()};
  };

  // Nothing has claimed the folder yet, so these calls take the NotRunning way.
  for (const std::string_view command : {"press", "release", "toggle"}) {
    const CommandLineRun alone = run_with(command);
    EXPECT_EQ(alone.code, 1) << command;
    EXPECT_EQ(alone.err, "vorla: Vorla kjører ikke.\n");
  }

  // From here on the test stands in for the running program. It claims the same folder that the
  // commands find through `env`.
  auto instance = ControlInstance::claim(*control_folder(env));
  ASSERT_TRUE(instance);
  std::vector<ControlCommand> received;
  auto serving = instance->serve([&](ControlCommand command) -> Result<void> {
    // Recorded before it is answered, so the refused release is in the list as well.
    received.push_back(command);
    if (command == ControlCommand::Release)
      return fail("Vorla er ikke klar for diktering ennå.");
    return {};
  });
  ASSERT_TRUE(serving);
  const CommandLineRun pressed = run_with("press");
  EXPECT_EQ(pressed.code, 0);
  EXPECT_EQ(pressed.out + pressed.err, "");
  const CommandLineRun refused = run_with("release");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "vorla: Vorla er ikke klar for diktering ennå.\n");
  EXPECT_EQ(run_with("toggle").code, 0);
  // The serving is ended before `received` is read, since the callback fills that same vector.
  serving->reset();
  EXPECT_EQ(received,
            (std::vector{ControlCommand::Press, ControlCommand::Release, ControlCommand::Toggle}));
  std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace vorla
