// What a confirmed move will carry: listed files count with their sizes, folders and unlisted
// items are measured one at a time with "size". Runs from start() until done, or until the
// object goes (its request is cancelled then). Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include "Browser/BrowserTypes.h"
#include "Client/CallHandle.h"

namespace vfsapp {

class Engine;

class MoveMeasure : public QObject {
  Q_OBJECT

 public:
  MoveMeasure(Engine& engine, QString connectionId, PendingMove move, QObject* parent = nullptr);

  void start();
  void cancel();
  qint64 bytes() const { return m_bytes; }
  qint64 files() const { return m_files; }
  bool calculating() const { return m_calculating; }
  bool failed() const { return m_failed; }

  // "Move “a.txt” to “Archive”?", "Move 3 items to “Archive”?" (the connection's name for the
  // root).
  QString headline(const QString& connectionName) const;
  // "Adding up 5 bytes in 1 files so far…", then "2.0 kB in 4 files" with the note about folders
  // that couldn't be measured.
  QString statusText() const;
  static QString explanation(const QString& connectionName);

 Q_SIGNALS:
  void changed();

 private:
  void step();

  Engine& m_engine;
  const QString m_connection;
  const PendingMove m_move;
  QHash<QString, Entry> m_known;
  qsizetype m_next = 0;
  qint64 m_bytes = 0;
  qint64 m_files = 0;
  bool m_calculating = true;
  bool m_failed = false;
  bool m_stopped = false;
  CallHandle m_request;
};

}  // namespace vfsapp
