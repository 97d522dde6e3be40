#include "app/shell/request_guard.h"

#include "app/shell/app_origin.h"
#include "core/util/log.h"

namespace vorla {

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (is_allowed_resource(info.requestUrl()))
    return;
  static const auto log = vorla::logger("vorla_lib::shell");
  log->warn("blocked a request to {}", info.requestUrl().toString().toStdString());
  info.block(true);
}

}  // namespace vorla
