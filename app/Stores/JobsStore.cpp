/*
 * Replaces the job list only when it differs and derives from it whether a schedule is switched
 * on, false for an empty list.
 */
#include "Stores/JobsStore.h"

#include <algorithm>

namespace vfsapp {

bool JobsStore::anyScheduled() const {
  return std::any_of(m_records.begin(), m_records.end(),
                     [](const Job& j) { return j.hasEnabledSchedule(); });
}

void JobsStore::setRecords(QList<Job> jobs) {
  if (jobs == m_records) return;
  m_records = std::move(jobs);
  Q_EMIT changed();
}

}  // namespace vfsapp
