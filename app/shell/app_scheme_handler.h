#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace vorla {

// Serves the web interface from the files embedded in the program, inflating each on
// request, plus Qt's own qwebchannel.js. Anything else is "not found".
class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace vorla
