// The records the connection editor sends: the form as "connections.test" and "connections.save"
// take it, the edit of an rclone.conf remote for "rclone.save", and the one member of the saved
// connection the editor reads back. Every key is always written.
#pragma once

#include <QString>
#include <QStringList>

#include "Client/Codec.h"

namespace vfsapp {

struct EditorRequest {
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
  bool operator==(const EditorRequest&) const = default;
};

struct RcloneSaveRequest {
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
  bool operator==(const RcloneSaveRequest&) const = default;
};

// A saved connection as "connections.save" answers it: only its id is read.
struct SavedConnection {
  QString id;
  static void members(auto& self, auto& v) { v("id", self.id); }
};

}  // namespace vfsapp
