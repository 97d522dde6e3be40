/*
 * Tables of flag strings run through the two pure functions, so neither the environment nor a web
 * engine is touched.
 */
#include "app/shell/chromium_flags.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(WithoutRemoteDebugging, DropsEveryDebuggingSwitchAndKeepsTheRest) {
  // The last case also covers spacing: its two spaces enclose an empty flag, which is dropped like
  // the debugging switch, so "--lang=nb" comes out without a leading space.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"--no-sandbox", "--no-sandbox"},
      {"--remote-debugging-port=9222", ""},
      {"--no-sandbox --remote-debugging-port=9222 --disable-gpu", "--no-sandbox --disable-gpu"},
      {"-remote-debugging-port=9222 --remote-debugging-pipe", ""},
      {"--remote-debugging-address=0.0.0.0  --lang=nb", "--lang=nb"},
  };
  for (const auto& [flags, expected] : cases)
    EXPECT_EQ(without_remote_debugging(flags), expected) << flags;
}

TEST(EngineFlags, AddOneRendererForTheAppsSiteToWhatTheUserGave) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "--process-per-site"},
      {"--remote-debugging-port=9222", "--process-per-site"},
      {"--no-sandbox --remote-debugging-pipe", "--no-sandbox --process-per-site"},
  };
  // When filtering leaves nothing, the app's own switch stands alone, with no space before it.
  for (const auto& [flags, expected] : cases)
    EXPECT_EQ(engine_flags(flags), expected) << flags;
}

}  // namespace
}  // namespace vorla
