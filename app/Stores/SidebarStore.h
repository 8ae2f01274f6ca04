// What the user arranges in the sidebar and the engine doesn't know: groups and their nesting,
// row order, looks, collapsed keys and the three show flags of the This Computer section. Saved
// whole under the preference "sidebar" (compact JSON bytes) after every change.
//
// Groups are plain names unique in the store; the nesting lives only in groupParents, and every
// walk up the parents stops at a name it has seen, so a cycle never loops. Rows of a parent are
// "c:<connection id>" and "g:<group name>" ids; only connections saved by this application
// (source "vantrelfs") are placed in the tree. Every operation that changes something saves the
// whole store and emits `changed`. Main thread only.
#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

#include "Records/ConnectionItem.h"

namespace vfsapp {

class SidebarStore : public QObject {
  Q_OBJECT

 public:
  struct Look {
    std::optional<QString> icon;
    std::optional<QString> color;
    bool operator==(const Look&) const = default;
  };

  // Loads the preference "sidebar"; a missing or unreadable one leaves the defaults. A store
  // that loaded is saved again at once, in the writer's form.
  explicit SidebarStore(QObject* parent = nullptr);

  const QMap<QString, QString>& groupOf() const { return m_groupOf; }
  const QStringList& emptyGroups() const { return m_emptyGroups; }
  const QMap<QString, QStringList>& childOrder() const { return m_childOrder; }
  const QMap<QString, QString>& groupParents() const { return m_groupParents; }
  const QMap<QString, Look>& groupLooks() const { return m_groupLooks; }
  const QMap<QString, Look>& looks() const { return m_looks; }
  const QSet<QString>& collapsed() const { return m_collapsed; }
  bool showLocal() const { return m_showLocal; }
  bool showVantrel() const { return m_showVantrel; }
  bool showDodezazAV() const { return m_showDodezazAV; }

  // One row of the tree: a connection id or a group name.
  struct Item {
    enum class Kind { Connection, Group };
    Kind kind = Kind::Connection;
    QString name;  // the connection id or the group name
    QString id() const {
      return (kind == Kind::Connection ? QStringLiteral("c:") : QStringLiteral("g:")) + name;
    }
    static Item connection(QString id) { return {Kind::Connection, std::move(id)}; }
    static Item group(QString name) { return {Kind::Group, std::move(name)}; }
    bool operator==(const Item&) const = default;
  };
  using Connections = QList<ConnectionItem>;
  static constexpr qint64 kEnd = std::numeric_limits<qint64>::max();

  // Every group name, in the localized standard order.
  QStringList groups() const;
  // The parents of a group, nearest first; stops at a repeat, so a cycle ends.
  QStringList ancestors(const QString& group) const;
  // "A › B › C" for a group C inside B inside A.
  QString groupPath(const QString& group) const;
  // The rows of a parent (none: the top level) in display order: the saved order first, then
  // connections not yet ordered (in the given order), then groups not yet ordered (by name).
  QList<Item> children(const std::optional<QString>& of, const Connections& connections) const;
  // Every group, depth first, as the tree shows it.
  QStringList groupsInTreeOrder(const Connections& connections) const;
  // The connections of a group and of every group below it, in the given order.
  Connections connections(const QString& inGroup, const Connections& connections) const;
  // The colour of the nearest group upwards (the group itself first) that has one.
  std::optional<QString> inheritedColor(const std::optional<QString>& fromGroup) const;

  void move(const QString& connectionId, const std::optional<QString>& toGroup);
  // Applies the drag texts ("conn:<id>", "group:<name>"; any other text is ignored) into a parent
  // at an index of its current rows; a group never ends up inside itself.
  void drop(const QStringList& texts, const std::optional<QString>& into, qint64 at,
            const Connections& connections);
  void sortChildren(const std::optional<QString>& of, const Connections& connections);
  void createGroup(const QString& name, const std::optional<QString>& in = std::nullopt);
  void renameGroup(const QString& name, const QString& to);
  // Dissolves the group into its parent, in its place; nothing else is deleted.
  void deleteGroup(const QString& name, const Connections& connections);
  void setLook(const QString& of, const Look& look);
  void setGroupLook(const QString& group, const Look& look);
  // Takes the colours off everything below the group (not the group's own).
  void clearColors(const QString& inside);
  void setExpanded(const QString& key, bool expanded);
  bool isExpanded(const QString& key) const { return !m_collapsed.contains(key); }
  void setShowLocal(bool on);
  void setShowVantrel(bool on);
  void setShowDodezazAV(bool on);

  // After a connection listing: drops the group membership of every id that isn't kept and of
  // every "rclone:" id, and the look of every id that isn't kept. Saves when it dropped any.
  void prune(const QSet<QString>& keeping);

  // Writes the whole store to the preference.
  void save();

 Q_SIGNALS:
  void changed();

 protected:
  // Keeps a group alive (in emptyGroups) when nothing else names it any more.
  void keepIfEmptied(const std::optional<QString>& group);

  QMap<QString, QString> m_groupOf;
  QStringList m_emptyGroups;
  QMap<QString, QStringList> m_childOrder;
  QMap<QString, QString> m_groupParents;
  QMap<QString, Look> m_groupLooks;
  QMap<QString, Look> m_looks;
  QSet<QString> m_collapsed;
  bool m_showLocal = true;
  bool m_showVantrel = true;
  bool m_showDodezazAV = true;

 private:
  bool load();
  void commit();  // save and tell
  static QStringList reinsert(const QStringList& moved, QStringList order, qint64 at);
};

}  // namespace vfsapp
