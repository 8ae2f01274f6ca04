// settings_screenshot <folder>: saves settings-general.png, settings-rclone.png,
// settings-about.png, tray-menu-busy.png and transfers-screen.png, each a grab of the view as the
// user sees it, with sample transfers and jobs put into the stores once the engine has answered.
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTimer>

#include "App/AppState.h"
#include "Platform/Preferences.h"
#include "Platform/Updater.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Shell/Commands.h"
#include "Views/Shell/TrayMenu.h"
#include "Views/Transfers/TransfersView.h"

using namespace vfsapp;

namespace {

// Runs a nested event loop for the given time, so that painting, timers and replies are handled
// before a grab. A plain sleep would block them.
void settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Renders the widget into a pixmap and writes it in the format the file's suffix names. Reports
// the outcome on stdout or stderr and returns it, so the caller can go on with the next picture
// after a failure.
bool save(QWidget* widget, const QString& file) {
  const bool ok = widget->grab().save(file);
  std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "saved" : "couldn't save", qPrintable(file));
  return ok;
}

// Makes a transfer with a common base: a copy from "local" to a folder on "rclone:disk", created
// now. samples() overwrites the fields in which an entry differs.
Transfer sample(const QString& id, const QString& label, const QString& state, qint64 bytes,
                qint64 total) {
  Transfer t;
  t.id = id;
  t.kind = QStringLiteral("copy");
  t.label = label;
  t.source = QStringLiteral("local");
  t.destination = Location{QStringLiteral("rclone:disk"), QStringLiteral("backups/2026")};
  t.state = state;
  t.createdAt = Timestamp::fromDateTime(QDateTime::currentDateTime());
  t.progress.bytes = bytes;
  t.progress.totalBytes = total;
  return t;
}

// One entry for each state to be pictured, with two running, listed from the highest id to the
// lowest. The figures are chosen to agree with each other, so keep them consistent when changing
// one.
QList<Transfer> samples() {
  const QDateTime now = QDateTime::currentDateTime();
  // 1.2 GiB of 3 GiB, so 40 percent. The remaining 1,932,735,284 bytes at 24,800,000 a second take
  // about 78 seconds, the eta below, and the label's one name "and 41 more" gives the 42 total
  // transfers.
  Transfer running = sample(QStringLiteral("t1-6"), QStringLiteral("holiday-photos and 41 more"),
                            QStringLiteral("running"), 1'288'490'188, 3'221'225'472);
  running.progress.speed = 24'800'000;
  running.progress.eta = 78;
  running.progress.transfers = 17;
  running.progress.totalTransfers = 42;
  // The percentages follow from the sizes: 2,050,000 of 4,100,000 is 50, and 23,400,000 of
  // 180,000,000 is 13.
  running.progress.current = QList<Current>{
      {QStringLiteral("holiday-photos/IMG_2041.heic"), 4'100'000, 2'050'000, 50, 9e6},
      {QStringLiteral("holiday-photos/IMG_2042.mov"), 180'000'000, 23'400'000, 13, 1.5e7}};
  // Bytes have moved but the total is 0, so this running entry has no fraction to work out, unlike
  // the one above.
  Transfer sync = sample(QStringLiteral("t1-5"), QStringLiteral("Nightly documents"),
                         QStringLiteral("running"), 52'000'000, 0);
  sync.kind = QStringLiteral("sync");
  // Matches the id of the "Nightly documents" job in sampleJobs(), which ties this transfer to
  // that job.
  sync.jobId = QStringLiteral("j1");
  sync.source = QStringLiteral("rclone:disk");
  sync.destination = Location{QStringLiteral("local"), QStringLiteral("/home/ada/Documents")};
  sync.progress.deletes = 3;
  Transfer queued = sample(QStringLiteral("t1-4"), QStringLiteral("render-final.mp4"),
                           QStringLiteral("queued"), 0, 0);
  Transfer paused = sample(QStringLiteral("t1-3"), QStringLiteral("disk-image.iso"),
                           QStringLiteral("paused"), 1'600'000'000, 4'700'000'000);
  paused.error = QStringLiteral("Paused when VantrelFS quit");
  Transfer failed =
      sample(QStringLiteral("t1-2"), QStringLiteral("archive.zip"), QStringLiteral("failed"), 0, 0);
  failed.error = QStringLiteral("archive.zip: couldn't open the destination: permission denied");
  Transfer done = sample(QStringLiteral("t1-1"), QStringLiteral("invoice-0412.pdf"),
                         QStringLiteral("done"), 284'000, 284'000);
  done.progress.transfers = 1;
  // Started 65 and ended 62 seconds ago: a run of three seconds.
  done.startedAt = Timestamp::fromDateTime(now.addSecs(-65));
  done.endedAt = Timestamp::fromDateTime(now.addSecs(-62));
  return {running, sync, queued, paused, failed, done};
}

