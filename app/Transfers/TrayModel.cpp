/*
 * Builds the tray menu as a tree of plain items from one input snapshot, without touching a real
 * menu. build() appends the sections to a single list in display order, using small helpers that
 * set the type, text and enabled state of each item. An entry carries a TrayAction value, with an
 * id where a job or connection is meant, instead of a callback. Trees can therefore be compared
 * with operator==, and the result depends only on the input. needsAttention() judges the same
 * kinds of records separately from the menu.
 */
#include "Transfers/TrayModel.h"

#include <algorithm>

#include "Helpers/Formats.h"
#include "Transfers/TransferTexts.h"

namespace vfsapp {

// Comparing the children calls this operator again, so whole submenus are compared, and lists of
// different length are unequal. A field added to TrayItem must be added here too, or a change in
// it goes unnoticed.
bool TrayItem::operator==(const TrayItem& o) const {
  return type == o.type && text == o.text && icon == o.icon && enabled == o.enabled &&
         action == o.action && shortcut == o.shortcut &&
         std::equal(children.begin(), children.end(), o.children.begin(), o.children.end());
}

}  // namespace vfsapp

namespace vfsapp::TrayModel {

namespace {

using Kind = TrayAction::Kind;

// The type keeps its default. A disabled entry stays in the list with its text and action.
TrayItem action(QString text, TrayAction act, bool enabled = true) {
  TrayItem item;
  item.text = std::move(text);
  item.action = std::move(act);
  item.enabled = enabled;
  return item;
}
TrayItem header(QString text) {
  TrayItem item;
  item.type = TrayItem::Type::Header;
  item.text = std::move(text);
  item.enabled = false;
  return item;
}
TrayItem plain(QString text) {
  TrayItem item;
  item.type = TrayItem::Type::Text;
  item.text = std::move(text);
  item.enabled = false;
  return item;
}
TrayItem separator() {
  TrayItem item;
  item.type = TrayItem::Type::Separator;
  item.enabled = false;
  return item;
}
TrayItem submenu(QString text, QList<TrayItem> children) {
  TrayItem item;
  item.type = TrayItem::Type::Submenu;
  item.text = std::move(text);
  item.children = std::move(children);
  return item;
}

QString sep() { return QString::fromUtf16(TransferText::kSeparator); }
QString warning() { return QString::fromUtf16(TransferText::kWarning); }

void transfersSection(const TrayInput& in, QList<TrayItem>& out) {
  QList<Transfer> moving, failed;
  qsizetype paused = 0;
  // One pass sorts the transfers. Done and cancelled ones match no branch and leave no trace in
  // the menu; paused ones are only counted, since they get one shared entry.
  for (const Transfer& t : in.transfers) {
    if (t.isActive())
      moving << t;
    else if (t.state == QLatin1String("failed"))
      failed << t;
    else if (t.state == QLatin1String("paused"))
      ++paused;
  }
  // The number covers all active transfers, not just those listed below it.
  out << header(moving.isEmpty() ? QStringLiteral("Transfers")
                                 : QStringLiteral("Transfers") + sep() +
                                       QStringLiteral("%1 in progress").arg(moving.size()));
  // Paused transfers alone suppress this line, because "Resume 2 Paused" then follows.
  if (moving.isEmpty() && failed.isEmpty() && paused == 0)
    out << plain(QStringLiteral("Nothing moving"));
  // One action without an id serves all transfer lines: each opens the transfers as a whole, not a
  // single one.
  const TrayAction show{Kind::ShowTransfers, {}};
  for (qsizetype i = 0; i < std::min<qsizetype>(moving.size(), kTransfersShown); ++i)
    out << action(TransferText::menuLine(moving[i]), show);
  // With three transfers beyond the limit this reads "3 more…". Failures beyond their own limit
  // are dropped without such a line.
  if (moving.size() > kTransfersShown)
    out << action(QStringLiteral("%1 more…").arg(moving.size() - kTransfersShown), show);
  for (qsizetype i = 0; i < std::min<qsizetype>(failed.size(), kFailedShown); ++i)
    out << action(warning() + failed[i].label + QStringLiteral(" failed"), show);
  if (!moving.isEmpty()) out << action(QStringLiteral("Pause All"), {Kind::PauseAll, {}});
  if (paused > 0)
    out << action(QStringLiteral("Resume %1 Paused").arg(paused), {Kind::ResumeAll, {}});
}

void jobsSection(const TrayInput& in, QList<TrayItem>& out) {
  out << header(QStringLiteral("Sync Jobs"));
  if (in.jobs.isEmpty()) out << plain(QStringLiteral("No sync jobs"));
  for (qsizetype i = 0; i < std::min<qsizetype>(in.jobs.size(), kJobsShown); ++i) {
    const Job& job = in.jobs[i];
    // A job counts as running while an active transfer bears its id, so a queued one also disables
    // Run Now. The optional id is tested before it is read, as a transfer may belong to no job.
    const bool running = std::any_of(
        in.transfers.begin(), in.transfers.end(),
        [&](const Transfer& t) { return t.jobId && *t.jobId == job.id && t.isActive(); });
    out << submenu(jobLine(job, running, in.now),
                   {action(QStringLiteral("Run Now"), {Kind::RunJob, job.id}, !running),
                    action(QStringLiteral("Show in VantrelFS"), {Kind::ShowJobs, {}})});
  }
  if (in.jobs.size() > kJobsShown)
    out << action(QStringLiteral("All Sync Jobs…"), {Kind::ShowJobs, {}});
}

void connectionsSection(const TrayInput& in, QList<TrayItem>& out) {
  out << header(QStringLiteral("Open"));
  QList<ConnectionItem> own, remotes;
  // Unsupported connections are skipped, and so is one whose source matches neither group; it
  // doesn't turn up under More either.
  for (const ConnectionItem& c : in.connections) {
    if (!c.supported) continue;
    if (c.source == QLatin1String("rclone"))
      remotes << c;
    else if (c.source == QLatin1String("local") || c.source == QLatin1String("vantrel") ||
             c.source == QLatin1String("dodezazav") || c.source == QLatin1String("vantrelfs"))
      own << c;
  }
  for (qsizetype i = 0; i < std::min<qsizetype>(own.size(), kConnectionsShown); ++i) {
    TrayItem item = action(own[i].name, {Kind::OpenConnection, own[i].id});
    item.icon = own[i].symbol();
    out << item;
  }
  // Leaves before an empty More submenu could be added: nothing overflowed and there are no
  // remotes.
  if (own.size() <= kConnectionsShown && remotes.isEmpty()) return;
  QList<TrayItem> more;
  // Starts where the loop above stopped, so no connection is listed twice. With fewer than the
  // limit it doesn't run at all.
  for (qsizetype i = kConnectionsShown; i < own.size(); ++i)
    more << action(own[i].name, {Kind::OpenConnection, own[i].id});
  // The divider is needed only between two groups; with remotes alone it would open the submenu.
  if (own.size() > kConnectionsShown && !remotes.isEmpty()) more << separator();
  if (!remotes.isEmpty()) {
    more << header(QStringLiteral("rclone.conf"));
    for (const ConnectionItem& r : remotes) more << action(r.name, {Kind::OpenConnection, r.id});
  }
  out << submenu(QStringLiteral("More"), more);
}

}  // namespace

// The separators are placed here and not in the sections. Each section adds at least its header,
// so two separators never meet.
QList<TrayItem> build(const TrayInput& in) {
  QList<TrayItem> out;
  transfersSection(in, out);
  out << separator();
  jobsSection(in, out);
  out << separator();
  connectionsSection(in, out);
  out << separator();
  TrayItem open = action(QStringLiteral("Open VantrelFS"), {Kind::OpenMain, {}});
  open.shortcut = QKeySequence(Qt::CTRL | Qt::Key_O);
  out << open;
  out << action(QStringLiteral("New Connection…"), {Kind::NewConnection, {}});
  TrayItem settings = action(QStringLiteral("Settings…"), {Kind::Settings, {}});
  settings.shortcut = QKeySequence(Qt::CTRL | Qt::Key_Comma);
  out << settings;
  // Two separate conditions: without configured updates the entry is absent, and while a check
  // isn't possible it is present but disabled.
  if (in.updatesConfigured)
    out << action(QStringLiteral("Check for Updates…"), {Kind::CheckForUpdates, {}},
                  in.canCheckForUpdates);
  out << separator();
  TrayItem quit = action(QStringLiteral("Quit VantrelFS"), {Kind::Quit, {}});
  quit.shortcut = QKeySequence(Qt::CTRL | Qt::Key_Q);
  out << quit;
  return out;
}

// Only a job's latest run counts, so a later success clears an earlier failure, and a job that
// never ran raises nothing.
bool needsAttention(const QList<Transfer>& transfers, const QList<Job>& jobs) {
  return std::any_of(transfers.begin(), transfers.end(),
                     [](const Transfer& t) { return t.state == QLatin1String("failed"); }) ||
         std::any_of(jobs.begin(), jobs.end(),
                     [](const Job& j) { return j.lastRun && !j.lastRun->ok; });
}

// The order of the tests matters: a job running again after a failure reads "running" with no
// warning sign. The last run may be read only once it is known to exist. The current time is
// passed in, so the same arguments give the same text.
QString jobLine(const Job& job, bool running, const QDateTime& now) {
  if (running) return job.name + sep() + QStringLiteral("running");
  if (!job.lastRun) return job.name + sep() + QStringLiteral("never run");
  const QString when = Fmt::relative(job.lastRun->endedAt.toDateTime(), now);
  if (job.lastRun->ok) return job.name + sep() + when;
  return warning() + job.name + sep() + QStringLiteral("failed ") + when;
}

}  // namespace vfsapp::TrayModel
