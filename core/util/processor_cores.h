#pragma once

#include <compare>
#include <span>
#include <string>
#include <vector>

namespace vorla {

// The physical core a logical processor belongs to: its package and its core in that
// package. The siblings of one core (simultaneous multithreading) share both.
struct ProcessorCore {
  int package;
  int core;

  auto operator<=>(const ProcessorCore&) const = default;
};

// How many different physical cores `processors` sit on.
int count_physical_cores(std::span<const ProcessorCore> processors);

// The cores of the logical processors this process may run on (its affinity), as the system
// describes them. A processor whose place is not known counts as a core of its own; empty
// when not even the processors are known.
std::vector<ProcessorCore> usable_processor_cores();

// The processor's model name as the system gives it ("AMD Ryzen 7 7840U …"); empty when it
// does not.
std::string processor_name();

}  // namespace vorla
