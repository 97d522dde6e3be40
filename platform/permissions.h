#pragma once

#include <optional>
#include <string_view>

namespace vorla {

// The privacy settings the program sends the user to.
enum class PrivacyPane { Accessibility, Microphone };

// The pane names "Privacy_Accessibility" and "Privacy_Microphone".
std::string_view privacy_pane_name(PrivacyPane pane);
std::optional<PrivacyPane> parse_privacy_pane(std::string_view name);

// Whether the program may observe the keyboard and type into other applications.
// Empty where the system has no such grant (X11), so the window hides the question.
std::optional<bool> is_accessibility_trusted();

// Asks the system to prompt the user for that grant, and shows where it is given.
void request_accessibility();

// Opens the system settings where the user grants `pane`. A failure is only logged.
void open_privacy_pane(PrivacyPane pane);

}  // namespace vorla
