// Peers of the application's tests on 127.0.0.1, each run by the testpeer program (TestPeer)
// and stopped by its process id when it goes: rclone's sftp server and moto's S3 server. Plus a
// boto3 call, the client we didn't write that judges what landed on S3, and a writer of the
// engine's rclone.conf sections for them.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "testsupport/TestPeer.h"

namespace vfsapp::test {

struct SftpOptions {
  QString dir;  // the folder served; empty: a fresh folder of the peer's own (folder())
  QString user = QStringLiteral("alice");
  QString pass = QStringLiteral("pw");
  QString bwlimit;  // "512k", "8M": slows transfers so that a pause lands mid-file
};

// `rclone serve sftp` of a folder with a user and password.
class SftpPeer {
 public:
  explicit SftpPeer(const QString& dir, const QString& bwlimit = {})
      : SftpPeer(SftpOptions{dir, QStringLiteral("alice"), QStringLiteral("pw"), bwlimit}) {}
  explicit SftpPeer(const SftpOptions& options)
      : m_peer(QStringLiteral("sftp"), arguments(options)) {}

  bool up() const { return m_peer.error().isEmpty(); }
  // Why the peer doesn't run, or empty.
  const QString& error() const { return m_peer.error(); }
  int port() const { return m_peer.value("port").toInt(); }
  QString folder() const { return m_peer.value("dir"); }
  QString user() const { return m_peer.value("user"); }
  QString pass() const { return m_peer.value("password"); }
  // The rclone.conf section of a remote `name` that reaches this peer.
  QByteArray section(const QByteArray& name) const {
    QProcess obscure;
    obscure.start(QStringLiteral("rclone"), {QStringLiteral("obscure"), QStringLiteral("-")});
    obscure.write(pass().toUtf8());
    obscure.closeWriteChannel();
    obscure.waitForFinished(30000);
    const QByteArray obscured = obscure.readAllStandardOutput().trimmed();
    return "[" + name + "]\ntype = sftp\nhost = 127.0.0.1\nport = " + QByteArray::number(port()) +
           "\nuser = " + user().toUtf8() + "\npass = " + obscured + "\nshell_type = none\n\n";
  }

 private:
  static QStringList arguments(const SftpOptions& o) {
    QStringList a{QStringLiteral("--user"), o.user, QStringLiteral("--pass"), o.pass};
    if (!o.dir.isEmpty()) a << QStringLiteral("--dir") << o.dir;
    if (!o.bwlimit.isEmpty()) a << QStringLiteral("--bwlimit") << o.bwlimit;
    return a;
  }

  TestPeer m_peer;
};

// moto's S3 server; any credentials, no signatures checked.
class MotoPeer {
 public:
  MotoPeer() : m_peer(QStringLiteral("moto")) {}
  bool up() const { return m_peer.error().isEmpty(); }
  // Why the peer doesn't run, or empty.
  const QString& error() const { return m_peer.error(); }
  QString endpoint() const { return m_peer.value("endpoint"); }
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
  TestPeer m_peer;
};

// Appends sections to the rclone.conf the RealEngine of this test uses.
inline void addRemotes(const QByteArray& sections) {
  QFile conf(qEnvironmentVariable("VANTRELFS_RCLONE_CONFIG"));
  QVERIFY(conf.open(QIODevice::Append));
  conf.write(sections);
}

}  // namespace vfsapp::test
