#include "Browser/ThumbnailWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <cstring>
#include <memory>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <utility>

namespace vfsapp {

namespace {

constexpr char kMagic[4] = {'V', 'F', 'T', '1'};
constexpr qint64 kHeader = 12;

QString kindArgument(ThumbnailKind kind) {
  return kind == ThumbnailKind::Pdf ? QStringLiteral("pdf") : QStringLiteral("image");
}

void putInt(QByteArray& out, quint32 value) {
  for (int shift = 0; shift < 32; shift += 8) out.append(char((value >> shift) & 0xff));
}

quint32 getInt(const QByteArray& in, qsizetype at) {
  quint32 value = 0;
  for (int i = 0; i < 4; ++i) value |= quint32(quint8(in[at + i])) << (8 * i);
  return value;
}

}  // namespace

QString ThumbnailWorker::program() {
  if (qEnvironmentVariableIsSet("VANTRELFS_THUMBNAILER"))
    return QDir::current().absoluteFilePath(qEnvironmentVariable("VANTRELFS_THUMBNAILER"));
  if (QCoreApplication::instance()) {
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/vantrelfs-thumbnailer");
    if (QFileInfo(beside).isExecutable()) return beside;
  }
#ifdef VANTRELFS_BUILD_THUMBNAILER
  if (QFileInfo(QStringLiteral(VANTRELFS_BUILD_THUMBNAILER)).isExecutable())
    return QStringLiteral(VANTRELFS_BUILD_THUMBNAILER);
#endif
  return {};
}

bool ThumbnailWorker::run(const QString& program, const QStringList& arguments, int limitMs,
                          qint64 maxOutput, QByteArray* output) {
  if (ThumbnailChain::stopped()) return false;
  QProcess process;
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  QEventLoop loop;
  QElapsedTimer clock;
  bool killed = false;
  QByteArray out;
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
    out += process.readAllStandardOutput();
    if (out.size() > maxOutput && !killed) {
      killed = true;
      process.kill();
    }
  });
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) loop.quit();
  });
  // The limit and the caller's stop are looked at a few times a second.
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (killed || process.state() == QProcess::NotRunning) return;
    if (ThumbnailChain::stopped() || clock.elapsed() > limitMs) {
      killed = true;
      process.kill();
    }
  });
  clock.start();
  process.start(program, arguments);
  if (process.state() != QProcess::NotRunning) {
    tick.start(50);
    loop.exec();
  }
  if (process.state() != QProcess::NotRunning) {
    // Failed to start half-way, or a stray wake: end it and wait for the end.
    killed = true;
    process.kill();
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning) loop.exec();
  }
  out += process.readAllStandardOutput();
  if (killed || out.size() > maxOutput) return false;
  if (process.error() == QProcess::FailedToStart) return false;
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return false;
  if (output) *output = std::move(out);
  return true;
}

namespace {

// This thread's child, started on its first picture and kept for the next ones; killed (and
// started again on the next picture) when a picture runs over its limit or is stopped.
struct Session {
  std::unique_ptr<QProcess> process;
  QByteArray out;
  void end() {
    if (process) {
      process->kill();
      process->waitForFinished(2000);  // a killed child goes at once
    }
    process.reset();
    out.clear();
  }
  ~Session() { end(); }
};

thread_local Session t_session;

}  // namespace

