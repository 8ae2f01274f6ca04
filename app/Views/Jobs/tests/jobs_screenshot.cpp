// jobs_screenshot <folder> [icon folder]: pictures of the jobs screens and the appearance
// pickers against the real engine and an `rclone serve sftp` peer, in a throw-away data folder:
//   jobs-list.png    three jobs: one running, one never run, one failed with its help showing
//   jobs-empty.png   no jobs yet: the empty state
//   job-editor.png   a sync job with a daily schedule and filters, every field labelled
//   job-plan.png     a preview with additions, updates and deletions
//   appearance.png   the accent and icon pickers
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <cstdio>

#include "App/AppState.h"
#include "Appearance/AppIconOption.h"
#include "Jobs/JobsListModel.h"
#include "Stores/AccentStore.h"
#include "Views/Appearance/AccentPicker.h"
#include "Views/Appearance/AppIconPicker.h"
#include "Actions/tests/Peers.h"
#include "Views/Jobs/JobEditorSheet.h"
#include "Views/Jobs/JobsView.h"
#include "Views/Jobs/PlanSheet.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;

namespace {

// Returns false so a bool helper can report and leave in one statement. In main the comma operator
// drops that false and gives the exit code instead: 2 for a missing folder argument, 1 for a step
// that failed.
bool fail(const char* what) {
  std::fprintf(stderr, "jobs_screenshot: %s\n", what);
  return false;
}

// The suffix of the path picks the image format, here .png. The folder isn't created, so it must
// exist before the run.
bool save(const QPixmap& picture, const QString& path) {
  if (!picture.save(path)) return fail("a picture couldn't be written");
  std::printf("saved %s\n", qPrintable(path));
  return true;
}

// Runs the event loop for 400 ms before the grab so layout and painting can settle, then hands the
// pixmap to the overload above. The grab holds this widget and its children, not other windows
// such as tooltips.
bool save(QWidget* view, const QString& path) {
  view->raise();
  view->activateWindow();
  QTest::qWait(400);
  return save(view->grab(), path);
}

void writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(data);
}

// The engine answers asynchronously: the reply lands in the capture through its sink, and the wait
// for it lasts up to 60 seconds. Gives the job from the reply rather than the one decoded from
// params, and nullopt on a timeout or an error.
std::optional<Job> saveJob(AppState& state, const Json& params) {
  test::Capture<Job> saved;
  state.engine().call<Job>(QStringLiteral("jobs.save"), codec::decode<Job>(params), nullptr,
                           saved.sink());
  if (!saved.wait(60000) || !saved.reply().ok()) return std::nullopt;
  return saved.reply().value();
}

}  // namespace

