#pragma once

#include <QWebEnginePage>

namespace vorla {

// A page that stays on the app's own origin: navigation anywhere else is refused, and no
// page may open windows. Console messages go to the log.
class GuardedPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;
};

}  // namespace vorla
