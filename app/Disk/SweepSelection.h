// The sweep items a user ticks in the disk tools, and the rules around them: what a category's
// check box shows, what "Select Safe Items" picks, how many bytes the selection holds, which
// paths may move to the Trash, and the texts of the move. An item is known by its path, so a
// path listed in two categories is one entry. Items of "info" categories are only shown: they
// can't be ticked and never move.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "Records/Disk.h"

namespace vfsapp {

class SweepSelection {
 public:
  // A category's check box: on when it has items and all are ticked; off and dimmed (partial)
  // when some but not all are; off when none are (or it has no items).
  enum class Check { Off, Partial, On };

  const QSet<QString>& paths() const { return m_paths; }
  bool isEmpty() const { return m_paths.isEmpty(); }
  qsizetype count() const { return m_paths.size(); }
  bool contains(const QString& path) const { return m_paths.contains(path); }

  void setItem(const QString& path, bool on);
  // Ticks or unticks every item of the category.
  void setCategory(const SweepResult& category, bool on);
  // Exactly the items of the "safe" categories; others are unticked.
  void selectSafe(const std::optional<Sweep>& sweep);
  void clear() { m_paths.clear(); }

  Check check(const SweepResult& category) const;
  // The ticked items' bytes, every category counted ("info" too), so a path listed twice counts
  // twice; 0 without a sweep. A ticked path the sweep no longer lists counts nothing.
  qint64 selectedBytes(const std::optional<Sweep>& sweep) const;
  // What a move takes: the ticked paths that an item of a category other than "info" lists in
  // this sweep, in plain string order. A ticked path gone from the sweep is left out.
  QStringList pathsToMove(const std::optional<Sweep>& sweep) const;

  // How many items of one category the sheet gives rows; the rest are counted by moreText.
  static constexpr qsizetype kShownItems = 100;
  // "and <n> more" (n with the locale's digit grouping: "and 99,000 more").
  static QString moreText(qsizetype n);

  // A category whose items can be ticked (its safety isn't "info").
  static bool selectable(const SweepResult& category);
  // The sum of the bytes of the categories that aren't "info".
  static qint64 foundBytes(const Sweep& sweep);
  // "~/…" for a path inside the home folder (home followed by "/"), else the path unchanged.
  static QString displayPath(const QString& path, const QString& home);
  // The badge of a category's safety: "Safe to clear", "Review first", else "Info".
  static QString badgeText(const QString& safety);

  // Texts. n is a plain count; the size is Fmt::bytes.
  static QString moveButtonText(qsizetype n, qint64 bytes);  // "Move <size> to Trash"
  static QString confirmTitle(qsizetype n, qint64 bytes);    // "Move <n> item<s> (<size>) …"
  // The local Trash, or the Trash on the host named `name`.
  static QString confirmMessage(bool local, const QString& name);
  static QString doneText(qsizetype n, qint64 bytes);  // "Moved <n> item<s> (<size>) …"

 private:
  QSet<QString> m_paths;
};

}  // namespace vfsapp
