// The disk scans of the connections, one per connection id, made on first request and kept for
// the whole run, so a scan or a home measurement goes on when the disk tools sheet closes and its
// results are there when it opens again. The shell owns one. Main thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

namespace vfsapp {

class DiskScan;

class DiskScans : public QObject {
  Q_OBJECT

 public:
  explicit DiskScans(QObject* parent = nullptr) : QObject(parent) {}

  // The disk scan of a connection (owned by this object).
  DiskScan* scan(const QString& connectionId);

 private:
  QHash<QString, DiskScan*> m_scans;
};

}  // namespace vfsapp
