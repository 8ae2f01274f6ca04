/*
 * Loads, saves and prunes the sidebar's arrangement. The constructor reads the preference through
 * the Saved document into the members, and save builds the same document back from them. prune
 * drops entries of connections that are gone, keeps the groups they leave empty, and saves before
 * it emits changed.
 */
#include "Stores/SidebarStore.h"

#include <algorithm>

#include "Client/Codec.h"
#include "Platform/Preferences.h"

namespace vfsapp {

namespace {

// The stored form of SidebarStore::Look. A new field has to be added here, in members, and in both
// toSaved and fromSaved, or it is lost between runs.
struct SavedLook {
  std::optional<QString> icon;
  std::optional<QString> color;
  static void members(auto& self, auto& v) {
    v("icon", self.icon);
    v("color", self.color);
  }
};

// The document under "sidebar": every key required, written in this order.
struct Saved {
  StringMap groupOf;
  QStringList emptyGroups;
  QMap<QString, QStringList> childOrder;
  StringMap groupParents;
  QMap<QString, SavedLook> groupLooks;
  QMap<QString, SavedLook> looks;
  QStringList collapsed;  // sorted by code point, no repeats
  bool showLocal = true;
  bool showVantrel = true;
  bool showDodezazAV = true;
  // A new field also needs its line in load and save. As every key is required, a document saved
  // without it no longer decodes and the defaults apply.
  static void members(auto& self, auto& v) {
    v("groupOf", self.groupOf);
    v("emptyGroups", self.emptyGroups);
    v("childOrder", self.childOrder);
    v("groupParents", self.groupParents);
    v("groupLooks", self.groupLooks);
    v("looks", self.looks);
    v("collapsed", self.collapsed);
    v("showLocal", self.showLocal);
    v("showVantrel", self.showVantrel);
    v("showDodezazAV", self.showDodezazAV);
  }
};

QMap<QString, SavedLook> toSaved(const QMap<QString, SidebarStore::Look>& looks) {
  QMap<QString, SavedLook> out;
  for (auto it = looks.begin(); it != looks.end(); ++it)
    out.insert(it.key(), {it->icon, it->color});
  return out;
}

QMap<QString, SidebarStore::Look> fromSaved(const QMap<QString, SavedLook>& looks) {
  QMap<QString, SidebarStore::Look> out;
  for (auto it = looks.begin(); it != looks.end(); ++it)
    out.insert(it.key(), {it->icon, it->color});
  return out;
}

}  // namespace

SidebarStore::SidebarStore(QObject* parent) : QObject(parent) {
  if (load()) save();
}

bool SidebarStore::load() {
  const auto bytes = Preferences::data(Preferences::kSidebar);
  if (!bytes) return false;
  Saved saved;
  try {
    // Decoded into a local first, so a document that fails halfway leaves the members untouched.
    saved = codec::decode<Saved>(Json::parse(bytes->toStdString()));
  } catch (const std::exception&) {  // not JSON, or a key missing or of another type
    return false;
  }
  m_groupOf = saved.groupOf;
  m_emptyGroups = saved.emptyGroups;
  m_childOrder = saved.childOrder;
  m_groupParents = saved.groupParents;
  m_groupLooks = fromSaved(saved.groupLooks);
  m_looks = fromSaved(saved.looks);
  // The set drops repeats that the stored list may hold.
  m_collapsed = QSet<QString>(saved.collapsed.begin(), saved.collapsed.end());
  m_showLocal = saved.showLocal;
  m_showVantrel = saved.showVantrel;
  m_showDodezazAV = saved.showDodezazAV;
  return true;
}

void SidebarStore::save() {
  Saved saved;
  saved.groupOf = m_groupOf;
  saved.emptyGroups = m_emptyGroups;
  saved.childOrder = m_childOrder;
  saved.groupParents = m_groupParents;
  saved.groupLooks = toSaved(m_groupLooks);
  saved.looks = toSaved(m_looks);
  saved.collapsed = QStringList(m_collapsed.begin(), m_collapsed.end());
  // A set has no fixed order; sorting gives the same bytes for the same content.
  std::sort(saved.collapsed.begin(), saved.collapsed.end());  // QString's < compares code units
  saved.showLocal = m_showLocal;
  saved.showVantrel = m_showVantrel;
  saved.showDodezazAV = m_showDodezazAV;
  std::string text;
  try {
    // An indent of -1 writes compact JSON, and strict throws on text that isn't valid UTF-8.
    text = codec::encode(saved).dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const std::exception&) {
    return;  // the previous preference stays
  }
  Preferences::setData(Preferences::kSidebar, QByteArray::fromStdString(text));
}

void SidebarStore::keepIfEmptied(const std::optional<QString>& group) {
  if (!group) return;
  // A group exists through being listed as empty, holding a connection or being the parent of
  // another group. If one of these still names it, adding it would only repeat it.
  const bool named =
      m_emptyGroups.contains(*group) ||
      std::find(m_groupOf.begin(), m_groupOf.end(), *group) != m_groupOf.end() ||
      std::find(m_groupParents.begin(), m_groupParents.end(), *group) != m_groupParents.end();
  if (!named) m_emptyGroups.append(*group);
}

void SidebarStore::prune(const QSet<QString>& keeping) {
  const qsizetype before = m_groupOf.size() + m_looks.size();
  // Walks a copy, because removing from the map being walked would invalidate the iterator.
  const auto groupOf = m_groupOf;
  for (auto it = groupOf.begin(); it != groupOf.end(); ++it) {
    if (!keeping.contains(it.key()) || it.key().startsWith(QLatin1String("rclone:"))) {
      // Must come before keepIfEmptied, or this entry would still name the group. If "a" was the
      // last one in "Work", "Work" moves to m_emptyGroups; if "b" is in it too, nothing is added.
      m_groupOf.remove(it.key());
      keepIfEmptied(it.value());
    }
  }
  const auto looks = m_looks;
  // Unlike the membership, the look of a kept "rclone:" id stays.
  for (auto it = looks.begin(); it != looks.end(); ++it)
    if (!keeping.contains(it.key())) m_looks.remove(it.key());
  // Both maps can only shrink here, so a smaller sum means something was dropped: 3 + 2 entries
  // before and 2 + 2 after saves once. A group added to m_emptyGroups always comes with a removed
  // membership, so it is covered.
  if (m_groupOf.size() + m_looks.size() != before) {
    save();
    Q_EMIT changed();
  }
}

}  // namespace vfsapp
