/*
 * Converts between the path forms of local and remote connections by working on the text alone;
 * apart from asking for the home folder, nothing here looks at the disk. The `local` flag decides
 * which form applies, and trimSlashes() underlies both the remote form and lastComponent().
 */
#include "Browser/PathRules.h"

#include <QDir>

namespace vfsapp::PathRules {

QString trimSlashes(const QString& path) {
  qsizetype b = 0, e = path.size();
  while (b < e && path[b] == QLatin1Char('/')) ++b;
  while (e > b && path[e - 1] == QLatin1Char('/')) --e;
  return path.mid(b, e - b);
}

QString expandTilde(const QString& path) {
  if (path == QLatin1String("~")) return QDir::homePath();
  // Keeps the slash after the tilde, so "~/x" becomes the home folder plus "/x". A name such as
  // "~bob" is left as it is.
  if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
  return path;
}

QString normalize(const QString& path, bool local) {
  QString p = path.trimmed();
  if (!local) return trimSlashes(p);
  p = expandTilde(p);
  if (!p.startsWith(QLatin1Char('/'))) p.prepend(QLatin1Char('/'));
  return p;
}

std::optional<QString> parentOf(const QString& path, bool local) {
  if (local) {
    if (path.isEmpty() || path == QLatin1String("/")) return std::nullopt;
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const qsizetype cut = p.lastIndexOf(QLatin1Char('/'));
    // "/a/b/" is cut to "/a"; for "/a" the only slash is at 0, which gives "/".
    const QString parent = cut <= 0 ? QString() : p.left(cut);
    return parent.isEmpty() ? QStringLiteral("/") : parent;
  }
  QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // Only the root has no parent here: "a" gives the empty path, which is the root itself.
  if (parts.isEmpty()) return std::nullopt;
  parts.removeLast();
  return parts.join(QLatin1Char('/'));
}

QString join(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  if (folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QLatin1Char('/') + name;
}

QString lastComponent(const QString& path) {
  const QString p = trimSlashes(path);
  // Without a slash lastIndexOf() gives -1, so the whole text is taken.
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace vfsapp::PathRules
