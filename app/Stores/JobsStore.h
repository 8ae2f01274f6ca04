// The saved jobs as the engine last listed them, in the engine's order. Main thread only.
#pragma once

#include <QList>
#include <QObject>

#include "Records/Job.h"

namespace vfsapp {

class JobsStore : public QObject {
  Q_OBJECT

 public:
  explicit JobsStore(QObject* parent = nullptr) : QObject(parent) {}

  const QList<Job>& records() const { return m_records; }
  // Whether any job has a schedule that is switched on (the login agent is needed).
  bool anyScheduled() const;

  // A "jobs.list" answer; `changed` only when the list differs.
  void setRecords(QList<Job> jobs);

 Q_SIGNALS:
  void changed();

 private:
  QList<Job> m_records;
};

}  // namespace vfsapp
