#include "gui/app/version_request.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/app/app_paths.h"
#include "core/app/version_check.h"
#include "gui/common/hooks.h"

VersionCheck::VersionCheck(QObject* parent) : QObject(parent) {}

QString VersionCheck::update_link(const QString& text) {
  return "<a href=\"" + QString::fromStdString(cf::MakerWeb::download_page()) + "\">" + text.toHtmlEscaped() + "</a>";
}

void VersionCheck::start() {
  if (running()) return;
  body_.clear();
  too_long_ = false;
  QNetworkRequest request(gui_hooks().version_url);
  request.setTransferTimeout(gui_hooks().version_timeout_ms);
  reply_ = net_.get(request);
  connect(reply_, &QNetworkReply::readyRead, this, &VersionCheck::read_some);
  connect(reply_, &QNetworkReply::finished, this, &VersionCheck::done);
}

// A version number is a few bytes: more than the limit is not one, and is not read.
void VersionCheck::read_some() {
  if (read_some_of(reply_)) reply_->abort();
}

bool VersionCheck::read_some_of(QNetworkReply* reply) {
  const qint64 room = static_cast<qint64>(cf::kVersionReplyLimit) + 1 - body_.size();
  if (room > 0) body_ += reply->read(room);
  too_long_ = too_long_ || body_.size() > static_cast<qsizetype>(cf::kVersionReplyLimit);
  return too_long_;
}

// Any failure (no connection, an error status, the time-out) leaves the reply empty.
void VersionCheck::done() {
  QNetworkReply* reply = reply_;
  reply_.clear();
  if (!too_long_ && reply->isOpen()) read_some_of(reply);
  const bool ok = reply->error() == QNetworkReply::NoError && !too_long_;
  reply->deleteLater();
  emit finished(ok && cf::reply_names_newer_version(body_.toStdString()));
}
