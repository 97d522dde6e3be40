#pragma once

#include <optional>
#include <string>

#include "app/state/status.h"
#include "app/tray/tray_handles.h"

namespace vorla {

// The tray image that stands for `status`.
TrayImage tray_image_for(const Status& status);

// Brings icon, tooltip, status line and pause item in step with `status`. While an update
// is being installed only the icon and the tooltip follow; the status line and the pause
// item keep the download messages.
void refresh_tray(TrayHandles& tray, const Status& status, bool updating);

// The status line shows `text` (an update's download progress); pausing is disabled.
void show_tray_message(TrayHandles& tray, const std::string& text);

// The update item names the available version, or offers to look for one.
void set_update_item(TrayHandles& tray, const std::optional<std::string>& version);

}  // namespace vorla
