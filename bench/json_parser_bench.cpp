// Reading the data files' JSON: our strict reader, which keeps the order of members, beside
// the JSON library's own reader of an ordinary (sorted) object. Both should grow linearly
// with the number of members of one object.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/util/json_parser.h"

namespace {

std::string object_of(std::int64_t members) {
  std::string text = "{";
  for (std::int64_t i = 0; i < members; ++i)
    text += (i == 0 ? "\"key" : ", \"key") + std::to_string(i) + "\": " + std::to_string(i);
  return text + "}";
}

void BM_StrictReader(benchmark::State& state) {
  const std::string text = object_of(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(vorla::parse_json_strictly(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_LibraryReader(benchmark::State& state) {
  const std::string text = object_of(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_StrictReader)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryReader)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
