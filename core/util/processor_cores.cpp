/*
 * Asks Linux for the processor's model name and for the physical core behind each logical
 * processor the calling thread may run on. The usable processors come from the affinity mask and
 * are placed by their topology files; counting distinct places then gives the number of physical
 * cores. On other systems the name is empty and each online processor stands for a core.
 */
#include "core/util/processor_cores.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vorla {
namespace {

#if defined(__linux__)
// A number in the processor's topology folder, such as "core_id".
std::optional<int> topology_value(int cpu, const char* name) {
  std::ifstream file("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/" + name);
  int value = 0;
  if (file >> value)
    return value;
  return std::nullopt;
}

ProcessorCore core_of(int cpu) {
  const auto package = topology_value(cpu, "physical_package_id");
  const auto core = topology_value(cpu, "core_id");
  if (package && core)
    return {*package, *core};
  // The processor number keeps unknown ones distinct: 4 and 5 become {-1, 4} and {-1, 5}.
  return {-1, cpu};  // unknown: a core of its own
}
#endif

}  // namespace

std::string processor_name() {
#if defined(__linux__)
  std::ifstream cpuinfo("/proc/cpuinfo");
  constexpr std::string_view kModelName = "model name";
  for (std::string line; std::getline(cpuinfo, line);) {
    if (!line.starts_with(kModelName))
      continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    // Skips the blanks after the colon; a line with nothing else there gives an empty name.
    const std::size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
#endif
  return {};
}

int count_physical_cores(std::span<const ProcessorCore> processors) {
  // The parentheses matter: braces would make a set of the two iterators.
  return static_cast<int>(std::set(processors.begin(), processors.end()).size());
}

std::vector<ProcessorCore> usable_processor_cores() {
  std::vector<ProcessorCore> cores;
#if defined(__linux__)
  const long configured = sysconf(_SC_NPROCESSORS_CONF);
  // sched_getaffinity fails when the mask is smaller than the kernel's own, so there is room for
  // at least 1024 processors, even if sysconf returns -1.
  const int count = static_cast<int>(std::max(configured, 1024L));
  cpu_set_t* usable = CPU_ALLOC(count);
  const std::size_t size = CPU_ALLOC_SIZE(count);
  if (usable != nullptr && sched_getaffinity(0, size, usable) == 0) {
    for (int cpu = 0; cpu < count; ++cpu) {
      if (CPU_ISSET_S(cpu, size, usable))
        cores.push_back(core_of(cpu));
    }
  }
  CPU_FREE(usable);
#else
  // No affinity to respect; the online processors, each counted as a core.
  for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_ONLN); ++cpu)
    cores.push_back({-1, static_cast<int>(cpu)});
#endif
  return cores;
}

}  // namespace vorla
