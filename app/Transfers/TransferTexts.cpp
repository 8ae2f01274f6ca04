/*
 * Turns a transfer record into the words, symbols and numbers shown for it, keeping no state
 * between calls. Most functions branch on the record's state text, and the order of those tests
 * decides what an unfamiliar state falls through to. Numbers pass through small helpers that
 * return nothing when a value is unusable: percentDone() builds on fraction(), and remaining() on
 * duration(). Callers can then leave a part out instead of showing a false zero.
 */
#include "Transfers/TransferTexts.h"

#include <algorithm>
#include <cmath>

#include "Helpers/Formats.h"

namespace vfsapp::TransferText {

namespace {

// The match is exact and case-sensitive, so "Running" would count as an unfamiliar state.
bool is(const Transfer& t, const char* state) { return t.state == QLatin1String(state); }

QString separator() { return QString::fromUtf16(kSeparator); }

}  // namespace

std::optional<double> fraction(const Progress& progress) {
  // Keeps a zero total out of the division. The clamp below covers counts that overshoot: 120 of
  // 100 bytes gives 1.0.
  if (progress.totalBytes < 1) return std::nullopt;
  const double share = double(progress.bytes) / double(progress.totalBytes);
  return std::clamp(share, 0.0, 1.0);
}

std::optional<QString> percentDone(const Progress& progress) {
  const std::optional<double> share = fraction(progress);
  if (!share) return std::nullopt;
  // Cut, not rounded: 99.9 % is not yet 100 %.
  return QString::number(qint64(std::floor(*share * 100.0))) + u'%';
}

QString duration(double seconds) {
  // The upper bound sits just under the largest qint64, about 9.22e18, so the cast below can't
  // overflow. NaN and infinity fail the first test.
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.2e18) return {};
  const qint64 whole = qint64(seconds);
  QStringList parts;
  // From an hour up the seconds are dropped: 7199 gives 1 and 59, "1h 59m", and 7200 gives "2h".
  if (whole >= 3600) {
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole % 3600) / 60;
    parts << QStringLiteral("%1h").arg(hours);
    if (minutes > 0) parts << QStringLiteral("%1m").arg(minutes);
  } else {
    const qint64 minutes = whole / 60;
    const qint64 secs = whole % 60;
    if (minutes > 0) parts << QStringLiteral("%1m").arg(minutes);
    // Zero seconds are left out after minutes, so 120 reads "2m", but kept when nothing else would
    // be shown: 0.4 is cut to 0 and reads "0s".
    if (secs > 0 || minutes == 0) parts << QStringLiteral("%1s").arg(secs);
  }
  return parts.join(u' ');
}

std::optional<QString> remaining(const Progress& progress) {
  if (!progress.eta) return std::nullopt;
  const QString text = duration(*progress.eta);
  // duration() answers an unusable estimate with empty text, which would otherwise read " left".
  // An estimate of 0 is usable and gives "0s left".
  if (text.isEmpty()) return std::nullopt;
  return text + QStringLiteral(" left");
}

std::optional<QString> speed(const Transfer& transfer) {
  if (!is(transfer, "running") || !(transfer.progress.speed > 0)) return std::nullopt;
  return Fmt::speed(transfer.progress.speed);
}

QString icon(const Transfer& t) {
  if (is(t, "done")) return QStringLiteral("checkmark.circle.fill");
  if (is(t, "failed")) return QStringLiteral("xmark.octagon.fill");
  if (is(t, "cancelled")) return QStringLiteral("minus.circle");
  if (is(t, "paused")) return QStringLiteral("pause.circle");
  if (is(t, "queued")) return QStringLiteral("clock");
  // The kind matters only for what the state tests above let through: running transfers and
  // unfamiliar states.
  if (t.kind == QLatin1String("move")) return QStringLiteral("arrow.right.circle");
  if (t.kind == QLatin1String("sync")) return QStringLiteral("arrow.triangle.2.circlepath");
  return QStringLiteral("arrow.down.circle");
}

Tone tone(const Transfer& t) {
  if (is(t, "done")) return Tone::Done;
  if (is(t, "failed")) return Tone::Failed;
  if (is(t, "running")) return Tone::Accent;
  // Queued, paused, cancelled and unfamiliar states share this tone.
  return Tone::Secondary;
}

