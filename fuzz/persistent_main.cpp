// AFL++'s persistent loop around a harness's fuzz_one: the fork server starts once the
// process is set up, and each child then reads many inputs from shared memory.
#include <spdlog/sinks/null_sink.h>

#include <cstddef>
#include <memory>

#include "core/util/log.h"
#include "fuzz/fuzz_target.h"

__AFL_FUZZ_INIT();

int main() {
  // The readers log every damaged input they refuse; writing the lines only slows the run.
  vorla::configure_logging(vorla::LogFilter{.default_level = spdlog::level::off, .directives = {}},
                           std::make_shared<spdlog::sinks::null_sink_mt>());
  vorla::fuzz::scratch_folder();
  __AFL_INIT();
  const unsigned char* buffer = __AFL_FUZZ_TESTCASE_BUF;
  while (__AFL_LOOP(10'000)) {
    const auto length = static_cast<std::size_t>(__AFL_FUZZ_TESTCASE_LEN);
    vorla::fuzz::fuzz_one({reinterpret_cast<const char*>(buffer), length});
  }
  return 0;
}
