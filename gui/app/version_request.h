#pragma once
// Check_Version: asks the maker's version service whether a newer version exists.
// The request runs in the background and gives up after a time-out, so a dead
// network never freezes a window.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;

class VersionCheck : public QObject {
  Q_OBJECT
 public:
  explicit VersionCheck(QObject* parent = nullptr);

  // Starts a request unless one is running; finished() follows in any case.
  void start();
  bool running() const { return !reply_.isNull(); }

  // The update link: the download page, labelled with `text`.
  static QString update_link(const QString& text);

 signals:
  void finished(bool newer);

 private:
  void read_some();
  // Reads what has arrived, up to just over the limit; true once the reply is too long.
  bool read_some_of(QNetworkReply* reply);
  void done();

  QNetworkAccessManager net_;
  QPointer<QNetworkReply> reply_;
  QByteArray body_;
  bool too_long_ = false;
};
