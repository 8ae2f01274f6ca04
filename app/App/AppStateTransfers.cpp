// The transfers the browser starts: uploads, downloads, files opened from a remote folder,
// pastes of the clipboard and moves of dropped items. They start through the TransfersService
// with AppState's shared state around them (the clipboard, the downloads waiting to be opened,
// the shared error), so a transfer the user started finishes even when its browser is gone.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include "App/AppState.h"

namespace vfsapp {

namespace {

// A new folder for a download to open: <temp>/VantrelFS/<UUID>, readable by this user only.
// The temporary folder is shared by all users: a "VantrelFS" in it that isn't this user's own
// folder (someone else's, or a link) is never used; a private "VantrelFS-XXXXXX" serves instead.
std::optional<QString> openingFolder() {
  const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  const QByteArray base = QFile::encodeName(QDir::tempPath() + QStringLiteral("/VantrelFS"));
  ::mkdir(base.constData(), 0700);
  struct stat st {};
  if (::lstat(base.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
    if ((st.st_mode & 077) != 0) ::chmod(base.constData(), 0700);
    const QString folder = QFile::decodeName(base) + u'/' + uuid;
    ::mkdir(QFile::encodeName(folder).constData(), 0700);  // a failure shows as the engine's
    return folder;
  }
  QByteArray fallback = base + "-XXXXXX";
  if (!::mkdtemp(fallback.data())) return std::nullopt;
  const QString folder = QFile::decodeName(fallback) + u'/' + uuid;
  ::mkdir(QFile::encodeName(folder).constData(), 0700);
  return folder;
}

}  // namespace

void AppState::startCopy(const QString& kind, const QString& source, const QStringList& paths,
                         const Location& to, std::function<void(const Reply<Transfer>&)> then) {
  m_transfersService->start({kind, source, paths, to}, std::move(then));
}

void AppState::upload(const QList<QUrl>& files, const Location& to, Done done) {
  if (files.isEmpty()) return run(done);
  QStringList paths;
  for (const QUrl& url : files) paths << url.toLocalFile();
  startCopy(QStringLiteral("copy"), QStringLiteral("local"), paths, to,
            [done](const Reply<Transfer>&) { run(done); });
}

void AppState::download(const QStringList& paths, const QString& from, const QUrl& folder,
                        Done done) {
  // Sent also for an empty list: the engine's refusal becomes the error text.
  startCopy(QStringLiteral("copy"), from, paths,
            Location{QStringLiteral("local"), folder.toLocalFile()},
            [done](const Reply<Transfer>&) { run(done); });
}

void AppState::open(const Entry& entry, const QString& connection, Done done) {
  if (connection == QLatin1String("local")) {
    m_openFile(QUrl::fromLocalFile(entry.path));
    return run(done);
  }
  // The name comes from the remote side: it must name a file inside the folder, nothing else.
  if (entry.name.isEmpty() || entry.name.contains(u'/') || entry.name == QLatin1String(".") ||
      entry.name == QLatin1String("..")) {
    setError(QStringLiteral("VantrelFS can't open \u201c%1\u201d.").arg(entry.name));
    return run(done);
  }
  // <temp>/VantrelFS/<UUID>: never removed, by the application or the engine.
  const std::optional<QString> made = openingFolder();
  if (!made) {
    setError(QStringLiteral("Couldn't download %1: there is no private temporary folder for it.")
                 .arg(entry.name));
    return run(done);
  }
  const QString folder = *made;
  startCopy(QStringLiteral("copy"), connection, {entry.path},
            Location{QStringLiteral("local"), folder},
            [this, done,
             file = QUrl::fromLocalFile(folder + u'/' + entry.name)](const Reply<Transfer>& reply) {
              if (reply.ok()) m_opening.insert(reply.value().id, file);
              run(done);
            });
}

void AppState::paste(const Location& into, Done done) {
  if (!m_clipboard) return run(done);
  const Clipboard taken = *m_clipboard;
  startCopy(taken.move ? QStringLiteral("move") : QStringLiteral("copy"), taken.connection,
            taken.paths, into, [this, done, cut = taken.move](const Reply<Transfer>&) {
              // A cut is pasted once, whether or not the engine took it.
              if (cut) setClipboard(std::nullopt);
              run(done);
            });
}

void AppState::move(const QString& connection, const QStringList& paths, const QString& destination,
                    std::function<void(std::optional<Transfer>)> then) {
  // Listed unless its event listed it first (the service records it either way).
  startCopy(QStringLiteral("move"), connection, paths, Location{connection, destination},
            [then = std::move(then)](const Reply<Transfer>& reply) {
              if (then) then(reply.ok() ? std::optional<Transfer>(reply.value()) : std::nullopt);
            });
}

}  // namespace vfsapp
