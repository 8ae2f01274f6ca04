/*
 * Adds up the bytes and files of a pending move and words the confirmation. start() enters step(),
 * which counts listed files at once and sends one size request for anything else; the reply's
 * callback calls step() again, so at most one request is under way. The index m_next carries the
 * position between these calls, and changed() is emitted after each item and once more at the end.
 */
#include "Browser/MoveMeasure.h"

#include "Client/Engine.h"
#include "Browser/PathRules.h"
#include "Client/Api/Browse.h"
#include "Helpers/Formats.h"

namespace vfsapp {

MoveMeasure::MoveMeasure(Engine& engine, QString connectionId, PendingMove move, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_connection(std::move(connectionId)),
      m_move(std::move(move)) {
  // When a path is listed twice the first entry is kept, since insert() would replace it.
  for (const Entry& e : m_move.known)
    if (!m_known.contains(e.path)) m_known.insert(e.path, e);
}

void MoveMeasure::start() {
  // Runs only once: step() advances m_next before it sends a request, and a finished run has
  // cleared m_calculating, which also covers an empty path list.
  if (m_next == 0 && m_calculating && !m_stopped) step();
}

void MoveMeasure::cancel() {
  // Set before the request is cancelled, so that a callback arriving during or after the cancel
  // neither adds to the totals nor starts the next step. m_calculating stays true and no changed()
  // follows.
  m_stopped = true;
  m_request.cancel();
}

void MoveMeasure::step() {
  while (m_next < m_move.paths.size()) {
    const QString path = m_move.paths[m_next++];
    const auto known = m_known.constFind(path);
    if (known != m_known.constEnd() && !known->isDir) {
      // A zero or negative size adds no bytes, but the file still counts.
      if (known->size >= 1) m_bytes += known->size;
      m_files += 1;
      Q_EMIT changed();
      continue;
    }
    m_request = api::browse::size(m_engine, Location{m_connection, path}, this,
                                  [this](Reply<FolderSize> reply) {
                                    if (reply.cancelled() || m_stopped) return;
                                    if (reply.ok()) {
                                      m_bytes += reply.value().bytes;
                                      m_files += reply.value().objects;
                                    } else {
                                      // A failed measurement doesn't end the run: the remaining
                                      // items are still added, and statusText() appends its note.
                                      m_failed = true;
                                    }
                                    Q_EMIT changed();
                                    step();
                                  });
    // Leaves the loop while the request is under way; the callback resumes at m_next.
    return;
  }
  m_calculating = false;
  Q_EMIT changed();
}

QString MoveMeasure::headline(const QString& connectionName) const {
  const QString what = m_move.paths.size() == 1
                           ? QStringLiteral("\u201C") +
                                 PathRules::lastComponent(m_move.paths.first()) +
                                 QStringLiteral("\u201D")
                           : Fmt::counted(m_move.paths.size(), QStringLiteral("item"),
                                          QStringLiteral("items"), QLocale::c());
  QString destination = PathRules::lastComponent(m_move.destination);
  // The root has no last component, so the connection's name stands in for it.
  if (destination.isEmpty()) destination = connectionName;
  return QStringLiteral("Move ") + what + QStringLiteral(" to \u201C") + destination +
         QStringLiteral("\u201D?");
}

QString MoveMeasure::statusText() const {
  const QString size = m_bytes < 0 ? QString(Fmt::kNone) : Fmt::bytes(m_bytes);
  const QString files = Fmt::counted(m_files, QStringLiteral("file"), QStringLiteral("files"));
  if (m_calculating) return QStringLiteral("Adding up %1 in %2 so far\u2026").arg(size, files);
  QString text = size + QStringLiteral(" in ") + files;
  if (m_failed) text += QStringLiteral(" (some folders couldn't be measured)");
  return text;
}

QString MoveMeasure::explanation(const QString& connectionName) {
  return QStringLiteral(
             "On %1, moving copies each file on the server and then deletes the original, so a "
             "large move takes a "
             "while. It runs in Transfers, where you can follow or cancel it.")
      .arg(connectionName);
}

}  // namespace vfsapp
