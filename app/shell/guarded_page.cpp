/*
 * Overrides three hooks that the web engine calls on a page: navigation is allowed or refused by
 * the address alone, requests for new windows get no page, and console output is passed to the
 * log.
 */
#include "app/shell/guarded_page.h"

#include "app/shell/app_origin.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger web_log{"vorla_lib::web"};

}  // namespace

// The navigation type and the main-frame flag are ignored, so a frame inside the page is held to
// the same origin as the page itself.
bool GuardedPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  if (is_app_url(url))
    return true;
  web_log->warn("blocked navigation to {}", url.toString().toStdString());
  return false;
}

QWebEnginePage* GuardedPage::createWindow(WebWindowType) {
  web_log->warn("blocked a page's request for a new window");
  return nullptr;
}

void GuardedPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                           const QString& message, int line,
                                           const QString& source) {
  // Page messages are logged one step below their own level: errors as warnings, warnings as info,
  // the rest as debug.
  const auto spd_level = level == ErrorMessageLevel     ? spdlog::level::warn
                         : level == WarningMessageLevel ? spdlog::level::info
                                                        : spdlog::level::debug;
  web_log->log(spd_level, "{}:{}: {}", source.toStdString(), line, message.toStdString());
}

}  // namespace vorla
