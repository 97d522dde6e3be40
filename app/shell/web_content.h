#pragma once

#include <QString>

#include "app/commands/command_handler.h"

class QObject;
class QWebEngineProfile;
class QWebEngineView;

namespace vorla {

class Bridge;

// Loads the app's page into `view` with a guarded page and a web channel whose `bridge`
// object knows the window as `label`. Returns that bridge, owned by the page.
Bridge& load_app_page(QWebEngineView& view, QWebEngineProfile& profile, const QString& label,
                      CommandHandler handler);

// The profile both windows share: kept in memory only, serving the app's scheme and
// blocking every request outside the app's origin.
QWebEngineProfile& make_app_profile(QObject& owner);

}  // namespace vorla
