/*
 * Works out the words, symbols and colours of the jobs screens from the records passed in. Nothing
 * is remembered between calls except the choice lists, which are built on first use and handed out
 * by reference. Larger texts are made from smaller ones: fromTo() joins two place() results, and
 * trigger() puts the stored word through capitalized().
 */
#include "Jobs/JobTexts.h"

#include "Helpers/Formats.h"

namespace vfsapp::JobTexts {

QColor green() { return QColor(52, 199, 89); }
QColor blue() { return QColor(0, 122, 255); }
QColor red() { return QColor(255, 59, 48); }
QColor orange() { return QColor(255, 149, 0); }

QString schedule(const Job& job) {
  if (!job.schedule || !job.schedule->enabled) return QStringLiteral("Manual");
  const Schedule& s = *job.schedule;
  // An interval of 0 or below falls through to the daily time instead of reading "Every 0 h".
  if (s.every && *s.every > 0) {
    // Whole hours are shortened: 1440 reads "Every 24 h", while 45 stays "Every 45 min".
    if (*s.every % 60 == 0) return QStringLiteral("Every %1 h").arg(*s.every / 60);
    return QStringLiteral("Every %1 min").arg(*s.every);
  }
  if (s.daily) return QStringLiteral("Daily at ") + *s.daily;
  return QStringLiteral("Manual");
}

QString capitalized(const QString& text) {
  QString out = text.toLower();
  bool start = true;
  // Only the first character after a space can be raised, so "dry-run NOW" becomes "Dry-run Now"
  // and "1st" stays as it is.
  for (QChar& c : out) {
    if (start && c.isLetter()) c = c.toUpper();
    start = c.isSpace();
  }
  return out;
}

QString place(const Location& at,
              const std::function<std::optional<QString>(const QString&)>& nameOf) {
  // Calling an empty std::function throws, so a missing `nameOf` is treated like an unknown name.
  const std::optional<QString> name = nameOf ? nameOf(at.connection) : std::nullopt;
  return name.value_or(at.connection) + QLatin1Char(':') + at.path;
}

QString fromTo(const Job& job,
               const std::function<std::optional<QString>(const QString&)>& nameOf) {
  return place(job.source, nameOf) + QStringLiteral(" → ") + place(job.destination, nameOf);
}

QString lastRun(const Job& job) {
  if (!job.lastRun) return QStringLiteral("Never");
  return Fmt::date(job.lastRun->startedAt);
}

QString lastRunHelp(const Job& job) {
  if (!job.lastRun) return {};
  const Run& run = *job.lastRun;
  // The error replaces the counts, even when the run moved some files before it failed.
  if (run.error) return *run.error;
  return QStringLiteral("%1 transferred, %2 deleted, %3")
      .arg(run.transfers)
      .arg(run.deletes)
      .arg(Fmt::bytes(run.bytes));
}

Look runLook(const Run& run) {
  if (run.ok) return {QStringLiteral("checkmark.circle.fill"), QColor()};
  return {QStringLiteral("xmark.octagon.fill"), red()};
}

QString trigger(const Run& run) { return capitalized(run.trigger); }

QString result(const Run& run) {
  if (run.ok) return QStringLiteral("OK");
  return run.error.value_or(QStringLiteral("Failed"));
}

QString files(const Run& run) {
  return QStringLiteral("%1 / %2 del").arg(run.transfers).arg(run.deletes);
}

const QList<int>& intervals() {
  // The static list lives until the program ends, so callers may keep the reference.
  static const QList<int> values{5, 15, 30, 60, 120, 360, 720};
  return values;
}

QString intervalLabel(qint64 minutes) {
  if (minutes < 60) return QStringLiteral("%1 minutes").arg(minutes);
  const qint64 hours = minutes / 60;
  // A value off the list that isn't whole hours still reads exactly.
  if (minutes % 60 != 0) return QStringLiteral("%1 minutes").arg(minutes);
  // Only whole hours get here: 60 gives "1 hour", 120 gives "2 hours".
  return QStringLiteral("%1 hour%2")
      .arg(hours)
      .arg(minutes == 60 ? QString() : QStringLiteral("s"));
}

const QList<Choice>& modes() {
  // The value is what a job's mode holds and the editor compares with; only the label is for
  // reading.
  static const QList<Choice> values{
      {QStringLiteral("copy"), QStringLiteral("Copy — add new and changed files")},
      {QStringLiteral("sync"), QStringLiteral("Sync — make the destination identical")},
      {QStringLiteral("move"), QStringLiteral("Move — copy, then delete from the source")},
  };
  return values;
}

const QList<Choice>& scheduleKinds() {
  static const QList<Choice> values{
      {QStringLiteral("manual"), QStringLiteral("Only when I run it")},
      {QStringLiteral("every"), QStringLiteral("Every…")},
      {QStringLiteral("daily"), QStringLiteral("Daily at…")},
  };
  return values;
}

}  // namespace vfsapp::JobTexts
