/*
 * Checks the routing of tray clicks by giving each action a lambda that appends to a shared list,
 * which is compared after every click.
 */
#include "app/tray/tray_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla {
namespace {

TEST(HandleTrayClick, RoutesEachItemToItsAction) {
  std::vector<std::string> calls;
  const TrayActions actions{
      .toggle_pause = [&] { calls.push_back("pause"); },
      .update = [&] { calls.push_back("update"); },
      .show_main_window = [&] { calls.push_back("show"); },
      .exit = [&](int code) { calls.push_back("exit " + std::to_string(code)); },
  };
  // An empty expectation proves that no action ran, as for the separators' empty id; "Settings"
  // shows that ids are matched by case.
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"pause", {"pause"}}, {"update", {"update"}}, {"settings", {"show"}},
      {"quit", {"exit 0"}}, {"status", {}},         {"", {}},
      {"Settings", {}},
  };
  for (const auto& [id, expected] : cases) {
    calls.clear();
    handle_tray_click(id, actions);
    EXPECT_EQ(calls, expected) << id;
  }
}

}  // namespace
}  // namespace vorla
