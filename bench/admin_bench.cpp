// The bucket settings sheet under answers no real service sends: the longest stall of the
// window's thread from opening the sheet until its tabs are built and every rule editor exists,
// and while a tab is shown and a key is typed into it. Cases: 1,000 lifecycle rules, 1,000 CORS
// rules, rules holding 10 MB strings, a 20 MB policy. The answers come from the scripted engine
// (the real one refuses some of them itself). Prints one line per case.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

#include "Heartbeat.h"
#include "Views/Admin/BucketSettingsView.h"
#include "Views/Admin/CorsTab.h"
#include "Views/Admin/LifecycleTab.h"
#include "Views/Admin/PolicyTab.h"
#include "testsupport/TestServices.h"
#include "testsupport/TestSupport.h"
#include "testsupport/ViewTestSupport.h"

using namespace vfsapp;
using Json = nlohmann::ordered_json;

namespace {

// Builds the result of one "bucket.get" answer. `cors` and `lifecycle` must be arrays, empty when
// a case has no such rules; `policy` is the document as text, put in as a JSON string and not
// parsed here.
Json settingsWith(const Json& cors, const Json& lifecycle, const std::string& policy) {
  return {{"bucket", "b"},          {"region", "us-east-1"}, {"cors", cors},
          {"lifecycle", lifecycle}, {"policy", policy},      {"versioning", ""}};
}

struct Case {
  const char* name;
  Json settings;
  // An index into the sheet's tabs: 0 is CORS, 1 lifecycle, 2 policy.
  int tab;  // shown and typed into
};

// Measures one case in two parts split by beat.reset(): opening the sheet, then showing a tab and
// typing. The engine, client and sheet are locals, so no case inherits a sheet from the one
// before. They are destroyed in reverse order, the sheet first and the scripted engine last.
void run(const Case& c) {
  test::FakeEngine fake({{"methods",
                          {{"admin.info", Json::array({{{"result", nullptr}}})},
                           {"bucket.get", Json::array({{{"result", c.settings}}})}}}});
  test::StartedEngine client;
  benchsupport::Heartbeat beat;
  QElapsedTimer wall;
  wall.start();
  // The heartbeat ticks only when the event loop runs, so time spent in the sheet's constructor
  // counts as part of a gap.
  beat.reset();
  BucketSettingsView sheet(client,
                           test::rcloneItem(QStringLiteral("rclone:m"), QStringLiteral("m")),
                           QStringLiteral("b"));
  sheet.show();
  // After ten minutes without tabs the case goes on and prints "no"; hence the null checks on
  // tabs() below.
  const bool loaded = QTest::qWaitFor([&] { return sheet.tabs() != nullptr; }, 600000);
  // Every editor of the shown lists built.
  auto* cors = qobject_cast<CorsTab*>(sheet.tabs() ? sheet.tabs()->widget(0) : nullptr);
  auto* lifecycle = qobject_cast<LifecycleTab*>(sheet.tabs() ? sheet.tabs()->widget(1) : nullptr);
  // Tabs can exist before their editors do, so this waits until both counts match the model. If a
  // tab isn't at the position cast above, its pointer is null and the wait runs to its limit.
  const bool built = QTest::qWaitFor(
      [&] {
        return cors && lifecycle && cors->builtEditors() == sheet.model().cors().size() &&
               lifecycle->builtEditors() == sheet.model().lifecycle().size();
      },
      600000);
  // Must be read before the next reset(), which clears it.
  const double openStall = beat.longestMs();
  const double openMs = double(wall.nsecsElapsed()) / 1e6;

  beat.reset();
  if (sheet.tabs()) sheet.tabs()->setCurrentIndex(c.tab);
  // The policy tab offers its editor; for the others the first line edit found takes the key.
  // Without one no key is sent, and the figure covers showing the tab alone.
  QWidget* target = nullptr;
  if (auto* policy =
          qobject_cast<PolicyTab*>(sheet.tabs() ? sheet.tabs()->currentWidget() : nullptr))
    target = policy->editor();
  else if (sheet.tabs())
    target = sheet.tabs()->currentWidget()->findChild<QLineEdit*>();
  if (target) {
    target->setFocus();
    QTest::keyClick(target, Qt::Key_X);
  }
  // Runs the event loop so that work queued by the tab change and the key falls into the measured
  // part.
  QTest::qWait(50);
  const double typeStall = beat.longestMs();
  std::printf(
      "%-28s loaded %-3s  open→all editors %8.1f ms  longest stall opening %8.1f ms  "
      "showing and typing %8.1f ms\n",
      c.name, loaded ? "yes" : "no", openMs, openStall, typeStall);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  test::pinEnvironment();

  Json manyLifecycle = Json::array();
  for (int i = 0; i < 1000; ++i)
    manyLifecycle.push_back({{"id", "rule-" + std::to_string(i + 1)},
                             {"enabled", true},
                             {"prefix", "logs/" + std::to_string(i) + "/"},
                             {"expirationDays", 30},
                             {"identity", "x-" + std::to_string(i)}});
  Json manyCors = Json::array();
  for (int i = 0; i < 1000; ++i)
    manyCors.push_back({{"allowedOrigins", {"https://" + std::to_string(i) + ".example"}},
                        {"allowedMethods", {"GET"}},
                        {"maxAgeSeconds", 0}});
  // Used three times below: as a rule's id and prefix and as a CORS origin, so that case's answer
  // holds about 30 MB.
  const std::string huge(10 * 1000 * 1000, 'a');
  Json hugeStrings =
      Json::array({{{"id", huge}, {"enabled", true}, {"prefix", huge}, {"expirationDays", 1}}});
  Json hugeCors = Json::array({{{"allowedOrigins", {huge}}, {"allowedMethods", {"GET"}}}});
  std::string bigPolicy = R"({"Version":"2012-10-17","Statement":[)";
  // Whole statements are added, so the text passes 20,000,000 bytes by less than one statement.
  while (bigPolicy.size() < 20u * 1000 * 1000)
    bigPolicy +=
        R"({"Effect":"Allow","Principal":"*","Action":"s3:GetObject","Resource":"arn:aws:s3:::b/*"},)";
  // The last statement's trailing comma becomes the bracket that closes the list, which keeps the
  // policy valid JSON.
  bigPolicy.back() = ']';
  bigPolicy += '}';

  std::printf("load average %s\n", qPrintable(benchsupport::loadAverage()));
  const Case cases[] = {
      {"1,000 lifecycle rules", settingsWith(Json::array(), manyLifecycle, ""), 1},
      {"1,000 CORS rules", settingsWith(manyCors, Json::array(), ""), 0},
      {"10 MB strings in rules", settingsWith(hugeCors, hugeStrings, ""), 1},
      {"20 MB policy", settingsWith(Json::array(), Json::array(), bigPolicy), 2},
  };
  for (const Case& c : cases) run(c);
  return 0;
}
