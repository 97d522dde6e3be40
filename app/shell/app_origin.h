#pragma once

#include <QString>
#include <QUrl>

namespace vorla {

// The web interface is served from vorla://app/ and nowhere else.
inline constexpr char kAppScheme[] = "vorla";
inline constexpr char kAppHost[] = "app";

// vorla://app/<path>
QUrl app_url(const QString& path);

// True for a URL of the app's own origin.
bool is_app_url(const QUrl& url);

// True for what a page of the app may load: its own origin and inline data.
bool is_allowed_resource(const QUrl& url);

// Declares the scheme to the web engine; must run before the QApplication exists.
void register_app_scheme();

}  // namespace vorla