QString route(const Transfer& t, const std::function<QString(const QString&)>& nameOf) {
  return nameOf(t.source) + QStringLiteral(" \u2192 ") + nameOf(t.destination.connection) + u':' +
         t.destination.path;
}

QString status(const Transfer& t) {
  const Progress& p = t.progress;
  if (is(t, "queued")) return QStringLiteral("Waiting");
  if (is(t, "running")) {
    QString text = Fmt::bytes(p.bytes) + QStringLiteral(" of ") + Fmt::bytes(p.totalBytes);
    // The file part waits for a known total, which avoids "0 of 0 files".
    if (p.totalTransfers > 0)
      text += separator() + Fmt::count(p.transfers) + QStringLiteral(" of ") +
              Fmt::counted(p.totalTransfers, QStringLiteral("file"), QStringLiteral("files"));
    if (p.deletes >= 1) text += separator() + QStringLiteral("%1 deleted").arg(p.deletes);
    return text;
  }
  if (is(t, "done")) {
    QString text = Fmt::counted(p.transfers, QStringLiteral("file"), QStringLiteral("files")) +
                   QStringLiteral(", ") + Fmt::bytes(p.bytes);
    if (p.deletes > 0) text += QStringLiteral(", %1 deleted").arg(p.deletes);
    // Both times are needed for a length; if either is missing the text ends before " in ".
    if (t.startedAt && t.endedAt) {
      const QString took =
          duration(t.endedAt->toSecondsSinceEpoch() - t.startedAt->toSecondsSinceEpoch());
      text += QStringLiteral(" in ") + (took.isEmpty() ? QStringLiteral("under a second") : took);
    }
    return text;
  }
  if (is(t, "cancelled")) return QStringLiteral("Cancelled");
  if (is(t, "paused")) {
    // A reason takes the place of the word "Paused": the error "Disk full" gives "Disk full;
    // resume to continue where it stopped".
    const QString why = t.error && !t.error->isEmpty() ? *t.error : QStringLiteral("Paused");
    return why + QStringLiteral("; resume to continue where it stopped");
  }
  // An empty error text says nothing: the row still says that it failed.
  return t.error && !t.error->isEmpty() ? *t.error : QStringLiteral("Failed");
}

// The order of the appends is the order of the buttons. A paused transfer gets Resume and Cancel,
// a failed one Retry, a done one nothing. A cancelled sync gets nothing either, while a failed
// sync can be retried.
QList<Command> commands(const Transfer& t) {
  QList<Command> out;
  const bool active = is(t, "queued") || is(t, "running");
  if (active) out << Command::Pause;
  if (is(t, "paused")) out << Command::Resume;
  if (is(t, "failed") || (is(t, "cancelled") && t.kind != QLatin1String("sync")))
    out << Command::Retry;
  if (active || is(t, "paused")) out << Command::Cancel;
  return out;
}

QList<FileLine> files(const Transfer& t) {
  QList<FileLine> out;
  if (!is(t, "running") || !t.progress.current) return out;
  for (const Current& c : *t.progress.current) {
    // Tested before the append, so a fifth file ends the loop and the first four keep their order.
    if (out.size() == 4) break;
    out.append({c.name, QString::number(c.percentage) + u'%'});
  }
  return out;
}

QString menuLine(const Transfer& t) {
  QStringList parts{t.label};
  // Unlike speed(), this function doesn't check for a running state before adding numbers, so the
  // caller chooses which transfers suit the line. A queued one with no known total or speed reads
  // as its label, then "waiting".
  if (auto percent = percentDone(t.progress)) parts << *percent;
  if (t.progress.speed > 0) parts << Fmt::speed(t.progress.speed);
  if (is(t, "queued")) parts << QStringLiteral("waiting");
  return parts.join(separator());
}

QString help(Command command) {
  switch (command) {
    case Command::Pause:
      return QStringLiteral("Pause: big files resume where they stopped");
    case Command::Resume:
      return QStringLiteral("Resume");
    case Command::Retry:
      return QStringLiteral("Retry: files already copied are skipped");
    case Command::Cancel:
      return QStringLiteral("Cancel");
  }
  // Reached only by a value outside the enum, such as one cast from an int. With no default case
  // above, compilers can warn when a new command lacks a text.
  return {};
}

}  // namespace vfsapp::TransferText
