#pragma once

namespace vorla {

// Runs the desktop program until the user quits from the tray, or until an installed update
// starts the program again in this process, with the same arguments. Returns the exit code.
int run(int argc, char** argv);

}  // namespace vorla
