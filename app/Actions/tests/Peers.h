// Peers of the item-action tests on 127.0.0.1, each started by its constructor and stopped by
// its process id when it goes: `rclone serve sftp` and moto's S3 server. Plus a boto3 call, the
// client we didn't write that judges what landed on S3, and a writer of the engine's
// rclone.conf sections for them.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "../../../engine/testsupport/sockets.h"

namespace vfsapp::test {

// A port of 127.0.0.1 nothing listens on (the kernel's pick).
inline int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Something accepts connections on the port.
inline bool listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(quint16(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

using vfs::testsupport::answersHttp;
using vfs::testsupport::listeningSocket;

class PeerProcess {
 public:
  // With `handOver` (a listening socket bound to `port`), the child gets it as its descriptor 3
  // and this object closes its own copy, so no other process can take the port in between.
  PeerProcess(const QString& program, const QStringList& args, int port, int handOver = -1,
              const QStringList& extraEnv = {})
      : m_port(port) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& k : env.keys())
      if (k.startsWith(QLatin1String("RCLONE_"))) env.remove(k);
    for (const QString& e : extraEnv) env.insert(e.section(u'=', 0, 0), e.section(u'=', 1));
    m_process.setProcessEnvironment(env);
    if (handOver >= 0)
      m_process.setChildProcessModifier([handOver] {
        if (handOver == 3)
          ::fcntl(3, F_SETFD, 0);
        else
          ::dup2(handOver, 3);  // the copy loses close-on-exec
      });
    m_process.start(program, args);
    m_process.waitForStarted(30000);
    if (handOver >= 0) ::close(handOver);
    // Up once it answers (a generous limit; no speed is asserted).
    m_up = QTest::qWaitFor([&] { return handOver >= 0 ? answersHttp(m_port) : listening(m_port); },
                           60000);
  }
  ~PeerProcess() {
    if (m_process.processId() > 0) ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(10000)) m_process.kill();
    m_process.waitForFinished(10000);
  }
  bool up() const { return m_up; }
  int port() const { return m_port; }
  QString log() { return QString::fromUtf8(m_process.readAll()); }

 private:
  int m_port;
  bool m_up = false;
  QProcess m_process;
};

// `rclone serve sftp DIR` with a user and password; `bwlimit` slows it down ("512k").
// It binds the port itself: rclone 1.60's serve commands take only an address (of the serve
// commands, only `serve docker` takes a socket handed over by systemd's LISTEN_FDS).
class SftpPeer {
 public:
  explicit SftpPeer(const QString& dir, const QString& bwlimit = {})
      : m_port(freePort()),
        m_process(QStringLiteral("rclone"), args(dir, m_port, bwlimit), m_port) {}
  bool up() const { return m_process.up(); }
  int port() const { return m_port; }
  // The rclone.conf section of a remote `name` that reaches this peer.
  QByteArray section(const QByteArray& name) const {
    QProcess obscure;
    obscure.start(QStringLiteral("rclone"), {QStringLiteral("obscure"), QStringLiteral("-")});
    obscure.write("pw");
    obscure.closeWriteChannel();
    obscure.waitForFinished(30000);
    const QByteArray pass = obscure.readAllStandardOutput().trimmed();
    return "[" + name + "]\ntype = sftp\nhost = 127.0.0.1\nport = " + QByteArray::number(m_port) +
           "\nuser = alice\npass = " + pass + "\nshell_type = none\n\n";
  }

 private:
  static QStringList args(const QString& dir, int port, const QString& bwlimit) {
    QStringList a{QStringLiteral("serve"),
                  QStringLiteral("sftp"),
                  dir,
                  QStringLiteral("--addr"),
                  QStringLiteral("127.0.0.1:%1").arg(port),
                  QStringLiteral("--user"),
                  QStringLiteral("alice"),
                  QStringLiteral("--pass"),
                  QStringLiteral("pw"),
                  QStringLiteral("--config"),
                  QStringLiteral("/dev/null")};
    if (!bwlimit.isEmpty()) a << QStringLiteral("--bwlimit") << bwlimit;
    return a;
  }
  int m_port;
  PeerProcess m_process;
};

// moto's S3 server; any credentials, no signatures checked. It serves on a socket this test
// binds and hands over (its web server takes an inherited listening socket when told it runs
// under its reloader), so no other test's server can take the port first.
class MotoPeer {
 public:
  MotoPeer()
      : m_port(0),
        m_socket(listeningSocket(m_port)),
        m_process(
            QStringLiteral("python3"),
            {QStringLiteral("-m"), QStringLiteral("moto.server"), QStringLiteral("-H"),
             QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port)},
            m_port, m_socket,
            {QStringLiteral("WERKZEUG_RUN_MAIN=true"), QStringLiteral("WERKZEUG_SERVER_FD=3")}) {}
  bool up() const { return m_process.up(); }
  QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
  QByteArray section(const QByteArray& name) const {
    return "[" + name + "]\ntype = s3\nprovider = Other\nendpoint = " + endpoint().toUtf8() +
           "\naccess_key_id = testing\nsecret_access_key = testing\nregion = "
           "us-east-1\nforce_path_style = true\n\n";
  }
  // Runs a Python snippet with `s3` a boto3 client of this peer (and `json` imported); answers
  // what it printed.
  QByteArray boto3(const QByteArray& snippet) const {
    QProcess py;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("AWS_CA_BUNDLE"));
    env.insert(QStringLiteral("AWS_ACCESS_KEY_ID"), QStringLiteral("testing"));
    env.insert(QStringLiteral("AWS_SECRET_ACCESS_KEY"), QStringLiteral("testing"));
    py.setProcessEnvironment(env);
    py.start(QStringLiteral("python3"), {QStringLiteral("-")});
    py.write("import boto3, json\ns3 = boto3.client('s3', endpoint_url='" + endpoint().toUtf8() +
             "', region_name='us-east-1')\n" + snippet + "\n");
    py.closeWriteChannel();
    py.waitForFinished(120000);
    const QByteArray err = py.readAllStandardError();
    if (!err.isEmpty()) qWarning("boto3: %s", err.constData());
    return py.readAllStandardOutput().trimmed();
  }

 private:
  int m_port;
  int m_socket;  // handed to the server and closed here once it started
  PeerProcess m_process;
};

// Appends sections to the rclone.conf the RealEngine of this test uses.
inline void addRemotes(const QByteArray& sections) {
  QFile conf(qEnvironmentVariable("VANTRELFS_RCLONE_CONFIG"));
  QVERIFY(conf.open(QIODevice::Append));
  conf.write(sections);
}

}  // namespace vfsapp::test
