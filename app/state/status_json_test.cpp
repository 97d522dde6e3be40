/*
 * Pins the exact text that the status and level functions return, comparing whole strings so that
 * field order, number format and escaping all count.
 */
#include "app/state/status_json.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorla {
namespace {

TEST(StatusJsonTest, KindFirstThenTheFieldsOfTheKind) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Status status;
    std::string_view json;
  };
  // The rows cover the edges of formatting: 0.999f prints in its short form without the extra
  // digits of a double, 1.0f keeps its decimal point, infinity becomes null, a quote is escaped,
  // and « » stay as they are.
  const Case cases[] = {
      {status::Downloading{0.25f, "ggml-nb-whisper-large-q5_0.bin"},
       R"({"kind":"downloading","progress":0.25,"file":"ggml-nb-whisper-large-q5_0.bin"})"},
      {status::Downloading{0.999f, "x.gguf"},
       R"({"kind":"downloading","progress":0.999,"file":"x.gguf"})"},
      {status::Downloading{1.0f, "llama.cpp"},
       R"({"kind":"downloading","progress":1.0,"file":"llama.cpp"})"},
      {status::Downloading{inf, "a\"b"}, R"({"kind":"downloading","progress":null,"file":"a\"b"})"},
      {status::Loading{}, R"({"kind":"loading"})"},
      {status::Idle{}, R"({"kind":"idle"})"},
      {status::Pasting{}, R"({"kind":"pasting"})"},
      {status::Error{"Fikk ikke startet mikrofonen. «Fant ingen mikrofon.»"},
       R"({"kind":"error","message":"Fikk ikke startet mikrofonen. «Fant ingen mikrofon.»"})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(status_to_json(c.status), c.json);
}

TEST(StatusJsonTest, LevelIsANumberOrNull) {
  EXPECT_EQ(level_to_json(0.125f), "0.125");
  // Zero keeps one decimal too.
  EXPECT_EQ(level_to_json(0.0f), "0.0");
  EXPECT_EQ(level_to_json(std::numeric_limits<float>::quiet_NaN()), "null");
}

}  // namespace
}  // namespace vorla
