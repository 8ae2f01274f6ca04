// One running application per user: the first launch listens on a local socket in the user's
// private runtime folder; a later launch hands its links (one a line) to it and exits, so a
// second engine never starts on the same data folder.
//
// The socket lives in $XDG_RUNTIME_DIR when that folder is the user's own and closed to others
// (0700), else in a folder of the user's own under the temporary folder, made 0700 and checked
// before use; when neither is safe the application runs without the guard. Both ends check that
// the other runs under the same user, and one connection may send at most kMaxBytes (a link is a
// few KiB at most): a connection that sends more is cut off there, and the line it was sending
// is never taken.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace vfsapp {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The most one connection may send, all its links together.
  static constexpr qsizetype kMaxBytes = 64 * 1024;

  // The socket's path: "<runtime folder>/io.vantrel.VantrelFS.instance"; empty when no safe
  // folder exists. VANTRELFS_INSTANCE_NAME stands in for it when set.
  static QString defaultName();
  // Whether `folder` is a real folder (no link) owned by this user with no access for others.
  static bool isPrivateFolder(const QString& folder);
  // Whether the other end of a connected local socket runs under this user.
  static bool peerIsThisUser(qintptr socketDescriptor);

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
  void serve(QLocalSocket* socket);
  QString m_name;
  QLocalServer* m_server = nullptr;
};

}  // namespace vfsapp
