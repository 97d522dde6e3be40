#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/state/shell.h"

namespace vorla::testing {

// Records what the core asks of the desktop, one line per call ("status {...}",
// "overlay show 830,948", "overlay hide"), and lets a test wait for lines to arrive.
class FakeShell final : public Shell {
 public:
  void emit_event(std::string_view name, std::string payload_json) override;
  std::optional<Monitor> primary_monitor() const override { return monitor; }
  std::optional<Monitor> overlay_current_monitor() const override { return std::nullopt; }
  std::optional<PhysicalSize> overlay_outer_size() const override { return PhysicalSize{260, 60}; }
  void show_overlay(std::optional<PhysicalPosition> position) override;
  void hide_overlay() override;
  void show_main_window() override;
  void exit(int code) override;
  void restart() override;

  std::vector<std::string> calls() const;
  // Only the lines that start with `prefix`, e.g. "status ".
  std::vector<std::string> calls_starting_with(std::string_view prefix) const;
  // Blocks (real time, at most 10 s) until `matches` holds for the lines so far.
  bool wait_until(const std::function<bool(const std::vector<std::string>&)>& matches) const;
  // Blocks until at least `count` lines start with `prefix`.
  bool wait_for(std::string_view prefix, std::size_t count) const;

  std::optional<Monitor> monitor = Monitor{0, 0, 1920, 1080, 1.0};

 private:
  void record(std::string line);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> calls_;
};

}  // namespace vorla::testing
