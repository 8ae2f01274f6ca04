// One of the engine's test peers (the loopback OpenSSH server, the fake Garage admin API, the
// fake Cloudflare API, rclone's sftp and WebDAV servers, moto's S3 server) for the application's
// tests, run through the testpeer program built from engine/testsupport, and stopped by its pid
// when the object goes (with the server it started). SftpPeer and MotoPeer
// (Actions/tests/Peers.h) wrap the sftp and moto kinds.
//
//   TestPeer sshd(QStringLiteral("sshd"), {QStringLiteral("--home-from"), fixture});
//   if (sshd.skipped()) QSKIP(qPrintable(sshd.error()));
//   QVERIFY2(sshd.error().isEmpty(), qPrintable(sshd.error()));
//   sshd.value("port"), sshd.value("user"), sshd.value("keyFile"), sshd.value("knownHosts") …
//   TestPeer garage(QStringLiteral("garage"));
//   garage.command({{"do", "addBucket"}, {"alias", "photos"}})  // the bucket's id
//
// What each peer tells at start and the commands it takes: engine/testsupport/testpeer/.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

#include "Client/Codec.h"

namespace vfsapp::test {

class TestPeer {
 public:
  // kind: "sshd", "garage", "cloudflare", "sftp", "webdav" or "moto"; options as the program
  // takes them.
  explicit TestPeer(const QString& kind, const QStringList& options = {});
  ~TestPeer();
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  // Empty while the peer runs; else why it doesn't.
  const QString& error() const { return m_error; }
  // The peer can't run on this machine (sshd without root or openssh-server); error() says why.
  bool skipped() const { return m_skipped; }
  // What the peer told at start.
  const Json& info() const { return m_info; }
  // A text member of info(); a number is given as its decimal text.
  QString value(const char* key) const;

  // Runs one command and returns its result; a refused command gives {"error": <text>}.
  Json command(const Json& command);

 private:
  std::optional<Json> readLine(int limitMs);

  QProcess m_process;
  Json m_info = Json::object();
  QString m_error;
  bool m_skipped = false;
};

}  // namespace vfsapp::test
