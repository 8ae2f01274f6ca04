/*
 * Sends each connection operation to the engine asynchronously, then lets the reply update the
 * store and reach other parts through signals. Operations that changed something end in refresh,
 * so m_store is filled from a listing and not patched locally. Where an entry went or got a new
 * name, replaced goes out before that refresh, so followers have moved on when the new list
 * arrives. The edits of rclone.conf send the version token of the last applied listing.
 */
#include "Stores/ConnectionsService.h"

namespace vfsapp {

namespace {

// Line breaks are not horizontal white space.
bool isHorizontalSpace(QChar c) {
  return c.isSpace() && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f' && c != QChar(0x85) &&
         c != QChar(0x2028) && c != QChar(0x2029);
}

// Stops at the first line break from either end: " \tphotos \n" becomes "photos \n".
QString trimHorizontal(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && isHorizontalSpace(s[b])) ++b;
  while (e > b && isHorizontalSpace(s[e - 1])) --e;
  // For a name of blanks only, b has reached e and the result is empty, which renameRemote takes
  // as nothing to do.
  return s.mid(b, e - b);
}

}  // namespace

ConnectionsService::ConnectionsService(Engine& engine, ConnectionsStore& store, QObject* parent)
    : QObject(parent), m_engine(engine), m_store(store) {}

void ConnectionsService::run(const Done& done) {
  if (done) done();
}

void ConnectionsService::refresh(Done done) {
  api::connections::list(m_engine, this, [this, done](Reply<ConnectionList> reply) {
    if (reply.ok()) {
      m_store.apply(reply.value());
      // The store is filled before listed goes out, so directly connected slots already read the
      // new records.
      QSet<QString> ids;
      for (const ConnectionItem& c : reply.value().connections) ids.insert(c.id);
      Q_EMIT listed(ids);
    } else {
      Q_EMIT failed(reply.error().description());
    }
    run(done);
  });
}

void ConnectionsService::loadPresets(Done done) {
  // With presets loaded, done runs at once, before loadPresets returns.
  if (m_store.presets()) return run(done);
  api::connections::presets(m_engine, this, [this, done](Reply<std::optional<Presets>> reply) {
    // A failure stores none, so the next call asks the engine again.
    m_store.setPresets(reply.ok() ? reply.value() : std::nullopt);
    run(done);
  });
}

void ConnectionsService::match(const api::connections::MatchParams& params,
                               std::function<void(const QStringList& ids)> then) {
  api::connections::match(
      m_engine, params, this, [then = std::move(then)](Reply<std::optional<QStringList>> reply) {
        // A failed call and an answer without a list both arrive as an empty list. `then` is
        // called without a check, so it must hold a function.
        then(reply.ok() ? reply.value().value_or(QStringList()) : QStringList());
      });
}

void ConnectionsService::remove(const ConnectionItem& item, Done done) {
  // The id is copied into the callback because `item` is a reference that may be gone when the
  // reply comes.
  api::connections::remove(m_engine, {item.id}, this, [this, done, id = item.id](Reply<OK> reply) {
    if (!reply.ok()) {
      Q_EMIT failed(reply.error().description());
      return run(done);
    }
    Q_EMIT replaced(id, QStringLiteral("local"));
    refresh(done);
  });
}

void ConnectionsService::deleteRemote(const ConnectionItem& item, bool cascade, Done done) {
  api::connections::rcloneDelete(
      m_engine, {item.name, m_store.rcloneVersion(), cascade, false}, this,
      [this, done, id = item.id](Reply<QMap<QString, QStringList>> reply) {
        if (!reply.ok())
          Q_EMIT failed(reply.error().description());
        else
          Q_EMIT replaced(id, QStringLiteral("local"));
        // Reloads after a failure too, which also brings a current version token for the next try.
        refresh(done);
      });
}

void ConnectionsService::renameRemote(const ConnectionItem& item, const QString& newName,
                                      Done done) {
  const QString name = trimHorizontal(newName);
  // "photos " for a remote named "photos" ends here: no engine call, and done runs immediately.
  if (name.isEmpty() || name == item.name) return run(done);
  api::connections::rcloneRename(m_engine, {item.name, name, m_store.rcloneVersion(), {}}, this,
                                 [this, done, id = item.id, name](Reply<ConnectionItem> reply) {
                                   // A remote's connection id follows its name, so a rename to
                                   // "photos" moves followers to "rclone:photos".
                                   if (!reply.ok())
                                     Q_EMIT failed(reply.error().description());
                                   else
                                     Q_EMIT replaced(id, QStringLiteral("rclone:") + name);
                                   refresh(done);
                                 });
}

void ConnectionsService::importRemote(const ConnectionItem& item, bool remove, Done done) {
  api::connections::rcloneImport(m_engine, {item.name, m_store.rcloneVersion(), false, remove},
                                 this, [this, done](Reply<api::connections::Saved> reply) {
                                   if (!reply.ok()) {
                                     Q_EMIT failed(reply.error().description());
                                     return refresh(done);
                                   }
                                   // Selected once the reload lists it.
                                   refresh([this, done, id = reply.value().id] {
                                     Q_EMIT imported(id);
                                     run(done);
                                   });
                                 });
}

}  // namespace vfsapp
