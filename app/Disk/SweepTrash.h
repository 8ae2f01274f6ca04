// Moving ticked sweep items to the Trash, then measuring again. Items of this computer go one
// after another into the user's Trash (QFile::moveToTrash: a rename into the freedesktop Trash,
// never a copy); items of an SFTP host go into that host's Trash through the engine, which checks
// every path against its own sweep first. Nothing is ever deleted. Only the ticked paths that a
// non-"info" item of the current sweep lists move; a path gone from the sweep is skipped.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vfsapp {

class DiskScan;
class Engine;

class SweepTrash {
 public:
  struct Outcome {
    std::optional<QString> error;  // the failures joined with "; "
    std::optional<QString> done;   // "Moved <n> item<s> (<size>) to the Trash." after success
  };

  // Moves the ticked items of the scan's sweep; `finished` runs from the event loop with the
  // outcome once the move has ended and a new scan has started. Without a sweep nothing happens
  // and `finished` never runs (returns false). The move finishes when its view has gone: the
  // engine call is tied to the engine, and `finished` must check what it touches.
  static bool start(Engine& engine, DiskScan& scan, const QSet<QString>& ticked,
                    std::function<void(Outcome)> finished);

  // Moves each local path to the Trash in order; a failure is "<name>: <reason>" and the others
  // still move.
  static QStringList moveLocal(const QStringList& paths);
};

}  // namespace vfsapp
