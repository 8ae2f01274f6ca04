// The operations of AppState through which the views change things in the engine. Each sends
// one request (or a short fixed sequence), shows its outcome only in members of AppState, and
// reports a failure in the shared error text. They run with AppState as the context, so a change
// the user started finishes even when the view that started it is gone.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include "App/AppState.h"
#include "Client/Empty.h"
#include "Records/Hello.h"

namespace vfsapp {

namespace {

// The params of "transfers.copy", keys in this order, always all four.
struct CopyRequest {
  QString kind;  // "copy" or "move"
  QString source;
  QStringList paths;
  Location destination;
  static void members(auto& self, auto& v) {
    v("kind", self.kind);
    v("source", self.source);
    v("paths", self.paths);
    v("destination", self.destination);
  }
};

// The params of "rclone.delete" and "rclone.import", always all four keys.
struct RemoteParams {
  QString name;
  QString version;
  bool cascade = false;
  bool remove = false;
  static void members(auto& self, auto& v) {
    v("name", self.name);
    v("version", self.version);
    v("cascade", self.cascade);
    v("remove", self.remove);
  }
};

// The params of "rclone.save" for a rename; `values` is always the empty object.
struct RenameRemote {
  QString name;
  QString newName;
  QString version;
  StringMap values;
  static void members(auto& self, auto& v) {
    v("name", self.name);
    v("newName", self.newName);
    v("version", self.version);
    v("values", self.values);
  }
};

// Of the saved connection that "rclone.import" answers, only its id.
struct ImportedConnection {
  QString id;
  static void members(auto& self, auto& v) { v("id", self.id); }
};

// Line breaks are not horizontal white space.
bool isHorizontalSpace(QChar c) {
  return c.isSpace() && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f' && c != QChar(0x85) &&
         c != QChar(0x2028) && c != QChar(0x2029);
}

QString trimHorizontal(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && isHorizontalSpace(s[b])) ++b;
  while (e > b && isHorizontalSpace(s[e - 1])) --e;
  return s.mid(b, e - b);
}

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

void AppState::transferStarted(const Reply<Transfer>& reply) {
  if (reply.ok())
    m_transfers->record(reply.value());
  else
    fail(reply.error());
}

void AppState::moveSelection(const QString& from, const QString& to) {
  if (m_selection && m_selection->isConnection(from)) setSelection(SidebarItem::connection(to));
}

void AppState::startCopy(const QString& kind, const QString& source, const QStringList& paths,
                         const Location& to, std::function<void(const Reply<Transfer>&)> then) {
  m_engine->call<Transfer>(QStringLiteral("transfers.copy"), CopyRequest{kind, source, paths, to},
                           this, [this, then = std::move(then)](Reply<Transfer> reply) {
                             transferStarted(reply);
                             then(reply);
                           });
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

void AppState::resume(const Transfer& transfer, Done done) {
  m_engine->call<OK>(QStringLiteral("transfers.resume"), IDParam{transfer.id}, this,
                     [this, done](Reply<OK> reply) {
                       if (!reply.ok()) fail(reply.error());
                       run(done);
                     });
}

void AppState::pauseAll(Done done) {
  m_engine->call<std::optional<OK>>(QStringLiteral("transfers.pauseAll"), Empty{}, this,
                                    [done](Reply<std::optional<OK>>) { run(done); });
}

void AppState::resumeAll(Done done) {
  m_engine->call<std::optional<OK>>(QStringLiteral("transfers.resumeAll"), Empty{}, this,
                                    [done](Reply<std::optional<OK>>) { run(done); });
}

void AppState::clearFinished(Done done) {
  m_engine->call<std::optional<OK>>(QStringLiteral("transfers.clear"), Empty{}, this,
                                    [this, done](Reply<std::optional<OK>>) {
                                      // Also after a failure. The list keeps what the engine
                                      // keeps: queued, running and paused transfers (a paused
                                      // one must stay where the user can resume it).
                                      m_transfers->removeFinished();
                                      run(done);
                                    });
}

void AppState::deleteConnection(const ConnectionItem& item, Done done) {
  m_engine->call<OK>(QStringLiteral("connections.delete"), IDParam{item.id}, this,
                     [this, done, id = item.id](Reply<OK> reply) {
                       if (!reply.ok()) {
                         fail(reply.error());
                         return run(done);
                       }
                       moveSelection(id, QStringLiteral("local"));
                       refreshConnections(done);
                     });
}

void AppState::deleteRemote(const ConnectionItem& item, bool cascade, Done done) {
  m_engine->call<QMap<QString, QStringList>>(
      QStringLiteral("rclone.delete"),
      RemoteParams{item.name, m_connections->rcloneVersion(), cascade, false}, this,
      [this, done, id = item.id](Reply<QMap<QString, QStringList>> reply) {
        if (!reply.ok())
          fail(reply.error());
        else
          moveSelection(id, QStringLiteral("local"));
        refreshConnections(done);
      });
}

void AppState::renameRemote(const ConnectionItem& item, const QString& newName, Done done) {
  const QString name = trimHorizontal(newName);
  if (name.isEmpty() || name == item.name) return run(done);
  m_engine->call<ConnectionItem>(QStringLiteral("rclone.save"),
                                 RenameRemote{item.name, name, m_connections->rcloneVersion(), {}},
                                 this,
                                 [this, done, id = item.id, name](Reply<ConnectionItem> reply) {
                                   if (!reply.ok())
                                     fail(reply.error());
                                   else
                                     moveSelection(id, QStringLiteral("rclone:") + name);
                                   refreshConnections(done);
                                 });
}

void AppState::importRemote(const ConnectionItem& item, bool remove, Done done) {
  m_engine->call<ImportedConnection>(
      QStringLiteral("rclone.import"),
      RemoteParams{item.name, m_connections->rcloneVersion(), false, remove}, this,
      [this, done](Reply<ImportedConnection> reply) {
        if (!reply.ok()) {
          fail(reply.error());
          return refreshConnections(done);
        }
        // Selected once the reload lists it.
        refreshConnections([this, done, id = reply.value().id] {
          setSelection(SidebarItem::connection(id));
          run(done);
        });
      });
}

void AppState::setRcloneEditing(bool on, Done done) {
  // The other switch goes back as the engine last reported it.
  loadSettings([this, on, done] {
    m_engine->call<Settings>(QStringLiteral("settings.set"),
                             Settings{on, m_settings->value().noFastList}, this,
                             [this, done](Reply<Settings> reply) {
                               if (reply.ok())
                                 m_settings->set(reply.value());
                               else
                                 fail(reply.error());
                               refreshConnections(done);
                             });
  });
}

void AppState::runJob(const Job& job, Done done) {
  m_engine->call<Transfer>(QStringLiteral("jobs.run"), IDParam{job.id}, this,
                           [this, done](Reply<Transfer> reply) {
                             transferStarted(reply);
                             run(done);
                           });
}

void AppState::deleteJob(const Job& job, Done done) {
  m_engine->call<OK>(QStringLiteral("jobs.delete"), IDParam{job.id}, this,
                     [this, done](Reply<OK> reply) {
                       if (!reply.ok()) {
                         fail(reply.error());
                         return run(done);
                       }
                       refreshJobs(done);
                     });
}

}  // namespace vfsapp
