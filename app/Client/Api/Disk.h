// The disk tools' methods: volumes, the sweep and the home folder's sizes of this computer or an
// SFTP connection's host, and moving sweep items into that host's Trash.
#pragma once

#include <QStringList>

#include "Client/Api/Api.h"
#include "Records/Disk.h"

namespace vfsapp::api::disk {

// {"connection": id}
struct ConnectionParams {
  QString connection;
  static void members(auto& self, auto& v) { v("connection", self.connection); }
};

// Sweep items of an SFTP host to move into that host's Trash; `fileIds` holds each path's
// "<device>:<inode>" from the sweep ("" when unknown), which the engine checks before a move.
struct TrashParams {
  QString connection;
  QStringList paths;
  QStringList fileIds;
  static void members(auto& self, auto& v) {
    v("connection", self.connection);
    v("paths", self.paths);
    v("fileIds", self.fileIds);
  }
};

inline CallHandle volumes(Engine& engine, const ConnectionParams& params, QObject* context,
                          Done<QList<Volume>> done) {
  return engine.call<QList<Volume>>(QStringLiteral("disk.volumes"), params, context,
                                    std::move(done));
}

// A sweep can take minutes; null stands for no sweep.
inline CallHandle sweep(Engine& engine, const ConnectionParams& params, QObject* context,
                        Done<std::optional<Sweep>> done) {
  return engine.call<std::optional<Sweep>>(QStringLiteral("disk.sweep"), params, context,
                                           std::move(done));
}

// The home folder's top-level items, largest first; null stands for none.
inline CallHandle home(Engine& engine, const ConnectionParams& params, QObject* context,
                       Done<std::optional<QList<SweepItem>>> done) {
  return engine.call<std::optional<QList<SweepItem>>>(QStringLiteral("disk.home"), params, context,
                                                      std::move(done));
}

inline CallHandle trash(Engine& engine, const TrashParams& params, QObject* context,
                        Done<OK> done) {
  return engine.call<OK>(QStringLiteral("disk.trash"), params, context, std::move(done));
}

}  // namespace vfsapp::api::disk
