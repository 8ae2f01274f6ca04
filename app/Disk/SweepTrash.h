// Moving ticked sweep items to the Trash, then measuring again. Items of this computer go one
// after another into the user's Trash (QFile::moveToTrash: a rename into the freedesktop Trash,
// never a copy); items of an SFTP host go into that host's Trash through the engine, which checks
// every path against its own sweep first. Both check that each item is still the file the sweep
// measured and lies inside its folder without passing a link. Nothing is ever deleted. Only the
// ticked paths that a non-"info" item of the current sweep lists move; a path gone from the sweep
// is skipped.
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
  // outcome once the move has ended and a new scan has started (and a new measurement of the
  // home folder, when it had been measured). Without a sweep nothing happens
  // and `finished` never runs (returns false). The move finishes when its view has gone: the
  // engine call is tied to the engine, and `finished` must check what it touches.
  static bool start(Engine& engine, DiskScan& scan, const QSet<QString>& ticked,
                    std::function<void(Outcome)> finished);

  // Moves each local path to the Trash in order; a failure is "<name>: <reason>" and the others
  // still move. With the sweep's home folder each path is checked first (skipReason, with its
  // "<device>:<inode>" from fileIds, parallel to paths); one that fails is skipped as
  // "skipped <name>: <reason>".
  static QStringList moveLocal(const QStringList& paths, const QString& home = {},
                               const QStringList& fileIds = {});
  // Why an item of this computer may not move, none when it may: a folder between the home
  // folder and it is a link (or it isn't inside the home folder), or it isn't the file the sweep
  // measured (fileId, when not empty). The item itself may be a link: the link moves.
  static std::optional<QString> skipReason(const QString& path, const QString& home,
                                           const QString& fileId);
};

}  // namespace vfsapp
