// The tray menu as data: what the menu holds for a given set of transfers, jobs and connections,
// built by a pure function so every count and cut-off is tested without a window. TrayMenu
// (Views/Shell) turns the items into QActions and carries out their actions.
//
// Layout: the transfers section (in progress, failed, Pause All, Resume <n> Paused), "Sync Jobs"
// (one submenu per job), "Open" (the own connections, the rest and the rclone.conf remotes in
// "More"), then the application's commands.
#pragma once

#include <QDateTime>
#include <QKeySequence>
#include <QList>
#include <QString>

#include "Records/ConnectionItem.h"
#include "Records/Job.h"
#include "Records/Transfer.h"

namespace vfsapp {

// What choosing an item does.
struct TrayAction {
  enum class Kind {
    None,            // a plain text, a header
    ShowTransfers,   // the main window, on the transfers screen
    ShowJobs,        // the main window, on the jobs screen
    OpenConnection,  // the main window, browsing connection `id`
    RunJob,          // runs job `id`
    PauseAll,
    ResumeAll,
    OpenMain,  // "Open VantrelFS"
    NewConnection,
    Settings,
    CheckForUpdates,
    Quit,
  };
  Kind kind = Kind::None;
  QString id;
  bool operator==(const TrayAction&) const = default;
};

struct TrayItem {
  enum class Type { Action, Header, Text, Separator, Submenu };
  Type type = Type::Action;
  QString text;
  QString icon;  // a connection's symbol (a look name), empty for none
  bool enabled = true;
  TrayAction action;
  QKeySequence shortcut;
  QList<TrayItem> children;  // a submenu's items
  bool operator==(const TrayItem& other) const;
};

struct TrayInput {
  QList<Transfer> transfers;  // newest first
  QList<Job> jobs;            // the engine's order
  QList<ConnectionItem> connections;
  bool updatesConfigured = false;
  bool canCheckForUpdates = false;
  QDateTime now;  // for "yesterday", "3 hours ago"
};

namespace TrayModel {

inline constexpr int kTransfersShown = 6;
inline constexpr int kFailedShown = 3;
inline constexpr int kJobsShown = 8;
inline constexpr int kConnectionsShown = 12;

QList<TrayItem> build(const TrayInput& input);

// The tray icon's attention form: a job's last run or a transfer failed.
bool needsAttention(const QList<Transfer>& transfers, const QList<Job>& jobs);

// A job's submenu title: "<name> · running", "<name> · <when>", "⚠︎ <name> · failed <when>",
// "<name> · never run".
QString jobLine(const Job& job, bool running, const QDateTime& now);
}  // namespace TrayModel

}  // namespace vfsapp
