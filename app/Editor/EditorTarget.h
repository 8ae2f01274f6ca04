// What the connection editor is opened for: editing, duplicating or editing an rclone.conf remote
// of a listed connection, completing a connection a link prefilled, a new connection in a
// sidebar group, or a plain new connection. The main window uses `id()` as the identity of the
// editor it shows: a target with another id replaces the open editor.
#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "Records/ConnectionPrefill.h"
#include "Records/ConnectionItem.h"

namespace vfsapp {

class EditorTarget {
 public:
  enum class Kind { Edit, Duplicate, EditRclone, Prefilled, NewInGroup, New };

  static EditorTarget edit(const ConnectionItem& item) { return {Kind::Edit, item}; }
  static EditorTarget duplicate(const ConnectionItem& item) { return {Kind::Duplicate, item}; }
  static EditorTarget editRclone(const ConnectionItem& item) { return {Kind::EditRclone, item}; }
  static EditorTarget prefilled(const ConnectionPrefill& prefill) {
    return {Kind::Prefilled, prefill};
  }
  static EditorTarget newInGroup(const QString& group) { return {Kind::NewInGroup, group}; }
  static EditorTarget newConnection() { return {Kind::New, std::monostate{}}; }

  Kind kind() const { return m_kind; }

  // "edit-<id>", "dup-<id>", "rclone-<id>", "prefill-<UUID upper case>", "new-in-<group>", "new".
  QString id() const;

  // The listed connection the target starts from: edit, duplicate and editRclone; else none.
  std::optional<ConnectionItem> source() const;
  // The connection being changed in place: edit and editRclone only (a duplicate is new).
  std::optional<ConnectionItem> edited() const;
  // The prefill of a prefilled target, the group of a newInGroup target.
  std::optional<ConnectionPrefill> prefill() const;
  std::optional<QString> group() const;

  bool operator==(const EditorTarget& o) const { return id() == o.id(); }

 private:
  using Payload = std::variant<std::monostate, ConnectionItem, ConnectionPrefill, QString>;
  EditorTarget(Kind kind, Payload payload) : m_kind(kind), m_payload(std::move(payload)) {}

  Kind m_kind;
  Payload m_payload;
};

}  // namespace vfsapp
