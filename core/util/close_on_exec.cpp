/*
 * One close_range call flags descriptors 3 and up without closing them.
 */
#include "core/util/close_on_exec.h"

#include <linux/close_range.h>
#include <unistd.h>

namespace vorla {

void close_inherited_descriptors_on_exec() {
  ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
}

}  // namespace vorla
