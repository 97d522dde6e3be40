#pragma once

namespace vorla {

// Marks every descriptor above standard error close-on-exec, so that none that a library
// opened without the flag lives on in the program an exec starts; standard input, output
// and error do. Async-signal-safe: a freshly forked child may call it.
void close_inherited_descriptors_on_exec();

}  // namespace vorla
