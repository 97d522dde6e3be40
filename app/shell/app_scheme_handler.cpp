#include "app/shell/app_scheme_handler.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>

#include "app/shell/app_origin.h"
#include "app/shell/embedded_assets.h"
#include "core/util/log.h"

namespace vorla {
namespace {

constinit TargetLogger shell_log{"vorla_lib::shell"};

// The page loads qwebchannel.js from its own origin; Qt keeps the file in its resources.
constexpr char kWebChannelScript[] = "qwebchannel.js";

// The web engine reads the buffer after this function has returned, so it lives on the heap, with
// the job as the parent that deletes it.
void reply_with(QWebEngineUrlRequestJob& job, const QByteArray& mime, QByteArray body) {
  auto* buffer = new QBuffer(&job);
  buffer->setData(std::move(body));
  buffer->open(QIODevice::ReadOnly);
  job.reply(mime, buffer);
}

}  // namespace

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (!is_app_url(url) || job->requestMethod() != "GET") {
    shell_log->warn("refused web request {} {}", job->requestMethod().toStdString(),
                    url.toString().toStdString());
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // Drops the leading slash: "/assets/x.js" becomes "assets/x.js", and "/" becomes empty and so
  // means index.html.
  QString path = url.path().mid(1);
  if (path.isEmpty())
    path = "index.html";

  // Handled before the asset lookup because this one file comes from Qt's resources, uncompressed.
  if (path == QLatin1String(kWebChannelScript)) {
    QFile script(":/qtwebchannel/qwebchannel.js");
    if (!script.open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    reply_with(*job, "text/javascript", script.readAll());
    return;
  }

  const std::string asset_path = path.toStdString();
  const auto asset = find_embedded_asset(asset_path);
  if (!asset) {
    shell_log->debug("no web asset {}", asset_path);
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto body = gunzip(asset->gzipped);
  if (!body) {
    shell_log->error("web asset {} is damaged: {}", asset_path, body.error().display());
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  reply_with(*job, QByteArray(mime_type_for(asset_path).data()), QByteArray::fromStdString(*body));
}

}  // namespace vorla
