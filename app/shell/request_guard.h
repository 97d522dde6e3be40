#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace vorla {

// Blocks every request of the app's pages that leaves the app's own origin, so that no
// remote content is ever loaded.
class RequestGuard final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace vorla
