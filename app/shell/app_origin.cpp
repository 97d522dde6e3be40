#include "app/shell/app_origin.h"

#include <QWebEngineUrlScheme>

namespace vorla {

QUrl app_url(const QString& path) {
  QUrl url;
  url.setScheme(kAppScheme);
  url.setHost(kAppHost);
  url.setPath("/" + path);
  return url;
}

bool is_app_url(const QUrl& url) {
  return url.isValid() && url.scheme() == QLatin1String(kAppScheme) &&
         url.host() == QLatin1String(kAppHost) && url.port() == -1 && url.userInfo().isEmpty();
}

bool is_allowed_resource(const QUrl& url) {
  if (is_app_url(url))
    return true;
  if (url.scheme() == QLatin1String("data"))
    return true;
  // Blob URLs carry their creator's origin: blob:vorla://app/<uuid>.
  return url.scheme() == QLatin1String("blob") && is_app_url(QUrl(url.path()));
}

void register_app_scheme() {
  QWebEngineUrlScheme scheme(kAppScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure, so that the page is a secure context; local, so that no remote page can load it.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace vorla