// The order matters: the remote goes into rclone.conf before the state that lists it is made, the
// empty screen is taken before a job is saved, and the accent changes after the job pictures.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return fail("usage: jobs_screenshot <folder> [icon folder]"), 2;
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (argc > 2) AppIconOption::setIconFolder(QString::fromLocal8Bit(argv[2]));
  test::RealEngine engine;
  test::SftpPeer peer(
      test::SftpOptions{.user = QStringLiteral("alice"), .pass = QStringLiteral("s3cret")});
  if (!peer.up()) return fail("the sftp peer didn't start"), 1;
  QProcess obscure;
  // An sftp remote's pass must be stored in rclone's obscured form. The "-" makes rclone read the
  // password from standard input.
  obscure.start(QStringLiteral("rclone"), {QStringLiteral("obscure"), QStringLiteral("-")});
  obscure.write("s3cret");
  // Ends the input, so rclone sees that no more is coming. The output is trimmed below because it
  // ends in a newline.
  obscure.closeWriteChannel();
  obscure.waitForFinished(60000);
  const QString obscured = QString::fromUtf8(obscure.readAllStandardOutput()).trimmed();
  // dir() of the disk folder is its parent, so /tmp/x/disk leads to /tmp/x/rclone.conf. Append
  // keeps what the file already holds.
  QFile conf(QFileInfo(engine.diskFolder()).dir().filePath(QStringLiteral("rclone.conf")));
  if (!conf.open(QIODevice::Append)) return fail("rclone.conf can't be written"), 1;
  conf.write(
      QStringLiteral("[NAS]\ntype = sftp\nhost = 127.0.0.1\nport = %1\nuser = alice\npass = %2\n\n")
          .arg(peer.port())
          .arg(obscured)
          .toUtf8());
  conf.close();

  // Pictures: new, changed and unchanged files here; a changed and two stale files on the peer.
  const QString pictures = QDir(engine.diskFolder()).filePath(QStringLiteral("Pictures"));
  writeFile(pictures + QStringLiteral("/2026/beach.jpg"), QByteArray(2400000, 'b'));
  writeFile(pictures + QStringLiteral("/2026/harbour at dusk.jpg"), QByteArray(3100000, 'h'));
  writeFile(pictures + QStringLiteral("/2026/family/birthday-cake.png"), QByteArray(860000, 'c'));
  writeFile(pictures + QStringLiteral("/albums.txt"), QByteArray(1200, 'a'));
  // The photos folder is the destination of the job below. albums.txt has 900 bytes here and 1200
  // in Pictures, so the two differ in size; 2025/old-scan.png has no counterpart there.
  writeFile(QDir(peer.folder()).filePath(QStringLiteral("photos/albums.txt")),
            QByteArray(900, 'x'));
  writeFile(QDir(peer.folder()).filePath(QStringLiteral("photos/2025/old-scan.png")),
            QByteArray(540000, 'o'));
  writeFile(QDir(peer.folder()).filePath(QStringLiteral("photos/Thumbs.db")),
            QByteArray(20000, 't'));

  test::TestState ts;
  AppState& state = *ts.state;
  // The wait keeps the event loop running until the remote is listed; the jobs saved below name it
  // as their destination.
  if (!QTest::qWaitFor(
          [&] { return state.connections().connection(QStringLiteral("rclone:NAS")).has_value(); },
          60000))
    return fail("the sftp remote isn't listed"), 1;

  {  // No jobs yet: the empty state, its description whole.
    JobsView view(state.jobs(), state.jobsService(), state.connections(), state.transfers(),
                  state.scheduler(), state.engine());
    view.resize(980, 420);
    view.show();
    if (!QTest::qWaitFor([&] { return view.emptyState()->isVisible(); }, 60000))
      return fail("the empty state didn't show"), 1;
    if (!save(&view, out.filePath(QStringLiteral("jobs-empty.png")))) return 1;
  }

  // The id is left empty here; later lookups use the id in the engine's reply.
  const Json photos = {{"id", ""},
                       {"name", "Photos to NAS"},
                       {"mode", "sync"},
                       {"source", {{"connection", "local"}, {"path", pictures.toStdString()}}},
                       {"destination", {{"connection", "rclone:NAS"}, {"path", "photos"}}},
                       {"include", {"*.jpg", "*.png", "*.txt"}},
                       {"exclude", {"Thumbs.db", "/.cache/**"}},
                       {"schedule", {{"daily", "02:30"}, {"enabled", true}}}};
  const auto photosJob = saveJob(state, photos);
  const auto documents =
      saveJob(state, {{"id", ""},
                      {"name", "Documents backup"},
                      {"mode", "copy"},
                      {"source", {{"connection", "local"}, {"path", "/home/me/Documents"}}},
                      {"destination", {{"connection", "rclone:NAS"}, {"path", "backup/docs"}}},
                      {"schedule", {{"every", 360}, {"enabled", true}}}});
  const auto archive =
      saveJob(state, {{"id", ""},
                      {"name", "Video archive"},
                      {"mode", "move"},
                      {"source", {{"connection", "local"}, {"path", "/media/camera/VIDEO"}}},
                      {"destination", {{"connection", "rclone:NAS"}, {"path", "archive"}}}});
  if (!photosJob || !documents || !archive) return fail("the jobs couldn't be saved"), 1;
  // The archive's camera isn't plugged in: its run fails.
  state.jobsService().run(*archive);
  // Looks the job up by id on each poll, since the run is recorded later. A last run of any
  // outcome ends the wait.
  if (!QTest::qWaitFor(
          [&] {
            for (const Job& j : state.jobs().records())
              if (j.id == archive->id && j.lastRun) return true;
            return false;
          },
          60000))
    return fail("the failing run wasn't recorded"), 1;

  {  // The preview of the photos job: adds, an update and deletes.
    PlanSheet sheet(state.jobsService(), *photosJob);
    sheet.show();
    // Accepting either one ends the wait as soon as the preview fails, not after the full 60
    // seconds.
    if (!QTest::qWaitFor([&] { return sheet.plan() || sheet.error(); }, 60000))
      return fail("no plan came"), 1;
    if (sheet.error()) return fail(qPrintable(*sheet.error())), 1;
    if (!save(&sheet, out.filePath(QStringLiteral("job-plan.png")))) return 1;
  }
  {  // The editor of the photos job.
    std::optional<Job> listed;
    for (const Job& j : state.jobs().records())
      if (j.id == photosJob->id) listed = j;
    if (!listed) return fail("the photos job isn't listed"), 1;
    JobEditorSheet sheet(state.connections(), state.jobsService(), *listed);
    sheet.show();
    if (!save(&sheet, out.filePath(QStringLiteral("job-editor.png")))) return 1;
  }
  {  // The list: the photos job running, documents never run, the archive failed with its help.
    JobsView view(state.jobs(), state.jobsService(), state.connections(), state.transfers(),
                  state.scheduler(), state.engine());
    view.resize(980, 420);
    view.show();
    // No sync is started for this picture: a made-up transfer carrying the photos job's id goes
    // into the transfer store, which the view was given.
    Json running = test::transferJson(QStringLiteral("t-shot"), QStringLiteral("running"),
                                      QStringLiteral("sync"));
    running["jobId"] = photosJob->id.toStdString();
    state.transfers().apply(codec::decode<Transfer>(running));
    QTest::qWait(500);
    QTableView* table = view.table();
    const auto row = view.model()->rowOf(archive->id);
    if (!row) return fail("the archive isn't listed"), 1;
    table->selectRow(*row);
    const QModelIndex cell = table->model()->index(*row, JobsListModel::LastRunColumn);
    const QRect rect = table->visualRect(cell);
    const QPoint at = table->viewport()->mapToGlobal(rect.center());
    // Nothing hovers over the table, so the tip is shown by hand. The point is in screen
    // coordinates, the rectangle in the viewport's.
    QToolTip::showText(at, cell.data(Qt::ToolTipRole).toString(), table->viewport(), rect);
    QTest::qWait(600);
    QPixmap picture = view.grab();
    // The help shows in a window of its own: paint it over the screen's picture where it is.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // QTipLabel is a private Qt class, so it is recognised by its name.
      if (!w->isVisible() || !w->inherits("QTipLabel")) continue;
      QPainter painter(&picture);
      QPoint at = view.mapFromGlobal(w->mapToGlobal(QPoint(0, 0)));
      // Keeps the tip 6 pixels inside the right edge. The pixmap's width counts device pixels, the
      // position logical ones: at ratio 2 a 980-wide view gives 1960 / 2 = 980, so a 300-wide tip
      // starts at 674 at the most.
      at.setX(std::min(at.x(), picture.width() / int(picture.devicePixelRatio()) - w->width() - 6));
      painter.drawPixmap(at, w->grab());
    }
    if (!save(picture, out.filePath(QStringLiteral("jobs-list.png")))) return 1;
  }
  {  // The appearance pickers as the settings show them.
    // Set before the accent picker is built on the same shared store, and after the job pictures,
    // which keep the earlier accent.
    AccentStore::shared().setChoice(QStringLiteral("teal"));
    QWidget form;
    auto* layout = new QFormLayout(&form);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setVerticalSpacing(14);
    layout->addRow(QStringLiteral("App Icon"), new AppIconPicker(&form));
    layout->addRow(QStringLiteral("Accent Color"), new AccentPicker(AccentStore::shared(), &form));
    form.resize(560, 320);
    form.show();
    if (!save(&form, out.filePath(QStringLiteral("appearance.png")))) return 1;
  }
  // Reached only when all five pictures were written.
  return 0;
}
