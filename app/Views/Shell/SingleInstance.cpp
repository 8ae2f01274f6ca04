#include "Views/Shell/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

#include "Platform/AppIdentity.h"

namespace vfsapp {

QString SingleInstance::defaultName() {
  if (qEnvironmentVariableIsSet("VANTRELFS_INSTANCE_NAME"))
    return qEnvironmentVariable("VANTRELFS_INSTANCE_NAME");
  return AppIdentity::appId() + QLatin1Char('-') + QString::number(::getuid());
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

bool SingleInstance::listening() const { return m_server && m_server->isListening(); }

bool SingleInstance::handOverOrListen(const QStringList& links) {
  QLocalSocket socket;
  socket.connectToServer(m_name);
  if (socket.waitForConnected(2000)) {
    // An empty line alone asks the running instance to show itself.
    QByteArray message;
    for (const QString& link : links.isEmpty() ? QStringList{QString()} : links)
      message += link.toUtf8() + '\n';
    socket.write(message);
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {}
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(2000);
    return true;
  }
  QLocalServer::removeServer(m_name);  // a socket file left by a run that crashed
  m_server = new QLocalServer(this);
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  m_server->listen(m_name);
  connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
  return false;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    auto read = [this, socket, buffer] {
      *buffer += socket->readAll();
      qsizetype end;
      while ((end = buffer->indexOf('\n')) >= 0) {
        const QString link = QString::fromUtf8(buffer->left(end)).trimmed();
        buffer->remove(0, end + 1);
        Q_EMIT linkReceived(link);
      }
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    read();
  }
}

}  // namespace vfsapp
