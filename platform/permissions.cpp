/*
 * Turns a privacy pane into its settings name and back, both through one table so that the two
 * directions cannot disagree.
 */
#include "platform/permissions.h"

#include "core/settings/enum_text.h"

namespace vorla {
namespace {

constexpr EnumText<PrivacyPane> kPaneNames[] = {
    {PrivacyPane::Accessibility, "Privacy_Accessibility"},
    {PrivacyPane::Microphone, "Privacy_Microphone"},
};

}  // namespace

std::string_view privacy_pane_name(PrivacyPane pane) {
  return text_of<PrivacyPane>(kPaneNames, pane);
}

std::optional<PrivacyPane> parse_privacy_pane(std::string_view name) {
  return value_of<PrivacyPane>(kPaneNames, name);
}

}  // namespace vorla
