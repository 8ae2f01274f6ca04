// The job editor's state and rules, without widgets: a private copy of the job, the filter texts
// as typed, the schedule choice, and the "jobs.save" record they make.
//
// load (in the constructor): the filters become one pattern a line; an enabled schedule with
// `every` above 0 opens as "every" (with its value, on the list or not), else a daily time the
// time reader reads opens as "daily"; anything else opens as "manual".
// record(): the job with its filters split into lines (an empty text is an empty list), and the
// schedule of the chosen kind ("manual": no schedule at all); name and paths as typed.
#pragma once

#include <QObject>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

#include "Client/Codec.h"
#include "Records/Job.h"

namespace vfsapp {

class JobsService;

class JobEditorModel : public QObject {
  Q_OBJECT

 public:
  explicit JobEditorModel(Job job, QObject* parent = nullptr);

  // The time reader and writer of daily schedules: "H:MM" or "HH:MM" (0–23, 00–59) in, always
  // "HH:MM" out, whatever the user's clock shows.
  static std::optional<QTime> readTime(const QString& text);
  static QString writeTime(const QTime& time);

  const Job& job() const { return m_job; }
  bool isNew() const { return m_job.id.isEmpty(); }
  // "Create Job" for a new job, else "Save".
  QString saveTitle() const;

  void setName(const QString& name);
  void setMode(const QString& mode);
  void setSource(const Location& at);
  void setDestination(const Location& at);
  void setChecksum(bool on);
  void setInclude(const QString& text);
  void setExclude(const QString& text);
  void setScheduleKind(const QString& kind);  // "manual", "every", "daily"
  void setEvery(qint64 minutes);
  void setDailyAt(const QTime& time);

  const QString& include() const { return m_include; }
  const QString& exclude() const { return m_exclude; }
  const QString& scheduleKind() const { return m_scheduleKind; }
  qint64 every() const { return m_every; }
  const QTime& dailyAt() const { return m_dailyAt; }
  bool checksum() const { return m_job.checksum.value_or(false); }
  // The sync warning shows exactly while the mode is "sync".
  bool syncWarning() const { return m_job.mode == QLatin1String("sync"); }

  // Whether the save button is enabled: not while a save is out, not for a name of only spaces
  // and tabs, not without a destination connection.
  bool canSave() const;
  // The record "jobs.save" is sent, and its params as they go on the wire.
  Job record() const;
  Json params() const { return codec::encode(record()); }

  bool working() const { return m_working; }
  const std::optional<QString>& error() const { return m_error; }

  // Sends the record ("jobs.save"); on success the jobs are listed again, then it calls
  // `closed` (the sheet closes). On failure keeps the engine's message in error(). The request
  // completes even when this model goes first (the sheet was cancelled): the reload still runs.
  void save(JobsService& jobs, std::function<void()> closed);

 Q_SIGNALS:
  void changed();  // any field, the save button's state, working or error

 private:
  Job m_job;
  QString m_include;
  QString m_exclude;
  QString m_scheduleKind = QStringLiteral("manual");
  qint64 m_every = 60;
  QTime m_dailyAt = QTime(2, 0);
  bool m_working = false;
  std::optional<QString> m_error;
};

}  // namespace vfsapp
