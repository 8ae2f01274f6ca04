// `rclone serve sftp` on a free port of 127.0.0.1 for the editor's tests and pictures: started by
// the constructor, stopped by its pid in the destructor.
#pragma once

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace vfsapp::test {

class SftpPeer {
 public:
  SftpPeer(const QString& user, const QString& pass) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    m_port = probe.serverPort();
    probe.close();
    QDir(m_dir.path()).mkpath(QStringLiteral("served"));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(
        QStringLiteral("rclone"),
        {QStringLiteral("serve"), QStringLiteral("sftp"), folder(), QStringLiteral("--addr"),
         QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("--user"), user,
         QStringLiteral("--pass"), pass, QStringLiteral("--config"), QStringLiteral("/dev/null")});
    m_process.waitForStarted();
    // The first start makes host keys: allow it a while.
    m_ready = QTest::qWaitFor(
        [this] {
          QTcpSocket s;
          s.connectToHost(QHostAddress::LocalHost, m_port);
          return s.waitForConnected(200);
        },
        60000);
  }
  ~SftpPeer() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.terminate();  // SIGTERM to this peer's pid only
      if (!m_process.waitForFinished(10000)) m_process.kill();
    }
  }
  bool ready() const { return m_ready; }
  quint16 port() const { return m_port; }
  QString folder() const { return m_dir.filePath(QStringLiteral("served")); }

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  quint16 m_port = 0;
  bool m_ready = false;
};

}  // namespace vfsapp::test
