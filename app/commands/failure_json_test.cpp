/*
 * Checks the JSON the window gets for refused and failed commands, by comparing whole strings, so
 * the order of the keys counts too.
 */
#include "app/commands/failure_json.h"

#include <gtest/gtest.h>

#include "core/util/refusal.h"

namespace vorla {
namespace {

// Wraps a refusal as an error with no layer above it.
Error refusal(RefusalKind kind, std::string text) {
  return Error::carrying(Refusal{kind, std::move(text)});
}

TEST(FailureJsonTest, NamesTheKindBesideTheTextTheUserReads) {
  struct Case {
    std::string_view name;
    Error error;
    std::string_view json;
  };
  // The second case loses its outer text, while the fourth, which carries no refusal, joins both
  // texts with a colon.
  const Case cases[] = {
      {"a refusal", refusal(RefusalKind::Busy, "Vorla er opptatt."),
       R"({"kind":"busy","message":"Vorla er opptatt."})"},
      // A layer above may say where it happened; the user still reads the refusal's text.
      {"a refusal beneath a failure",
       Error("could not start the command", refusal(RefusalKind::NoUpdate, "Ingen oppdatering.")),
       R"({"kind":"no_update","message":"Ingen oppdatering."})"},
      {"a failure with causes", Error("cannot write settings.json", Error("Permission denied")),
       R"({"kind":"failed","message":"cannot write settings.json: Permission denied"})"},
      {"quotes in the text", Error(R"(no "bridge")"),
       R"({"kind":"failed","message":"no \"bridge\""})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failure_to_json(c.error), c.json) << c.name;
}

}  // namespace
}  // namespace vorla