// Three jobs with different pasts: "j1" has no last run, "j2" succeeded three hours ago and "j3"
// failed a day ago.
QList<Job> sampleJobs() {
  Job nightly;
  nightly.id = QStringLiteral("j1");
  nightly.name = QStringLiteral("Nightly documents");
  nightly.mode = QStringLiteral("sync");
  Job photos;
  photos.id = QStringLiteral("j2");
  photos.name = QStringLiteral("Photos to the NAS");
  photos.mode = QStringLiteral("copy");
  // An empty Run has to be put in first; the lines after it write through lastRun and need a value
  // there.
  photos.lastRun = Run{};
  photos.lastRun->ok = true;
  photos.lastRun->endedAt =
      Timestamp::fromDateTime(QDateTime::currentDateTime().addSecs(-3 * 3600));
  Job mirror;
  mirror.id = QStringLiteral("j3");
  mirror.name = QStringLiteral("Website mirror");
  mirror.mode = QStringLiteral("sync");
  mirror.lastRun = Run{};
  mirror.lastRun->ok = false;
  mirror.lastRun->endedAt = Timestamp::fromDateTime(QDateTime::currentDateTime().addDays(-1));
  return {nightly, photos, mirror};
}

}  // namespace

// Returns 2 without a folder argument, 1 if at least one picture couldn't be saved and 0
// otherwise.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: settings_screenshot <folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // An engine already named in the environment is kept; the build's own is filled in when the
  // variable is unset or empty.
  if (qEnvironmentVariableIsEmpty("VANTRELFS_BIN"))
    qputenv("VANTRELFS_BIN", VANTRELFS_BUILD_ENGINE);
  AppState state;
  QEventLoop loaded;
  QObject::connect(&state, &AppState::refreshedAll, &loaded, &QEventLoop::quit);
  // Ends the wait after 60 seconds if refreshedAll hasn't come. The pictures are then taken
  // anyway, with whatever has loaded.
  QTimer::singleShot(60000, &loaded, &QEventLoop::quit);
  loaded.exec();
  bool ok = true;

  {
    // Written before the window exists, because its constructor reads the preference. Otherwise it
    // would open on the tab used last, such as the "about" that an earlier run leaves behind.
    Preferences::setText(QString::fromLatin1(Preferences::kSettingsTab), QStringLiteral("general"));
    SettingsWindow window(state.connections(), state.settingsService(), Updater::shared());
    window.show();
    settle(800);
    // With &= the save on the right runs even when ok is already false, so one failure doesn't
    // skip later pictures; && would.
    ok &= save(&window, out.filePath(QStringLiteral("settings-general.png")));
    window.selectTab(QStringLiteral("rclone"));
    settle(400);
    ok &= save(&window, out.filePath(QStringLiteral("settings-rclone.png")));
    window.selectTab(QStringLiteral("about"));
    settle(400);
    ok &= save(&window, out.filePath(QStringLiteral("settings-about.png")));
  }

  // The view and the menu below are built after this, so they find the samples in the stores from
  // the start.
  for (const Transfer& t : samples()) state.transfers().apply(t);
  state.jobs().setRecords(sampleJobs());
  {
    TransfersView view(state.transfersService(), state.connections());
    view.resize(900, 600);
    view.show();
    settle(600);
    ok &= save(&view, out.filePath(QStringLiteral("transfers-screen.png")));
  }
  {
    Commands commands(Updater::shared(), state.notifications());
    TrayMenu menu(state, commands, Updater::shared());
    // popup() returns at once, which lets settle() and the grab run while the menu is open; exec()
    // would block here until it closed.
    menu.popup(QPoint(200, 30));
    settle(600);
    ok &= save(&menu, out.filePath(QStringLiteral("tray-menu-busy.png")));
    menu.hide();
  }
  return ok ? 0 : 1;
}
