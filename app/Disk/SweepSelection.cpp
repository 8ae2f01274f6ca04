/*
 * Keeps the ticked paths as a plain set and works everything else out from the sweep passed to
 * each call. The set isn't tied to a sweep, so ticks survive a new scan and paths that are gone
 * simply stop matching. Setting an item doesn't check its category; the "info" rule is applied
 * when the paths to move are collected.
 */
#include "Disk/SweepSelection.h"

#include <algorithm>

#include "Helpers/Formats.h"

namespace vfsapp {

namespace {

const QString kInfo = QStringLiteral("info");

// Uses the C locale for the count, while sizes go through Fmt::bytes.
QString items(qsizetype n) {
  return Fmt::counted(n, QStringLiteral("item"), QStringLiteral("items"), QLocale::c());
}

}  // namespace

void SweepSelection::setItem(const QString& path, bool on) {
  if (on)
    m_paths.insert(path);
  else
    m_paths.remove(path);
}

void SweepSelection::setCategory(const SweepResult& category, bool on) {
  // Items are known by path alone, so unticking a category also unticks the same path in another
  // one.
  for (const SweepItem& item : category.items) setItem(item.path, on);
}

void SweepSelection::selectSafe(const std::optional<Sweep>& sweep) {
  // Cleared before the sweep is checked, so without a sweep the selection ends up empty.
  m_paths.clear();
  if (!sweep) return;
  for (const SweepResult& category : sweep->categories)
    if (category.safety == QLatin1String("safe")) setCategory(category, true);
}

SweepSelection::Check SweepSelection::check(const SweepResult& category) const {
  const auto ticked = std::count_if(category.items.begin(), category.items.end(),
                                    [this](const SweepItem& i) { return contains(i.path); });
  // Must come before the comparison with the size: an empty category has 0 ticked of 0 and would
  // otherwise show as On.
  if (ticked == 0) return Check::Off;
  return ticked == category.items.size() ? Check::On : Check::Partial;
}

qint64 SweepSelection::selectedBytes(const std::optional<Sweep>& sweep) const {
  if (!sweep) return 0;
  qint64 total = 0;
  for (const SweepResult& category : sweep->categories)
    for (const SweepItem& item : category.items)
      if (contains(item.path)) total += item.bytes;
  return total;
}

QStringList SweepSelection::pathsToMove(const std::optional<Sweep>& sweep) const {
  if (!sweep) return {};
  // One selectable category is enough: a path listed under both "info" and "safe" may move.
  QSet<QString> allowed;
  for (const SweepResult& category : sweep->categories)
    if (selectable(category))
      for (const SweepItem& item : category.items) allowed.insert(item.path);
  QStringList out;
  for (const QString& path : m_paths)
    if (allowed.contains(path)) out << path;
  // The set has no fixed order; sorting gives the same list for the same selection.
  std::sort(out.begin(), out.end());  // plain string order
  return out;
}

QString SweepSelection::moreText(qsizetype n) {
  return QStringLiteral("and %1 more").arg(Fmt::count(n));
}

bool SweepSelection::selectable(const SweepResult& category) { return category.safety != kInfo; }

qint64 SweepSelection::foundBytes(const Sweep& sweep) {
  // Adds up each category's own total, not its items, so ticks play no part.
  qint64 total = 0;
  for (const SweepResult& category : sweep.categories)
    if (selectable(category)) total += category.bytes;
  return total;
}

QString SweepSelection::displayPath(const QString& path, const QString& home) {
  if (home.isEmpty()) return path;
  // The slash keeps sibling folders out: with home "/home/u", "/home/u/a" becomes "~/a", while
  // "/home/user/a" and "/home/u" itself stay unchanged.
  const QString prefix = home + QLatin1Char('/');
  if (!path.startsWith(prefix)) return path;
  return QStringLiteral("~/") + path.mid(prefix.size());
}

QString SweepSelection::badgeText(const QString& safety) {
  if (safety == QLatin1String("safe")) return QStringLiteral("Safe to clear");
  if (safety == QLatin1String("review")) return QStringLiteral("Review first");
  return QStringLiteral("Info");
}

QString SweepSelection::moveButtonText(qsizetype n, qint64 bytes) {
  // With nothing ticked the size is left out, so the button doesn't offer to move zero bytes.
  if (n == 0) return QStringLiteral("Move to Trash");
  return QStringLiteral("Move %1 to Trash").arg(Fmt::bytes(bytes));
}

QString SweepSelection::confirmTitle(qsizetype n, qint64 bytes) {
  return QStringLiteral("Move %1 (%2) to the Trash?").arg(items(n), Fmt::bytes(bytes));
}

QString SweepSelection::confirmMessage(bool local, const QString& name) {
  if (local)
    return QStringLiteral(
        "They go to the Trash, where you can put them back until it's emptied. Quit apps whose "
        "caches you're clearing first.");
  return QStringLiteral(
             "They go to the Trash on %1 (~/.Trash on a Mac). Space is freed when that Trash is "
             "emptied.")
      .arg(name);
}

QString SweepSelection::doneText(qsizetype n, qint64 bytes) {
  return QStringLiteral("Moved %1 (%2) to the Trash.").arg(items(n), Fmt::bytes(bytes));
}

}  // namespace vfsapp
