// The connection methods: the saved connections, their tests and matches, the remotes of
// rclone.conf (edits, deletes, imports) and the provider presets.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "Client/Api/Api.h"
#include "Records/ConnectionItem.h"
#include "Records/Preset.h"

namespace vfsapp::api::connections {

// The connection editor's form as "connections.test" and "connections.save" take it. Every key
// is always written.
struct SaveParams {
  QString id;
  QString name;
  QString preset;
  QString backend;
  QString root;
  StringMap values;
  QStringList clearSecrets;
  QString copySecretsFrom;
  QString connection;
  QString rcloneRemote;

  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("name", self.name);
    v("preset", self.preset);
    v("backend", self.backend);
    v("root", self.root);
    v("values", self.values);
    v("clearSecrets", self.clearSecrets);
    v("copySecretsFrom", self.copySecretsFrom);
    v("connection", self.connection);
    v("rcloneRemote", self.rcloneRemote);
  }
  bool operator==(const SaveParams&) const = default;
};

// A saved connection as the engine answers it: only its id is read.
struct Saved {
  QString id;
  static void members(auto& self, auto& v) { v("id", self.id); }
};

// The storage service a link describes; all three keys, always.
struct MatchParams {
  QString kind;
  QString endpoint;
  QString account;
  static void members(auto& self, auto& v) {
    v("kind", self.kind);
    v("endpoint", self.endpoint);
    v("account", self.account);
  }
};

// An edit of an rclone.conf remote.
struct RcloneSaveParams {
  QString name;     // the remote's current name
  QString newName;  // the form's name, spaces and tabs trimmed
  QString version;  // rclone.conf's version token the form was made from
  StringMap values;
  QStringList clearSecrets;

  static void members(auto& self, auto& v) {
    v("name", self.name);
    v("newName", self.newName);
    v("version", self.version);
    v("values", self.values);
    v("clearSecrets", self.clearSecrets);
  }
  bool operator==(const RcloneSaveParams&) const = default;
};

// A rename of an rclone.conf remote; `values` is always the empty object.
struct RcloneRenameParams {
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

// A delete (`cascade`: with the connections that use the remote) or an import (`remove`: the
// remote leaves rclone.conf) of an rclone.conf remote; always all four keys.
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

// The connections, with the state of rclone.conf.
inline CallHandle list(Engine& engine, QObject* context, Done<ConnectionList> done) {
  return engine.call<ConnectionList>(QStringLiteral("connections.list"), Empty{}, context,
                                     std::move(done));
}

inline CallHandle save(Engine& engine, const SaveParams& params, QObject* context,
                       Done<Saved> done) {
  return engine.call<Saved>(QStringLiteral("connections.save"), params, context, std::move(done));
}

// Tries the form's settings against the storage without saving them.
inline CallHandle test(Engine& engine, const SaveParams& params, QObject* context, Done<OK> done) {
  return engine.call<OK>(QStringLiteral("connections.test"), params, context, std::move(done));
}

inline CallHandle remove(Engine& engine, const IDParam& params, QObject* context, Done<OK> done) {
  return engine.call<OK>(QStringLiteral("connections.delete"), params, context, std::move(done));
}

// The ids of the saved connections that point at the service; null when none does.
inline CallHandle match(Engine& engine, const MatchParams& params, QObject* context,
                        Done<std::optional<QStringList>> done) {
  return engine.call<std::optional<QStringList>>(QStringLiteral("connections.match"), params,
                                                 context, std::move(done));
}

inline CallHandle rcloneSave(Engine& engine, const RcloneSaveParams& params, QObject* context,
                             Done<ConnectionItem> done) {
  return engine.call<ConnectionItem>(QStringLiteral("rclone.save"), params, context,
                                     std::move(done));
}

inline CallHandle rcloneRename(Engine& engine, const RcloneRenameParams& params, QObject* context,
                               Done<ConnectionItem> done) {
  return engine.call<ConnectionItem>(QStringLiteral("rclone.save"), params, context,
                                     std::move(done));
}

// Answers {"deleted": [...]}.
inline CallHandle rcloneDelete(Engine& engine, const RemoteParams& params, QObject* context,
                               Done<QMap<QString, QStringList>> done) {
  return engine.call<QMap<QString, QStringList>>(QStringLiteral("rclone.delete"), params, context,
                                                 std::move(done));
}

// Makes a connection of its own from the remote; answers the saved connection.
inline CallHandle rcloneImport(Engine& engine, const RemoteParams& params, QObject* context,
                               Done<Saved> done) {
  return engine.call<Saved>(QStringLiteral("rclone.import"), params, context, std::move(done));
}

// The provider presets and the library's backends; null when the engine can't describe them.
inline CallHandle presets(Engine& engine, QObject* context, Done<std::optional<Presets>> done) {
  return engine.call<std::optional<Presets>>(QStringLiteral("presets"), Empty{}, context,
                                             std::move(done));
}

}  // namespace vfsapp::api::connections
