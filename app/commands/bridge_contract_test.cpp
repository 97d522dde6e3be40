// The page's command map and failure kinds (ui/src/bridge_map.ts) are tested against
// bridge_contract.json by the page's own tests; here the core's are. A command or a kind
// added on one side only fails one of the two.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "core/util/refusal.h"

namespace vorla {
namespace {

using ::testing::UnorderedElementsAreArray;

nlohmann::json contract() {
  std::ifstream file(VORLA_BRIDGE_CONTRACT);
  EXPECT_TRUE(file) << "cannot read " << VORLA_BRIDGE_CONTRACT;
  return nlohmann::json::parse(file);
}

std::vector<std::string> texts(std::ranges::input_range auto&& names) {
  return {std::begin(names), std::end(names)};
}

TEST(BridgeContractTest, ThePageKnowsEveryCommandOfTheTableAndNoOther) {
  EXPECT_THAT(texts(command_names()),
              UnorderedElementsAreArray(contract()["commands"].get<std::vector<std::string>>()));
}

TEST(BridgeContractTest, ThePageKnowsEveryFailureKindTheCoreSends) {
  std::vector<std::string> kinds = texts(REFUSAL_KIND_IDS);
  kinds.emplace_back(UNSORTED_FAILURE_ID);
  EXPECT_THAT(kinds, UnorderedElementsAreArray(
                         contract()["failure_kinds"].get<std::vector<std::string>>()));
}

}  // namespace
}  // namespace vorla
