// The tray icon follows the desktop's tray host as it comes and goes, under a virtual display of
// its own (Xvfb, started before the application object) with trayer as the host, started after the
// application and stopped again: a host that appears gets the icon, and with it closing the last
// window no longer quits; a host that goes away is the icon's removal ("both" becomes "dock",
// "menuBar" stays), and closing quits again so the application is never left out of reach.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QtTest>
#include <cstdio>
#include <string>

#include "Platform/Preferences.h"
#include "Views/Shell/VantrelFSApp.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

class TrayHostTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    test::pinEnvironment();
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(), "the display already has a tray host");
  }

  void followsATrayHostThatStartsLater_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("afterRemoval");
    QTest::newRow("tray only") << "menuBar"
                               << "menuBar";
    QTest::newRow("taskbar and tray") << "both"
                                      << "dock";
  }
  void followsATrayHostThatStartsLater() {
    QFETCH(QString, stored);
    QFETCH(QString, afterRemoval);
    test::RealEngine engine;
    Preferences::setText(QString::fromLatin1(Preferences::kAppPresence), stored);
    VantrelFSApp app;
    app.openMainWindow();
    QVERIFY(app.trayInserted());
    QVERIFY(!app.trayShown());
    QVERIFY(QApplication::quitOnLastWindowClosed());

    QProcess trayer;
    trayer.start(QStringLiteral("trayer"),
                 {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--widthtype"),
                  QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120")});
    QVERIFY(trayer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(app.trayShown(), 60000);
    QVERIFY(!QApplication::quitOnLastWindowClosed());

    trayer.kill();
    QVERIFY(trayer.waitForFinished(60000));
    QTRY_VERIFY_WITH_TIMEOUT(!app.trayShown(), 60000);
    QCOMPARE(Preferences::appPresence(), afterRemoval);
    QVERIFY(QApplication::quitOnLastWindowClosed());
    Preferences::open()->remove(QString::fromLatin1(Preferences::kAppPresence));
  }
};

// Runs the test on a virtual display of its own, without a session bus (so Qt docks its icon
// through the X tray protocol that trayer speaks).
int main(int argc, char** argv) {
  int fds[2];
  if (::pipe(fds) != 0) return 1;
  const pid_t xvfb = ::fork();
  if (xvfb == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string display;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') display += c;
  ::close(fds[0]);
  if (display.empty()) {
    std::fprintf(stderr, "TrayHostTest: Xvfb didn't start\n");
    return 1;
  }
  ::setenv("DISPLAY", (":" + display).c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  int status = 0;
  {
    QApplication app(argc, argv);
    TrayHostTest test;
    status = QTest::qExec(&test, argc, argv);
  }
  ::kill(xvfb, SIGTERM);
  ::waitpid(xvfb, nullptr, 0);
  return status;
}
#include "TrayHostTest.moc"
