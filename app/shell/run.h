#pragma once

namespace vorla {

// Runs the desktop program until the user quits from the tray; returns the exit code.
// `program` is argv[0].
int run(char* program);

}  // namespace vorla
