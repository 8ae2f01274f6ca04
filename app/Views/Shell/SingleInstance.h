// One running application per user: the first launch listens on a local socket named after the
// application id and the user; a later launch hands its links (one a line) to it and exits, so a
// second engine never starts on the same data folder.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace vfsapp {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // "io.vantrel.VantrelFS-<user>"; VANTRELFS_INSTANCE_NAME stands in for it when set.
  static QString defaultName();
  explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);

  // Hands `links` to a running instance and answers true when one took them; otherwise starts
  // listening (replacing a socket left by a crashed run) and answers false.
  bool handOverOrListen(const QStringList& links);
  bool listening() const;

 Q_SIGNALS:
  // Another launch handed over a link (or asked to be shown: an empty link).
  void linkReceived(const QString& link);

 private:
  void accept();
  QString m_name;
  QLocalServer* m_server = nullptr;
};

}  // namespace vfsapp
