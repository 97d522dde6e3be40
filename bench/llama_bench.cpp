// The cost of one language-model formatting call beside the model's own time: building the
// request, the HTTP exchange on loopback and reading the answer, against the fake
// llama-server. The peer is the same request posted with bare libcurl and its answer left
// unread, so the difference is what LlamaClient adds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/net/curl.h"
#include "engine/llama/chat_request.h"
#include "engine/llama/llama_server.h"
#include "tests/tools/fake_llama.h"

namespace {

using vorla::testing::FakeLlama;

const std::string kText =
    "eh så skal vi altså ha møte med Ærlige Åse klokka ni i morgen og etterpå skriver vi "
    "rapporten om whisper punktum cpp og sender den til teamet før lunsj";
const std::vector<std::string> kVocabulary{"Vorla", "whisper.cpp", "Ærlige Åse"};

struct RunningFake {
  FakeLlama fake{nlohmann::json{
      {"record_requests", false},
      {"max_requests", 100'000'000},
      {"lifetime_ms", 3'600'000},
      {"chat", {{"content", "Så skal vi ha møte med Ærlige Åse klokka ni i morgen."}}},
  }};
  vorla::StartedLlama llama = start();

  vorla::StartedLlama start() {
    auto started = vorla::start_llama_server(FakeLlama::executable(), fake.model(), false);
    if (!started) {
      std::fprintf(stderr, "cannot start the fake llama-server: %s\n",
                   started.error().display().c_str());
      std::exit(1);
    }
    return std::move(*started);
  }
};

RunningFake& running_fake() {
  static RunningFake running;
  return running;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

void BM_LlamaClientFormat(benchmark::State& state) {
  const vorla::LlamaClient& client = running_fake().llama.client;
  const vorla::FormatRequest request{kVocabulary, vorla::Language::No};
  for (auto _ : state) {
    auto answer = client.format(kText, request);
    if (!answer) {
      state.SkipWithError(answer.error().display().c_str());
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_LlamaClientFormat)->Unit(benchmark::kMicrosecond);

void BM_BareCurlPost(benchmark::State& state) {
  const std::string url = running_fake().llama.client.base_url() + "/v1/chat/completions";
  const std::string body =
      vorla::llama::chat_request_body(kText, {kVocabulary, vorla::Language::No});
  for (auto _ : state) {
    auto handle = vorla::make_curl_easy();
    vorla::CurlList headers;
    vorla::append_header(headers, "Content-Type: application/json");
    vorla::append_header(headers, "Expect:");
    CURL* curl = handle->get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    if (curl_easy_perform(curl) != CURLE_OK) {
      state.SkipWithError("bare libcurl request failed");
      break;
    }
  }
}
BENCHMARK(BM_BareCurlPost)->Unit(benchmark::kMicrosecond);

// The part of a call that is ours alone: the request body and reading a typical answer.
void BM_BuildChatRequestBody(benchmark::State& state) {
  const vorla::FormatRequest request{kVocabulary, vorla::Language::No};
  for (auto _ : state)
    benchmark::DoNotOptimize(vorla::llama::chat_request_body(kText, request));
}
BENCHMARK(BM_BuildChatRequestBody);

}  // namespace
