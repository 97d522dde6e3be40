/*
 * Passes requests that is_allowed_resource accepts untouched, and logs and blocks the others
 * before anything is fetched from them.
 */
#include "app/shell/request_guard.h"

#include "app/shell/app_origin.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger shell_log{"vorla_lib::shell"};

}  // namespace

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (is_allowed_resource(info.requestUrl()))
    return;
  shell_log->warn("blocked a request to {}", info.requestUrl().toString().toStdString());
  info.block(true);
}

}  // namespace vorla
