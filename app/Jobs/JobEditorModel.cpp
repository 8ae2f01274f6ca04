/*
 * Keeps a job under edit in a form that suits input fields: the constructor unpacks filter lists
 * into text and the schedule into a kind with its value, and record() packs them back. Setters
 * emit changed() only when a value really differs. save() sends the packed record through the
 * service and holds the model in a working state until the reply arrives.
 */
#include "Jobs/JobEditorModel.h"

#include <QPointer>
#include <QRegularExpression>

#include "Stores/JobsService.h"
#include "Helpers/Lines.h"

namespace vfsapp {
namespace {

// Tabs and the Unicode space separators (not line breaks) at both ends.
bool blankName(const QString& name) {
  // An empty name passes the loop untouched and so counts as blank.
  for (QChar c : name)
    if (c != QLatin1Char('\t') && c.category() != QChar::Separator_Space) return false;
  return true;
}

}  // namespace

JobEditorModel::JobEditorModel(Job job, QObject* parent) : QObject(parent), m_job(std::move(job)) {
  if (m_job.include) m_include = m_job.include->join(QLatin1Char('\n'));
  if (m_job.exclude) m_exclude = m_job.exclude->join(QLatin1Char('\n'));
  if (!m_job.schedule || !m_job.schedule->enabled) return;
  const Schedule& s = *m_job.schedule;
  // A positive interval wins over a daily time; with zero or less, the daily time is tried
  // instead.
  if (s.every && *s.every > 0) {
    m_scheduleKind = QStringLiteral("every");
    m_every = *s.every;
  } else if (s.daily) {
    // A time that can't be read leaves the schedule kind and the daily time at their initial
    // values.
    if (auto time = readTime(*s.daily)) {
      m_scheduleKind = QStringLiteral("daily");
      m_dailyAt = *time;
    }
  }
}

// Accepts one or two hour digits but exactly two for minutes: "9:05" gives 9 and 5, which
// writeTime() turns into "09:05", while "24:00" matches the pattern and fails the range check.
std::optional<QTime> JobEditorModel::readTime(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int hour = m.captured(1).toInt();
  const int minute = m.captured(2).toInt();
  if (hour > 23 || minute > 59) return std::nullopt;
  return QTime(hour, minute);
}

QString JobEditorModel::writeTime(const QTime& time) {
  return QStringLiteral("%1:%2")
      .arg(time.hour(), 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString JobEditorModel::saveTitle() const {
  return isNew() ? QStringLiteral("Create Job") : QStringLiteral("Save");
}

void JobEditorModel::setName(const QString& name) {
  if (m_job.name == name) return;
  m_job.name = name;
  Q_EMIT changed();
}

void JobEditorModel::setMode(const QString& mode) {
  if (m_job.mode == mode) return;
  m_job.mode = mode;
  Q_EMIT changed();
}

void JobEditorModel::setSource(const Location& at) {
  if (m_job.source == at) return;
  m_job.source = at;
  Q_EMIT changed();
}

void JobEditorModel::setDestination(const Location& at) {
  if (m_job.destination == at) return;
  m_job.destination = at;
  Q_EMIT changed();
}

void JobEditorModel::setChecksum(bool on) {
  // Switching gives a definite value, also to a job that had none.
  if (m_job.checksum == on) return;
  m_job.checksum = on;
  Q_EMIT changed();
}

void JobEditorModel::setInclude(const QString& text) {
  if (m_include == text) return;
  m_include = text;
  Q_EMIT changed();
}

void JobEditorModel::setExclude(const QString& text) {
  if (m_exclude == text) return;
  m_exclude = text;
  Q_EMIT changed();
}

void JobEditorModel::setScheduleKind(const QString& kind) {
  if (m_scheduleKind == kind) return;
  m_scheduleKind = kind;
  Q_EMIT changed();
}

void JobEditorModel::setEvery(qint64 minutes) {
  if (m_every == minutes) return;
  m_every = minutes;
  Q_EMIT changed();
}

void JobEditorModel::setDailyAt(const QTime& time) {
  // Dropping seconds before comparing means 10:15:42 equals a stored 10:15 and emits nothing.
  const QTime minute(time.hour(), time.minute());  // only the hour and minute count
  if (m_dailyAt == minute) return;
  m_dailyAt = minute;
  Q_EMIT changed();
}

bool JobEditorModel::canSave() const {
  return !m_working && !blankName(m_job.name) && !m_job.destination.connection.isEmpty();
}

Job JobEditorModel::record() const {
  Job out = m_job;
  // Empty text becomes an empty list, not an absent one, even for a job that had no list.
  out.include = lines(m_include);
  out.exclude = lines(m_exclude);
  if (m_scheduleKind == QLatin1String("every")) {
    out.schedule = Schedule{m_every, std::nullopt, true};
  } else if (m_scheduleKind == QLatin1String("daily")) {
    out.schedule = Schedule{std::nullopt, writeTime(m_dailyAt), true};
  } else {
    out.schedule.reset();
  }
  return out;
}

void JobEditorModel::save(JobsService& jobs, std::function<void()> closed) {
  if (!canSave()) return;
  const Job job = record();
  // Makes canSave() false, so a second save() returns at once while this one is running.
  m_working = true;
  Q_EMIT changed();
  QPointer<JobEditorModel> self(this);
  // Tied to the service: a save the user started finishes even when the sheet closed meanwhile.
  jobs.save(job, [self, closed = std::move(closed)](const Reply<Job>& reply) {
    // When the model is gone, the reply is dropped and closed isn't called.
    if (!self) return;
    if (!reply.ok()) {
      self->m_error = reply.error().description();
      self->m_working = false;
      Q_EMIT self->changed();
      return;
    }
    if (closed) closed();
    // The callback may have deleted the model, so the pointer is checked again before its members
    // are touched.
    if (!self) return;
    self->m_working = false;
    Q_EMIT self->changed();
  });
}

}  // namespace vfsapp
