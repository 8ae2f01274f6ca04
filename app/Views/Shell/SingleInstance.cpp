/*
 * Decides at launch whether this process hands its links to a running instance or becomes that
 * instance. handOverOrListen tries the socket as a client first and turns into the server only if
 * that fails. As the server, accept checks each connection's user and serve cuts the incoming
 * bytes into lines, each sent on through linkReceived.
 */
#include "Views/Shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/AppIdentity.h"

namespace vfsapp {

namespace {

QString socketIn(const QString& folder) {
  return folder + u'/' + AppIdentity::appId() + QStringLiteral(".instance");
}

}  // namespace

bool SingleInstance::isPrivateFolder(const QString& folder) {
  struct stat st {};
  // lstat looks at the path itself, so a symbolic link is refused even when it leads to a private
  // folder.
  if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &st) != 0) return false;
  // The mask 077 covers the group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and
  // fails.
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString SingleInstance::defaultName() {
  if (qEnvironmentVariableIsSet("VANTRELFS_INSTANCE_NAME"))
    return qEnvironmentVariable("VANTRELFS_INSTANCE_NAME");
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (isPrivateFolder(runtime)) return socketIn(runtime);
  // No private runtime folder: one of our own in the temporary folder. Made 0700; a folder of
  // that name that someone else made first (or opened to others) is never used.
  const QString own =
      QDir::tempPath() + u'/' + AppIdentity::appId() + u'-' + QString::number(::getuid());
  ::mkdir(QFile::encodeName(own).constData(), 0700);
  // The result of mkdir isn't needed: it also fails when the folder exists from an earlier run,
  // and this check decides in both cases.
  if (isPrivateFolder(own)) return socketIn(own);
  return {};
}

bool SingleInstance::peerIsThisUser(qintptr socketDescriptor) {
  struct ucred peer {};
  socklen_t length = sizeof peer;
  // The kernel supplies these credentials, not the peer; if they can't be read, the answer is no.
  if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
    return false;
  return peer.uid == ::getuid();
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

// Tells apart the two cases in which handOverOrListen answers false: listening, or running without
// the guard.
bool SingleInstance::listening() const { return m_server && m_server->isListening(); }

bool SingleInstance::handOverOrListen(const QStringList& links) {
  if (m_name.isEmpty()) return false;  // no safe place: this run goes without the guard
  QLocalSocket socket;
  socket.connectToServer(m_name);
  if (socket.waitForConnected(2000) && peerIsThisUser(socket.socketDescriptor())) {
    // An empty line alone asks the running instance to show itself.
    QByteArray message;
    // The links "a" and "b" become "a\nb\n"; no links become "\n".
    for (const QString& link : links.isEmpty() ? QStringList{QString()} : links)
      message += link.toUtf8() + '\n';
    socket.write(message);
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {}
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(2000);
    return true;
  }
  socket.abort();
  QLocalServer::removeServer(m_name);  // a socket file left by a run that crashed
  m_server = new QLocalServer(this);
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  m_server->listen(m_name);
  connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
  return false;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    serve(socket);
  }
}

void SingleInstance::serve(QLocalSocket* socket) {
  // One byte above the limit, so that going over it can be noticed: after 65,000 bytes at most 537
  // more are read, and the last of them makes 65,537.
  socket->setReadBufferSize(kMaxBytes + 1);
  // Shared with the lambda, because both values must outlive this call and last from one readyRead
  // to the next.
  auto buffer = std::make_shared<QByteArray>();
  auto received = std::make_shared<qsizetype>(0);
  auto read = [this, socket, buffer, received] {
    const QByteArray chunk = socket->read(kMaxBytes + 1 - *received);
    *received += chunk.size();
    if (*received > kMaxBytes) {
      // More than any launch sends: none of it is taken.
      buffer->clear();
      socket->disconnect(this);
      socket->abort();
      socket->deleteLater();
      return;
    }
    *buffer += chunk;
    // An unfinished line waits in the buffer: "ab\ncd" emits "ab" and keeps "cd" until its newline
    // comes.
    qsizetype end;
    while ((end = buffer->indexOf('\n')) >= 0) {
      const QString link = QString::fromUtf8(buffer->left(end)).trimmed();
      buffer->remove(0, end + 1);
      Q_EMIT linkReceived(link);
    }
  };
  connect(socket, &QLocalSocket::readyRead, this, read);
  // Bytes may have arrived before readyRead was connected, and no signal would come for them.
  read();
}

}  // namespace vfsapp
