/*
 * Moves the ticked sweep items to the Trash, directly on this computer or through an engine call
 * for other connections. The paths, their total size and their file ids are all taken from the
 * current sweep before the move begins. Both ways end in the same closure, which builds the
 * outcome, starts a new scan and then calls the caller's function.
 */
#include "Disk/SweepTrash.h"

#include <sys/stat.h>

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "Client/Api/Disk.h"
#include "Disk/DiskScan.h"
#include "Disk/SweepSelection.h"

namespace vfsapp {

namespace {
const QString kLocal = QStringLiteral("local");

// "<device>:<inode>" of the path itself (a link, not what it points at); empty when it's gone.
QString fileIdOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
}

// lstat doesn't follow links, so a link to a folder gives false, as does a missing path.
bool realFolder(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<QString> SweepTrash::skipReason(const QString& path, const QString& home,
                                              const QString& fileId) {
  // Trailing slashes are dropped so that "/home/u/" and "/home/u" give the same prefix.
  QString top = home;
  while (top.size() > 1 && top.endsWith(QLatin1Char('/'))) top.chop(1);
  // The prefix test only compares text, and "/home/u/../x" would pass it; hence the second
  // condition.
  if (!path.startsWith(top + QLatin1Char('/')) || path.contains(QLatin1String("/../")))
    return QStringLiteral("it isn't in the home folder");
  const QStringList parts = path.mid(top.size() + 1).split(QLatin1Char('/'));
  QString folder = top;
  // Stops before the last part: for "/home/u/a/b/c" it checks "/home/u/a" and "/home/u/a/b". The
  // item itself may be a link.
  for (qsizetype i = 0; i + 1 < parts.size(); i++) {
    folder += QLatin1Char('/') + parts[i];
    if (!realFolder(folder)) return QStringLiteral("a folder on its way is a link");
  }
  // Without an id from the sweep there is nothing to compare, so only the path checks apply.
  if (fileId.isEmpty()) return std::nullopt;
  const QString now = fileIdOf(path);
  if (!now.isEmpty() && now != fileId) return QStringLiteral("it changed since the scan");
  return std::nullopt;  // a vanished item fails in the move with its own reason
}

QStringList SweepTrash::moveLocal(const QStringList& paths, const QString& home,
                                  const QStringList& fileIds) {
  QStringList failures;
  for (qsizetype i = 0; i < paths.size(); i++) {
    const QString& path = paths[i];
    // An empty home turns off all the checks of skipReason, the id comparison included.
    if (!home.isEmpty()) {
      const QString id = i < fileIds.size() ? fileIds[i] : QString();
      if (auto reason = skipReason(path, home, id)) {
        failures << QStringLiteral("skipped %1: %2").arg(QFileInfo(path).fileName(), *reason);
        // One skipped or failed item doesn't stop the rest; each adds its own line to the
        // failures.
        continue;
      }
    }
    QFile item(path);
    if (item.moveToTrash()) continue;
    QString reason = item.errorString();
    if (reason.isEmpty()) reason = QStringLiteral("couldn't move it to the Trash");
    failures << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason);
  }
  return failures;
}

bool SweepTrash::start(Engine& engine, DiskScan& scan, const QSet<QString>& ticked,
                       std::function<void(Outcome)> finished) {
  // False means nothing was started, and finished is never called.
  if (!scan.sweep()) return false;
  SweepSelection selection;
  for (const QString& path : ticked) selection.setItem(path, true);
  const QStringList paths = selection.pathsToMove(scan.sweep());
  const qint64 bytes = selection.selectedBytes(scan.sweep());  // before anything moves
  const QString home = scan.sweep()->home;
  QHash<QString, QString> measured;  // path -> "<device>:<inode>" the sweep saw
  for (const SweepResult& category : scan.sweep()->categories)
    for (const SweepItem& item : category.items)
      if (item.fileId) measured.insert(item.path, *item.fileId);
  QStringList fileIds;
  // Matched to paths by index, so a path without an id still adds an empty string.
  for (const QString& path : paths) fileIds << measured.value(path);

  QPointer<Engine> client(&engine);
  QPointer<DiskScan> model(&scan);
  auto end = [client, model, paths, bytes, finished](const QStringList& failures) {
    Outcome outcome;
    // A single failure leaves done unset, even if other items have moved.
    if (failures.isEmpty())
      outcome.done = SweepSelection::doneText(paths.size(), bytes);
    else
      outcome.error = failures.join(QStringLiteral("; "));
    if (client && model) {
      // What moved left the home folder's sizes too: measure them again if they were shown.
      const bool home = model->home().has_value() || model->measuringHome();
      // Scans after failures too, since part of the selection may have moved.
      model->scan(*client);
      if (home) model->measureHome(*client);
    }
    if (finished) finished(outcome);
  };

  if (scan.connection() == kLocal) {
    // Runs before start returns; only the report is deferred.
    const QStringList failures = moveLocal(paths, home, fileIds);
    // Reported from the event loop, as an engine call would be.
    QTimer::singleShot(0, &engine, [end, failures] { end(failures); });
    return true;
  }
  api::disk::trash(engine, {scan.connection(), paths, fileIds}, &engine, [end](Reply<OK> reply) {
    end(reply.ok() ? QStringList{} : QStringList{reply.error().description()});
  });
  return true;
}

}  // namespace vfsapp
