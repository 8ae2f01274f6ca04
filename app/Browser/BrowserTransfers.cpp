// The browser's transfers (see BrowserTransfers.h).
#include "Browser/BrowserTransfers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include "Stores/SessionStore.h"
#include "Stores/TransfersService.h"

namespace vfsapp {

namespace {

// "copy" → "Copy", "dry run" → "Dry Run".
QString capitalizedWords(const QString& text) {
  QString out = text.toLower();
  bool start = true;
  for (QChar& c : out) {
    if (c.isSpace()) {
      start = true;
    } else if (start) {
      c = c.toUpper();
      start = false;
    }
  }
  return out;
}

QString trimSlashes(const QString& path) {
  qsizetype b = 0, e = path.size();
  while (b < e && path[b] == u'/') ++b;
  while (e > b && path[e - 1] == u'/') --e;
  return path.mid(b, e - b);
}

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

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

BrowserTransfers::BrowserTransfers(TransfersService& service, SessionStore& session,
                                   OpenFile openFile, QObject* parent)
    : QObject(parent), m_service(service), m_session(session), m_openFile(std::move(openFile)) {
  connect(&m_service, &TransfersService::ended, this, &BrowserTransfers::finished);
}

void BrowserTransfers::run(const Done& done) {
  if (done) done();
}

void BrowserTransfers::finished(const Transfer& t) {
  QList<Location> changed{Location{t.destination.connection, trimSlashes(t.destination.path)}};
  if (t.kind == QLatin1String("move")) changed << Location{t.source, QString()};
  m_session.countChanges(changed);

  if (const auto file = m_session.takeOpening(t.id); !file.isEmpty()) {
    if (t.state == QLatin1String("done"))
      m_openFile(file);
    else
      m_session.setError(QStringLiteral("Couldn't download %1: %2")
                             .arg(file.fileName(), present(t.error) ? *t.error : t.state));
    return;
  }
  if (t.state == QLatin1String("failed") && !t.jobId)
    m_session.setError(QStringLiteral("%1 of %2 failed: %3")
                           .arg(capitalizedWords(t.kind), t.label,
                                present(t.error) ? *t.error : QStringLiteral("unknown error")));
}

void BrowserTransfers::startCopy(const QString& kind, const QString& source,
                                 const QStringList& paths, const Location& to,
                                 std::function<void(const Reply<Transfer>&)> then) {
  m_service.start({kind, source, paths, to}, std::move(then));
}

void BrowserTransfers::upload(const QList<QUrl>& files, const Location& to, Done done) {
  if (files.isEmpty()) return run(done);
  QStringList paths;
  for (const QUrl& url : files) paths << url.toLocalFile();
  startCopy(QStringLiteral("copy"), QStringLiteral("local"), paths, to,
            [done](const Reply<Transfer>&) { run(done); });
}

void BrowserTransfers::download(const QStringList& paths, const QString& from, const QUrl& folder,
                                Done done) {
  // Sent also for an empty list: the engine's refusal becomes the error text.
  startCopy(QStringLiteral("copy"), from, paths,
            Location{QStringLiteral("local"), folder.toLocalFile()},
            [done](const Reply<Transfer>&) { run(done); });
}

void BrowserTransfers::open(const Entry& entry, const QString& connection, Done done) {
  if (connection == QLatin1String("local")) {
    m_openFile(QUrl::fromLocalFile(entry.path));
    return run(done);
  }
  // The name comes from the remote side: it must name a file inside the folder, nothing else.
  if (entry.name.isEmpty() || entry.name.contains(u'/') || entry.name == QLatin1String(".") ||
      entry.name == QLatin1String("..")) {
    m_session.setError(QStringLiteral("VantrelFS can't open \u201c%1\u201d.").arg(entry.name));
    return run(done);
  }
  // <temp>/VantrelFS/<UUID>: never removed, by the application or the engine.
  const std::optional<QString> made = openingFolder();
  if (!made) {
    m_session.setError(
        QStringLiteral("Couldn't download %1: there is no private temporary folder for it.")
            .arg(entry.name));
    return run(done);
  }
  const QString folder = *made;
  startCopy(QStringLiteral("copy"), connection, {entry.path},
            Location{QStringLiteral("local"), folder},
            [this, done,
             file = QUrl::fromLocalFile(folder + u'/' + entry.name)](const Reply<Transfer>& reply) {
              if (reply.ok()) m_session.addOpening(reply.value().id, file);
              run(done);
            });
}

void BrowserTransfers::paste(const Location& into, Done done) {
  if (!m_session.clipboard()) return run(done);
  const Clipboard taken = *m_session.clipboard();
  startCopy(taken.move ? QStringLiteral("move") : QStringLiteral("copy"), taken.connection,
            taken.paths, into, [this, done, cut = taken.move](const Reply<Transfer>&) {
              // A cut is pasted once, whether or not the engine took it.
              if (cut) m_session.setClipboard(std::nullopt);
              run(done);
            });
}

void BrowserTransfers::move(const QString& connection, const QStringList& paths,
                            const QString& destination,
                            std::function<void(std::optional<Transfer>)> then) {
  // Listed unless its event listed it first (the service records it either way).
  startCopy(QStringLiteral("move"), connection, paths, Location{connection, destination},
            [then = std::move(then)](const Reply<Transfer>& reply) {
              if (then) then(reply.ok() ? std::optional<Transfer>(reply.value()) : std::nullopt);
            });
}

}  // namespace vfsapp
