/*
 * Carries commands from a page to the command handler and brings replies and events back as
 * signals. call() checks the page's origin, passes the command on with a callback, and the
 * callback posts the reply to the UI thread. The id given by the page travels along unchanged, so
 * replies can be matched to calls in whatever order they finish.
 */
#include "app/shell/bridge.h"

#include <utility>

#include "app/commands/failure_json.h"
#include "app/shell/app_origin.h"
#include "core/util/echoed_text.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger shell_log{"vorla_lib::shell"};

QString failure_json(const Error& error) {
  return QString::fromStdString(failure_to_json(error));
}

}  // namespace

Bridge::Bridge(QString label, CommandHandler handler, std::function<QUrl()> page_url,
               QObject* parent)
    : QObject(parent),
      label_(std::move(label)),
      handler_(std::move(handler)),
      page_url_(std::move(page_url)),
      ui_(*this) {}

void Bridge::call(const QString& id, const QString& name, const QString& args_json) {
  // Asked anew on each call, since the page may have navigated since the last one.
  const QUrl origin = page_url_();
  if (!is_app_url(origin)) {
    shell_log->warn("refused command {} from {}", echoed_text(name.toStdString()),
                    origin.toString().toStdString());
    // A refused call is answered too, so the page is not left waiting for that id.
    emit reply(id, false, failure_json(Error("Kommandoen er avvist.")));
    return;
  }
  // The reply may come from another thread; it reaches the page on the UI thread.
  handler_(name.toStdString(), args_json.toStdString(),
           [this, ui = ui_, id, name](Result<std::string> result) {
             const bool ok = result.has_value();
             QString json = ok ? QString::fromStdString(*result) : failure_json(result.error());
             // The values are captured by copy or move because the posted function may run after
             // this callback has returned.
             ui.post([this, id, name, ok, json = std::move(json)] {
               shell_log->debug("answered {} ({})", echoed_text(name.toStdString()),
                                ok ? "ok" : "error");
               emit reply(id, ok, json);
             });
           });
}

void Bridge::send_event(const QString& name, const QString& payload_json) {
  emit event(name, payload_json);
}

}  // namespace vorla
