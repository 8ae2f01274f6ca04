// The main window's selection: a connection (by id), the jobs or the transfers.
#pragma once

#include <QHashFunctions>
#include <QString>

namespace vfsapp {

struct SidebarItem {
  enum class Kind { Connection, Jobs, Transfers };
  Kind kind = Kind::Connection;
  QString connectionId;  // only for Connection

  static SidebarItem connection(QString id) { return {Kind::Connection, std::move(id)}; }
  static SidebarItem jobs() { return {Kind::Jobs, {}}; }
  static SidebarItem transfers() { return {Kind::Transfers, {}}; }

  bool isConnection(const QString& id) const {
    return kind == Kind::Connection && connectionId == id;
  }
  // A connectionId counts only for Connection, so two Jobs items are equal whatever their ids
  // hold.
  bool operator==(const SidebarItem& o) const {
    return kind == o.kind && (kind != Kind::Connection || connectionId == o.connectionId);
  }
};

// Has to follow operator==: equal items need equal hashes, so the id goes in only for Connection.
// Hashing it for Jobs or Transfers could make equal items miss each other in a QSet or QHash.
inline size_t qHash(const SidebarItem& s, size_t seed = 0) {
  return s.kind == SidebarItem::Kind::Connection ? qHashMulti(seed, int(s.kind), s.connectionId)
                                                 : qHashMulti(seed, int(s.kind));
}

}  // namespace vfsapp