QImage ThumbnailWorker::draw(ThumbnailKind kind, const QString& path, QSize bound, int limitMs) {
  if (kind != ThumbnailKind::Image && kind != ThumbnailKind::Pdf) return {};
  if (bound.isEmpty() || ThumbnailChain::stopped()) return {};
  Session& session = t_session;
  if (session.process && session.process->state() != QProcess::Running) session.end();
  if (!session.process) {
    const QString child = program();
    if (child.isEmpty()) return {};
    session.process = std::make_unique<QProcess>();
    session.process->setStandardErrorFile(QProcess::nullDevice());
    session.process->start(child, {QStringLiteral("serve")});
  }
  QProcess& process = *session.process;
  // One request: "<kind> <width> <height> <bytes of the path>\n" and the path's bytes (a name
  // may hold a line break).
  const QByteArray name = QFile::encodeName(path);
  const QByteArray request =
      kindArgument(kind).toLatin1() + ' ' + QByteArray::number(bound.width()) + ' ' +
      QByteArray::number(bound.height()) + ' ' + QByteArray::number(name.size()) + '\n' + name;
  const qint64 most = kHeader + qint64(bound.width()) * bound.height() * 4;
  QEventLoop loop;
  QElapsedTimer clock;
  bool failed = false;
  session.out.clear();
  auto complete = [&] {
    if (session.out.size() < kHeader) return false;
    const qint64 width = getInt(session.out, 4);
    const qint64 height = getInt(session.out, 8);
    return session.out.size() >= kHeader + width * height * 4;
  };
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
    session.out += process.readAllStandardOutput();
    if (session.out.size() > most) {
      failed = true;
      loop.quit();
    } else if (complete()) {
      loop.quit();
    }
  });
  QObject::connect(&process, &QProcess::finished, &loop, [&] {
    failed = true;
    loop.quit();
  });
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart || e == QProcess::Crashed) {
      failed = true;
      loop.quit();
    }
  });
  // The limit and the caller's stop are looked at a few times a second.
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (ThumbnailChain::stopped() || clock.elapsed() > limitMs) {
      failed = true;
      loop.quit();
    }
  });
  clock.start();
  if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart) {
    session.end();
    return {};
  }
  process.write(request);
  tick.start(50);
  if (!complete()) loop.exec();
  QObject::disconnect(&process, nullptr, &loop, nullptr);
  const QByteArray out = std::exchange(session.out, {});
  if (failed || out.size() < kHeader || std::memcmp(out.constData(), kMagic, 4) != 0) {
    // Over its limit, stopped, dead or speaking nonsense: this child is done.
    session.end();
    return {};
  }
  const qint64 width = getInt(out, 4);
  const qint64 height = getInt(out, 8);
  if (out.size() != kHeader + width * height * 4) {
    session.end();
    return {};
  }
  if (width == 0 && height == 0) return {};  // nothing to draw: the child carries on
  if (width < 1 || height < 1 || width > bound.width() || height > bound.height()) {
    session.end();
    return {};
  }
  QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) return {};
  for (int y = 0; y < picture.height(); ++y)
    std::memcpy(picture.scanLine(y), out.constData() + kHeader + qint64(y) * width * 4,
                size_t(width) * 4);
  return picture;
}

int ThumbnailWorker::main(int argc, char** argv) {
  // The limits come first: whatever a file makes the decoder do, it does it in this much.
  const rlimit memory{rlim_t(kMemoryBytes), rlim_t(kMemoryBytes)};
  setrlimit(RLIMIT_AS, &memory);
  // Gone with the application, whatever way it ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 2 || std::strcmp(argv[1], "serve") != 0) return 2;
  // A GUI application (that never opens a window): SVG text needs the font database. It sees no
  // arguments.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QFile in;
  QFile out;
  if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly)) return 1;
  for (;;) {
    const QList<QByteArray> words = in.readLine(256).trimmed().split(' ');
    if (words.size() != 4) return 0;  // the end of the requests, or nonsense
    const int width = words[1].toInt();
    const int height = words[2].toInt();
    const qint64 length = words[3].toLongLong();
    if (width < 1 || height < 1 || length < 1 || length > 65536) return 2;
    const QByteArray name = in.read(length);
    if (name.size() != length) return 2;
    const QString path = QFile::decodeName(name);
    QImage picture;
    if (words[0] == "pdf")
      picture = ThumbnailChain::pdf(path, std::min(width, height));
    else if (words[0] == "image")
      picture = ThumbnailChain::image(path, QSize(width, height));
    if (!picture.isNull()) picture.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (picture.width() > width || picture.height() > height) picture = QImage();
    QByteArray frame(kMagic, 4);
    putInt(frame, quint32(picture.width()));
    putInt(frame, quint32(picture.height()));
    if (out.write(frame) != frame.size()) return 1;
    for (int y = 0; y < picture.height(); ++y)
      if (out.write(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 4) !=
          picture.width() * 4)
        return 1;
    if (!out.flush()) return 1;
  }
}

}  // namespace vfsapp
