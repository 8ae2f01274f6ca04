// The texts of the jobs screens, as pure functions of the records: the Schedule and Last Run
// columns, the history's columns, the interval and mode choices of the editor, and the looks
// (symbol and colour) of runs and planned changes.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "Records/Job.h"

namespace vfsapp::JobTexts {

// A symbol name (drawn by the views through their glyph table) and its colour; an invalid colour
// is the text's own.
struct Look {
  QString symbol;
  QColor color;
  bool operator==(const Look&) const = default;
};

// The standard colours of the jobs screens.
QColor green();
QColor blue();
QColor red();
QColor orange();

// The Schedule column: "Manual" without an enabled schedule; "Every 2 h" / "Every 90 min" when
// `every` is above 0 (it wins over `daily`); "Daily at 02:00" with the daily text as stored;
// else "Manual".
QString schedule(const Job& job);

// "Copy", "Sync", "Move": each word with an upper-case first letter, the rest lower case.
QString capitalized(const QString& text);

// "<connection>:<path>" with the connection's name, or its raw id when `nameOf` knows none.
QString place(const Location& at,
              const std::function<std::optional<QString>(const QString&)>& nameOf);
// "<from> → <to>".
QString fromTo(const Job& job, const std::function<std::optional<QString>(const QString&)>& nameOf);

// The Last Run cell of a job that isn't running: "Never" without a run, else the run's start as
// Fmt::date writes it.
QString lastRun(const Job& job);
// Its hover help: the run's error when it has one, else "3 transferred, 0 deleted, 2.0 MB";
// empty without a run.
QString lastRunHelp(const Job& job);
// The icon of a run's result: a check in the secondary colour (invalid colour) or a red octagon.
Look runLook(const Run& run);

// The history's columns.
QString trigger(const Run& run);  // "Manual", "Schedule"
QString result(const Run& run);   // "OK", the error, or "Failed"
QString files(const Run& run);    // "3 / 1 del"

// The editor's interval choices (5, 15, 30, 60, 120, 360, 720 minutes) and their labels
// ("5 minutes", "1 hour", "2 hours").
const QList<int>& intervals();
QString intervalLabel(qint64 minutes);

// The mode choices: the stored value and its label.
struct Choice {
  QString value;
  QString label;
};
const QList<Choice>& modes();
const QList<Choice>& scheduleKinds();

}  // namespace vfsapp::JobTexts
