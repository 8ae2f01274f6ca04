// One connection as the engine lists it, and the reply of "connections.list".
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "Client/Codec.h"

namespace vfsapp {

struct ConnectionItem {
  QString id;
  QString name;
  QString source;  // "local", "vantrelfs", "rclone", "vantrel", "dodezazav"
  std::optional<QString> preset;
  QString backend;
  std::optional<StringMap> options;
  std::optional<QStringList> secrets;  // names only; values never reach the application
  std::optional<QString> root;
  bool supported = false;
  std::optional<bool> editable;
  std::optional<QStringList> usedBy;
  std::optional<QString> admin;
  std::optional<QString> detail;

  static void members(auto& self, auto& v) {
    v("id", self.id);
    v("name", self.name);
    v("source", self.source);
    v("preset", self.preset);
    v("backend", self.backend);
    v("options", self.options);
    v("secrets", self.secrets);
    v("root", self.root);
    v("supported", self.supported);
    v("editable", self.editable);
    v("usedBy", self.usedBy);
    v("admin", self.admin);
    v("detail", self.detail);
  }
  bool operator==(const ConnectionItem&) const = default;
  const QString& identity() const { return id; }

  // The look name of the connection: a system symbol name, or "bundle:" and an image of ours.
  // Decided by the source first, then by the preset (exact text, with case).
  QString symbol() const;
};

inline size_t qHash(const ConnectionItem& c, size_t seed = 0) { return codec::hashRecord(c, seed); }

struct ConnectionList {
  QList<ConnectionItem> connections;
  QString rcloneConf;  // "ok", "missing", "encrypted" or an error text
  QString rclonePath;
  QString rcloneVersion;  // the version token sent back with every edit of a remote
  std::optional<bool> rcloneEditing;

  static void members(auto& self, auto& v) {
    v("connections", self.connections);
    v("rcloneConf", self.rcloneConf);
    v("rclonePath", self.rclonePath);
    v("rcloneVersion", self.rcloneVersion);
    v("rcloneEditing", self.rcloneEditing);
  }
};

}  // namespace vfsapp
