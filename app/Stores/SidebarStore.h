// What the user arranges in the sidebar and the engine doesn't know: groups and their nesting,
// row order, looks, collapsed keys and the three show flags of the This Computer section. Saved
// whole under the preference "sidebar" (compact JSON bytes) after every change.
//
// This is the part the application core needs (load, save, prune); the sidebar adds the
// operations that arrange it.
#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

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
};

}  // namespace vfsapp
