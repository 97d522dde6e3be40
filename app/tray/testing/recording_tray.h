#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/tray/tray_handles.h"

namespace vorla::testing {

// Records every change to the tray as one line ("status Klar", "pause Fortsett (on)"), in
// order; changes may come from any thread.
class RecordingTray final : public TrayHandles {
 public:
  void set_image(TrayImage image) override {
    const char* names[] = {"ring", "disc", "ring+dot"};
    record(std::string("image ") + names[static_cast<int>(image)]);
  }
  void set_tooltip(const std::string& text) override { record("tooltip " + text); }
  void set_status_text(const std::string& text) override { record("status " + text); }
  void set_pause_item(const std::string& text, bool enabled) override {
    record("pause " + text + (enabled ? " (on)" : " (off)"));
  }
  void set_update_text(const std::string& text) override { record("update " + text); }
  void disable_pause_item() override { record("pause (off)"); }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // The lines that start with `prefix`.
  std::vector<std::string> calls_starting_with(std::string_view prefix) const {
    std::vector<std::string> matching;
    for (auto& call : calls())
      if (call.starts_with(prefix))
        matching.push_back(std::move(call));
    return matching;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  void record(std::string line) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(line));
  }

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace vorla::testing
