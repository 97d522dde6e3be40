#include "app/shell/screens.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(LogicalPosition, DividesTheOffsetWithinTheMonitorByItsScale) {
  struct Case {
    Monitor monitor;
    PhysicalPosition physical;
    QPoint logical;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1080, 1.0}, {830, 948}, {830, 948}},
      {{0, 0, 2880, 1800, 2.0}, {1180, 1536}, {590, 768}},
      // A second screen keeps its origin; only the offset within it is scaled.
      {{1920, 0, 2880, 1800, 2.0}, {3100, 1536}, {2510, 768}},
      {{0, 0, 1920, 1080, 1.5}, {831, 900}, {554, 600}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(logical_position(c.physical, c.monitor), c.logical) << c.physical.x;
}

}  // namespace
}  // namespace vorla
