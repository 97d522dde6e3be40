/*
 * Checks what the permission functions do on X11: no accessibility grant, pane names in both
 * directions, and the search for a sound settings program. Fake programs stand in for the
 * desktop's own.
 */
#include "platform/permissions.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "core/util/log.h"
#include "platform/linux/testing/program_test_support.h"

namespace vorla {
namespace {

TEST(PermissionsTest, X11HasNoAccessibilityGrant) {
  EXPECT_EQ(is_accessibility_trusted(), std::nullopt);
}

TEST(PermissionsTest, PaneNamesRoundTrip) {
  EXPECT_EQ(privacy_pane_name(PrivacyPane::Microphone), "Privacy_Microphone");
  EXPECT_EQ(parse_privacy_pane("Privacy_Accessibility"), PrivacyPane::Accessibility);
  EXPECT_EQ(parse_privacy_pane("Privacy_Camera"), std::nullopt);
}

// With only pavucontrol present, the two candidates before it fail to start. Once
// gnome-control-center exists it wins, as it comes first in the list. The second expectation holds
// both calls because the record adds up.
TEST(PermissionsTest, TheMicrophonePaneOpensTheFirstSoundSettingsFound) {
  testing::FakePrograms fakes;
  fakes.add("pavucontrol");
  open_privacy_pane(PrivacyPane::Microphone);
  EXPECT_EQ(fakes.calls_once("pavucontrol \n"), "pavucontrol \n");

  fakes.add("gnome-control-center");
  open_privacy_pane(PrivacyPane::Microphone);
  EXPECT_EQ(fakes.calls_once("pavucontrol \ngnome-control-center sound\n"),
            "pavucontrol \ngnome-control-center sound\n");
}

TEST(PermissionsTest, NoSoundSettingsIsOnlyAWarning) {
  auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
  configure_logging(*parse_log_filter("info"), lines);
  {
    testing::FakePrograms fakes;
    open_privacy_pane(PrivacyPane::Microphone);
    // This logs at debug level, which the "info" filter drops, so the one line expected below is
    // the sound settings warning.
    request_accessibility();
  }
  // Logging is global to the process; without this, later tests would go on writing into the ring
  // buffer.
  configure_logging(LogFilter{}, std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  const auto logged = lines->last_formatted();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("warning vorla_platform::linux::permissions: could not open the sound "
                           "settings: could not start gnome-control-center: not found in PATH; "
                           "could not start systemsettings: not found in PATH; could not start "
                           "pavucontrol: not found in PATH"),
            std::string::npos)
      << logged[0];
}

}  // namespace
}  // namespace vorla
