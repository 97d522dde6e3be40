#include "app/shell/web_content.h"

#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/shell/app_origin.h"
#include "app/shell/app_scheme_handler.h"
#include "app/shell/bridge.h"
#include "app/shell/guarded_page.h"
#include "app/shell/request_guard.h"

namespace vorla {

QWebEngineProfile& make_app_profile(QObject& owner) {
  // No storage name: an off-the-record profile that writes nothing to disk.
  auto* profile = new QWebEngineProfile(&owner);
  profile->installUrlSchemeHandler(kAppScheme, new AppSchemeHandler(profile));
  profile->setUrlRequestInterceptor(new RequestGuard(profile));
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  auto* settings = profile->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  // The history page copies a dictation's text. Only the app's own pages ever load in this
  // profile (see GuardedPage and RequestGuard), so no other origin gets the clipboard.
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  return *profile;
}

Bridge& load_app_page(QWebEngineView& view, QWebEngineProfile& profile, const QString& label,
                      CommandHandler handler) {
  auto* page = new GuardedPage(&profile, &view);
  auto* bridge = new Bridge(
      label, std::move(handler), [page] { return page->url(); }, page);
  auto* channel = new QWebChannel(page);
  channel->registerObject("bridge", bridge);
  page->setWebChannel(channel);
  view.setPage(page);
  page->load(app_url("index.html"));
  return *bridge;
}

}  // namespace vorla
