#pragma once

namespace vorla::bench {

// How far this process's resident size rises above where it stood when the object was made.
// Making one starts the kernel's high-water mark (VmHWM) again from the current resident size,
// so only one can be in use at a time.
class PeakRssGrowth {
 public:
  PeakRssGrowth();

  // The highest resident size since the object was made, less the starting one, in KiB.
  long kib() const;

 private:
  long baseline_kib_;
};

// `kib` KiB in MiB, as the memory counters report it.
inline double in_mib(long kib) {
  return static_cast<double>(kib) / 1024;
}

}  // namespace vorla::bench
