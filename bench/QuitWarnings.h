// Makes a bench fail on the warnings that mean a worker outlived its owner: a thread still
// holding a lock, or still running, when the objects it uses are destroyed. They come from
// destructors, often after main() has returned, so the handler ends the process there and then
// with exit status 3 (a bench's figures are printed by then). Install it first thing in main().
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <unistd.h>

namespace benchsupport {

inline QtMessageHandler& previousHandler() {
  static QtMessageHandler previous = nullptr;
  return previous;
}

inline void failOnQuitWarnings(QtMsgType type, const QMessageLogContext& context,
                               const QString& message) {
  if (message.contains(QLatin1String("destroying locked mutex")) ||
      message.contains(QLatin1String("Destroyed while thread"))) {
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "%s\nFAILED: a worker outlived its owner\n", text.constData());
    std::fflush(nullptr);
    ::_exit(3);
  }
  if (previousHandler())
    previousHandler()(type, context, message);
  else
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

inline void installQuitWarnings() {
  previousHandler() = qInstallMessageHandler(failOnQuitWarnings);
}

}  // namespace benchsupport
