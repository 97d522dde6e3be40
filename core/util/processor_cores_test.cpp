#include "core/util/processor_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

namespace vorla {
namespace {

TEST(ProcessorCoresTest, SiblingsOfOneCoreCountOnce) {
  struct Case {
    std::vector<ProcessorCore> processors;
    int cores;
  };
  const Case cases[] = {
      {{}, 0},
      {{{0, 0}}, 1},
      // Two siblings on each of two cores.
      {{{0, 0}, {0, 1}, {0, 0}, {0, 1}}, 2},
      // The same core number in two packages is two cores.
      {{{0, 0}, {1, 0}}, 2},
      // Processors of unknown place count one each.
      {{{-1, 0}, {-1, 1}, {-1, 2}}, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(count_physical_cores(c.processors), c.cores) << c.processors.size();
}

TEST(ProcessorCoresTest, OnlyTheProcessorsThisProcessMayUseAreCounted) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before))
    ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::vector<ProcessorCore> pinned = usable_processor_cores();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);

  EXPECT_EQ(pinned.size(), 1u);
  EXPECT_EQ(usable_processor_cores().size(), static_cast<std::size_t>(CPU_COUNT(&before)));
}

}  // namespace
}  // namespace vorla
