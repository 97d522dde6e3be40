/*
 * Compares a clicked item's id with four literals and runs the one matching callback; quitting
 * passes exit code 0.
 */
#include "app/tray/tray_menu.h"

namespace vorla {

void handle_tray_click(std::string_view id, const TrayActions& actions) {
  if (id == "pause")
    actions.toggle_pause();
  else if (id == "update")
    actions.update();
  else if (id == "settings")
    actions.show_main_window();
  else if (id == "quit")
    actions.exit(0);
}

}  // namespace vorla
