/*
 * Works out layout and selection for the icon grid, gallery and columns from plain values, keeping
 * no state between calls. The gallery functions build on galleryCurrent: one moves the selection
 * by an offset, the other supplies a first selection only when nothing shown is selected.
 * Selection results are new sets for the caller to apply, and an empty optional means there is
 * nothing to change.
 */
#include "Browser/ModeLayout.h"

#include <algorithm>

#include "Helpers/Formats.h"

namespace vfsapp::ModeLayout {

// The spacing is added to both sides of the division because n cells have only n - 1 gaps. At
// width 500, inner is 472, count is 480 / 116 = 4 and share is (472 - 24) / 4 = 112. At width 100
// the count is held at 1, and the share of 72 is raised to 108.
GridColumns gridColumns(int width) {
  const int inner = std::max(0, width - 2 * kGridMargin);
  const int count = std::max(1, (inner + kGridSpacing) / (kCellMin + kGridSpacing));
  const int share = (inner - kGridSpacing * (count - 1)) / count;
  return {count, std::clamp(share, kCellMin, kCellMax)};
}

std::optional<qsizetype> galleryCurrent(const QList<Entry>& shown, const QSet<QString>& selection) {
  for (qsizetype i = 0; i < shown.size(); ++i)
    if (selection.contains(shown[i].path)) return i;
  return std::nullopt;
}

std::optional<QSet<QString>> galleryStep(const QList<Entry>& shown, const QSet<QString>& selection,
                                         int offset) {
  if (shown.isEmpty()) return std::nullopt;
  const auto current = galleryCurrent(shown, selection);
  // With nothing selected, starting at -offset makes the sum 0, so a first arrow press in either
  // direction lands on the first entry.
  const qsizetype at = current ? *current : -offset;
  const qsizetype target = std::clamp<qsizetype>(at + offset, 0, shown.size() - 1);
  return QSet<QString>{shown[target].path};
}

std::optional<QSet<QString>> galleryStart(const QList<Entry>& shown,
                                          const QSet<QString>& selection) {
  if (shown.isEmpty() || galleryCurrent(shown, selection)) return std::nullopt;
  return QSet<QString>{shown.first().path};
}

QString galleryDetails(const Entry& entry) {
  QStringList parts{kindName(entry)};
  if (!entry.isDir) parts << (entry.size < 0 ? QString(Fmt::kNone) : Fmt::bytes(entry.size));
  if (entry.modTime) parts << Fmt::date(entry.modTime);
  return parts.join(QStringLiteral(" \u2014 "));
}

namespace {
QStringView trimmed(const QString& s) {
  QStringView v(s);
  while (v.startsWith(QLatin1Char('/'))) v = v.mid(1);
  while (v.endsWith(QLatin1Char('/'))) v.chop(1);
  return v;
}
}  // namespace

bool samePath(const QString& a, const QString& b) { return trimmed(a) == trimmed(b); }

QStringList columnChain(const QString& root, const QString& path) {
  if (path == root || !path.startsWith(root)) return {path};
  QStringList chain{root};
  QString running = root;
  // For root "" and path "a/b" the chain is "", "a", "a/b"; for root "/" and path "/a/b" it is
  // "/", "/a", "/a/b". The branches below avoid a leading slash in the first case and a doubled
  // one in the second.
  const QStringList pieces = path.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& piece : pieces) {
    if (running.isEmpty())
      running = piece;
    else if (running.endsWith(QLatin1Char('/')))
      running += piece;
    else
      running += QLatin1Char('/') + piece;
    chain << running;
  }
  return chain;
}

std::optional<Entry> previewItem(const QSet<QString>& selection,
                                 const std::optional<Listing>& current) {
  if (selection.size() != 1 || !current) return std::nullopt;
  for (const Entry& entry : current->entries)
    if (selection.contains(entry.path)) return entry.isDir ? std::nullopt : std::optional(entry);
  return std::nullopt;
}

}  // namespace vfsapp::ModeLayout
