#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/paste.h"

namespace vorla {

// The clipboard of a Wayland session through wl-clipboard's wl-copy and wl-paste, which
// reach it without the keyboard focus where the compositor offers data control (sway,
// Hyprland, KDE), and the paste shortcut typed through wtype's virtual keyboard (wlroots
// compositors). Each call runs one short-lived program; wl-copy leaves a process of its own
// behind that serves the text until another program takes the clipboard, so the text
// outlives this program too.
class WaylandClipboard final : public PasteBackend {
 public:
  struct Programs {
    std::filesystem::path copy;   // wl-copy
    std::filesystem::path paste;  // wl-paste
    std::filesystem::path type;   // wtype
  };

  // Another way to type Ctrl+V, for compositors without the virtual keyboard wtype needs.
  using KeystrokeFallback = std::function<Result<void>()>;

  // How long one of the programs may take before it counts as failed: a compositor without
  // data control leaves wl-clipboard waiting for a keyboard focus that may never come.
  static constexpr std::chrono::milliseconds kProgramTimeLimit{1500};

  // The programs from PATH; fails naming the first that is missing.
  static Result<std::unique_ptr<WaylandClipboard>> find(KeystrokeFallback fallback = {});
  explicit WaylandClipboard(Programs programs, KeystrokeFallback fallback = {})
      : programs_(std::move(programs)), fallback_(std::move(fallback)) {}

  // The clipboard's text in its richest plain-text type; empty when it holds no text or
  // nothing at all.
  Result<std::optional<std::string>> read_text() override;
  // Offers `text` as UTF-8 plain text under every plain-text type.
  Result<void> write_text(std::string text) override;
  // Ctrl+V through wtype, or through the fallback when wtype fails.
  Result<void> send_paste_keystroke() override;

 private:
  Programs programs_;
  KeystrokeFallback fallback_;
};

}  // namespace vorla
