#include "Disk/SweepTrash.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "Client/Api/Disk.h"
#include "Disk/DiskScan.h"
#include "Disk/SweepSelection.h"

namespace vfsapp {

namespace {
const QString kLocal = QStringLiteral("local");
}  // namespace

QStringList SweepTrash::moveLocal(const QStringList& paths) {
  QStringList failures;
  for (const QString& path : paths) {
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
  if (!scan.sweep()) return false;
  SweepSelection selection;
  for (const QString& path : ticked) selection.setItem(path, true);
  const QStringList paths = selection.pathsToMove(scan.sweep());
  const qint64 bytes = selection.selectedBytes(scan.sweep());  // before anything moves

  QPointer<Engine> client(&engine);
  QPointer<DiskScan> model(&scan);
  auto end = [client, model, paths, bytes, finished](const QStringList& failures) {
    Outcome outcome;
    if (failures.isEmpty())
      outcome.done = SweepSelection::doneText(paths.size(), bytes);
    else
      outcome.error = failures.join(QStringLiteral("; "));
    if (client && model) model->scan(*client);
    if (finished) finished(outcome);
  };

  if (scan.connection() == kLocal) {
    const QStringList failures = moveLocal(paths);
    // Reported from the event loop, as an engine call would be.
    QTimer::singleShot(0, &engine, [end, failures] { end(failures); });
    return true;
  }
  api::disk::trash(engine, {scan.connection(), paths}, &engine, [end](Reply<OK> reply) {
    end(reply.ok() ? QStringList{} : QStringList{reply.error().description()});
  });
  return true;
}

}  // namespace vfsapp
