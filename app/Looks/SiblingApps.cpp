#include "Looks/SiblingApps.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include "Helpers/RegularFile.h"

namespace vfsapp {

QString SiblingApps::desktopId(App app) {
  return app == App::Vantrel ? QStringLiteral("io.vantrel.Vantrel.desktop")
                             : QStringLiteral("io.vantrel.DodezazAV.desktop");
}
QString SiblingApps::displayName(App app) {
  return app == App::Vantrel ? QStringLiteral("Vantrel") : QStringLiteral("DodezazAV");
}
QString SiblingApps::key(App app) {
  return app == App::Vantrel ? QStringLiteral("vantrel") : QStringLiteral("dodezazav");
}
QString SiblingApps::noun(App app) {
  return app == App::Vantrel ? QStringLiteral("service") : QStringLiteral("Garage instance");
}
QString SiblingApps::source(App app) { return key(app); }

namespace {

// A desktop entry is a small text file; anything larger isn't read.
constexpr qint64 kMaxEntryBytes = 1024 * 1024;

std::optional<SiblingApps::Entry> readEntry(const QString& path) {
  // Only a regular file: a FIFO of that name would block the window forever.
  const RegularFile file = RegularFile::read(path, kMaxEntryBytes);
  if (!file.data) return std::nullopt;
  QTextStream in(*file.data);
  SiblingApps::Entry entry;
  entry.path = path;
  bool inMain = false, hidden = false;
  QString exec;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inMain = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inMain) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString k = line.left(eq).trimmed(), v = line.mid(eq + 1).trimmed();
    if (k == QLatin1String("Name"))
      entry.name = v;
    else if (k == QLatin1String("Icon"))
      entry.icon = v;
    else if (k == QLatin1String("Exec"))
      exec = v;
    else if (k == QLatin1String("Hidden") && v == QLatin1String("true"))
      hidden = true;
  }
  if (hidden) return std::nullopt;  // Hidden=true: the user deleted this entry
  entry.exec = SiblingApps::splitExec(exec);
  if (entry.exec.isEmpty()) return std::nullopt;
  return entry;
}

QStringList applicationFolders() {
  QStringList folders;
  QString home = qEnvironmentVariable("XDG_DATA_HOME");
  if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share");
  folders << home + QStringLiteral("/applications");
  QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
  for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    folders << d + QStringLiteral("/applications");
  return folders;
}

}  // namespace

QStringList SiblingApps::splitExec(const QString& exec) {
  QStringList args;
  QString current;
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
        current += exec[++i];
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = any = true;
    } else if (c.isSpace()) {
      if (any) args << current;
      current.clear();
      any = false;
    } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
      // Field codes stand for files, links and the entry itself: a launch without any drops them.
      const QChar code = exec[++i];
      if (code == QLatin1Char('%')) {
        current += code;
        any = true;
      }
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args << current;
  return args;
}

std::optional<SiblingApps::Entry> SiblingApps::find(App app) {
  for (const QString& folder : applicationFolders()) {
    const QString path = QDir(folder).filePath(desktopId(app));
    if (!QFile::exists(path)) continue;
    return readEntry(path);  // the first entry of that id decides, also when it hides the app
  }
  return std::nullopt;
}

bool SiblingApps::open(App app) {
  const auto entry = find(app);
  if (!entry) return false;
  QStringList args = entry->exec;
  const QString program = args.takeFirst();
  // The program and its arguments come from the entry as separate words: no shell reads them.
  return QProcess::startDetached(program, args);
}

}  // namespace vfsapp
