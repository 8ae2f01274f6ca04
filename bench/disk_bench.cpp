// The disk tools sheet under a sweep of 10,000 and 100,000 items in one category: the longest
// stall of the window's thread while the sheet opens with the sweep, while the category is
// expanded, while its check box ticks every item, and while "Select Safe Items" runs. The sweep
// comes from the scripted engine. Prints one line per case.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "Disk/DiskScan.h"
#include "Heartbeat.h"
#include "Views/Disk/DiskView.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using Json = nlohmann::ordered_json;

namespace {

template <class W>
W* named(DiskView& sheet, const QString& name) {
  return sheet.content() ? sheet.content()->findChild<W*>(name) : nullptr;
}

// The stall of one user step: the click, then the event loop until it has settled.
double step(benchsupport::Heartbeat& beat, QWidget* control) {
  beat.reset();
  if (control) QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
  QTest::qWait(50);
  return beat.longestMs();
}

void run(int n) {
  Json items = Json::array();
  for (int i = 0; i < n; ++i)
    items.push_back({{"path", "/home/u/.cache/item" + std::to_string(i)}, {"bytes", 4096}});
  const Json sweep = {{"os", "Linux"},
                      {"home", "/home/u"},
                      {"categories",
                       {{{"id", "caches"},
                         {"title", "Caches"},
                         {"detail", "d"},
                         {"safety", "safe"},
                         {"bytes", qint64(n) * 4096},
                         {"items", items}}}}};
  test::FakeEngine fake({{"methods",
                          {{"disk.volumes", Json::array({{{"result", Json::array()}}})},
                           {"disk.sweep", Json::array({{{"result", sweep}}})}}}});
  test::BrowserParts t;
  benchsupport::Heartbeat beat;
  DiskView sheet(t.diskScans(), t.engine(),
                 test::rcloneItem(QStringLiteral("rclone:box"), QStringLiteral("box")));
  beat.reset();
  sheet.show();
  const bool loaded = QTest::qWaitFor(
      [&] { return sheet.scan().sweep() && named<QToolButton>(sheet, "expand:caches"); }, 600000);
  QTest::qWait(50);
  const double open = beat.longestMs();
  const double expand = step(beat, named<QToolButton>(sheet, "expand:caches"));
  const double tick = step(beat, named<QCheckBox>(sheet, "category:caches"));
  const double safe = step(beat, named<QPushButton>(sheet, "selectSafe"));
  std::printf(
      "%7d items  loaded %-3s  longest stall: opening %8.1f ms  expanding %8.1f ms  "
      "ticking the category %8.1f ms  Select Safe Items %8.1f ms  (%lld ticked)\n",
      n, loaded ? "yes" : "no", open, expand, tick, safe,
      static_cast<long long>(sheet.selection().count()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  test::pinEnvironment();
  std::printf("load average %s\n", qPrintable(benchsupport::loadAverage()));
  for (int n : {10000, 100000}) run(n);
  return 0;
}
