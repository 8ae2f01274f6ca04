// A virtual X display for the browser tests that need a real window system: drags (the offscreen
// platform ends every drag at once) and a screen of a given size. Xvfb picks a free display
// itself; the display is started before the application object and stopped (by its process id)
// when the test ends. Use VIRTUAL_DISPLAY_MAIN(TestClass, width, height) instead of QTEST_MAIN.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <string>

namespace vfsapp::test {

class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[0]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The display number arrives on the pipe once the server listens.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    qputenv("DISPLAY", QByteArray(":") + QByteArray::fromStdString(number));
    qputenv("QT_QPA_PLATFORM", "xcb");
    m_up = true;
  }
  ~VirtualDisplay() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  bool up() const { return m_up; }

 private:
  pid_t m_pid = -1;
  bool m_up = false;
};

}  // namespace vfsapp::test

#define VIRTUAL_DISPLAY_MAIN(TestClass, width, height)                         \
  int main(int argc, char** argv) {                                            \
    vfsapp::test::VirtualDisplay display(width, height);                       \
    if (!display.up()) {                                                       \
      std::fprintf(stderr, "Xvfb didn't start (scripts/setup installs it)\n"); \
      return 1;                                                                \
    }                                                                          \
    QApplication app(argc, argv);                                              \
    TestClass test;                                                            \
    QTEST_SET_MAIN_SOURCE_PATH                                                 \
    return QTest::qExec(&test, argc, argv);                                    \
  }
