#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

#include "app/commands/command_handler.h"
#include "app/shell/ui_dispatcher.h"

namespace vorla {

// The one object a window's page reaches through QWebChannel, registered as `bridge`.
// The page calls `call(id, name, argsJson)` and gets `reply(id, ok, json)`; events come as
// `event(name, payloadJson)`. JSON travels as text so that key order survives. A failed
// command's reply carries {"kind":…,"message":…} (see failure_to_json).
class Bridge final : public QObject {
  Q_OBJECT
  // The window's label, "main" or "overlay": the page tells the windows apart by it.
  Q_PROPERTY(QString label READ label CONSTANT)

 public:
  // `page_url` gives the address of the document currently in the page; calls are only
  // served while it is of the app's own origin.
  Bridge(QString label, CommandHandler handler, std::function<QUrl()> page_url,
         QObject* parent = nullptr);

  QString label() const { return label_; }

  Q_INVOKABLE void call(const QString& id, const QString& name, const QString& args_json);

  // Sends an event to this window's page.
  void send_event(const QString& name, const QString& payload_json);

 signals:
  void reply(const QString& id, bool ok, const QString& json);
  void event(const QString& name, const QString& payload_json);

 private:
  QString label_;
  CommandHandler handler_;
  std::function<QUrl()> page_url_;
  UiDispatcher ui_;
};

}  // namespace vorla
