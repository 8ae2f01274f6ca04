// How a transfer reads on screen: its icon, colour, route, status line, progress, speed and
// remaining time, and which commands its row offers. Pure functions of the record, shared by the
// transfers screen, the tray menu and the sidebar.
//
//   percentDone(progress)    "99%" for 99.9 %; none while the total isn't known (0)
//   status(transfer)         "12.6 MB of 64.0 MB · 0 of 1 files", "Paused; resume to …", "Failed"
//   duration(3725)           "1h 2m"; duration(65) "1m 5s"; a negative or unknown value: ""
//   remaining(progress)      "2m 5s left"; none without a speed or an estimate
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "Records/Transfer.h"

namespace vfsapp::TransferText {

// The separator of the parts of a status: a space, the middle dot, a space.
inline constexpr char16_t kSeparator[] = u" \u00B7 ";
// The warning sign with its text presentation, then a space: marks a failure in a menu line.
inline constexpr char16_t kWarning[] = u"\u26A0\uFE0E ";

// What a row can do for its transfer, in the order the row shows them.
enum class Command { Pause, Resume, Retry, Cancel };
// The colour a row's icon takes.
enum class Tone { Done, Failed, Accent, Secondary };

// Done share of the bytes, capped at 1; none when the total is below 1 (an indeterminate bar).
std::optional<double> fraction(const Progress& progress);
// The share as a whole percentage, cut (not rounded), with "%"; none as for fraction().
std::optional<QString> percentDone(const Progress& progress);

// A duration with abbreviated units: hours and minutes from an hour up ("1h 2m"), minutes and
// seconds below ("1m 5s", "0s"); "" for a negative value or one that isn't finite.
QString duration(double seconds);
// "<duration> left" from the estimate; none without one (or an unusable one).
std::optional<QString> remaining(const Progress& progress);
// The speed text of a running transfer with a speed above 0; none otherwise.
std::optional<QString> speed(const Transfer& transfer);

// The symbol name of the row's icon and its colour.
QString icon(const Transfer& transfer);
Tone tone(const Transfer& transfer);
// "<source name> → <destination name>:<path>"; nameOf gives a connection's display name (the
// id itself when no connection with that id is listed).
QString route(const Transfer& transfer, const std::function<QString(const QString&)>& nameOf);
// The status line by state (see the top of this file). A failed transfer (or one in a state
// this application doesn't know) reads its error, or "Failed" when it has none or an empty one.
QString status(const Transfer& transfer);
// The commands the row offers in its state.
QList<Command> commands(const Transfer& transfer);

// Files in transfer shown under a running row: at most 4, each "name" and "<percentage>%".
struct FileLine {
  QString name;
  QString percent;
  bool operator==(const FileLine&) const = default;
};
QList<FileLine> files(const Transfer& transfer);

// The tray menu's line of a transfer in progress: label, percentage, speed, "waiting" for a
// queued one, joined with the separator.
QString menuLine(const Transfer& transfer);

// The help text of a command's button and of the toolbar commands.
QString help(Command command);

}  // namespace vfsapp::TransferText
