// The transfers screen against the real engine: a 64 MiB file copied from a folder of this
// computer (served over sftp on 127.0.0.1 with a bandwidth limit, so a pause lands mid-file)
// into a local folder, its row driven through Pause, Resume, done and Clear Finished, with the
// engine's list and the row's texts checked at each step; and the screen's empty state.
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

#include "Actions/tests/Peers.h"
#include "Browser/BrowserTransfers.h"
#include "Client/Empty.h"
#include "Helpers/Formats.h"
#include "Transfers/TransferRows.h"
#include "Views/Transfers/TransfersView.h"
#include "testsupport/TestState.h"
#include "testsupport/TestSupport.h"

using namespace vfsapp;
using Command = TransferText::Command;

namespace {

constexpr qint64 kSize = qint64(64) << 20;

QString obscured(const QString& secret) {
  QProcess p;
  p.start(QStringLiteral("rclone"), {QStringLiteral("obscure"), QStringLiteral("-")});
  p.write(secret.toUtf8() + '\n');
  p.closeWriteChannel();
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QList<Transfer> engineList(AppState& s, QObject* context) {
  test::Capture<QList<Transfer>> list;
  s.engine().call<QList<Transfer>>(QStringLiteral("transfers.list"), Empty{}, context, list.sink());
  if (!list.wait() || !list.reply().ok()) return {};
  return list.reply().value();
}

QString roleText(TransferRows* rows, int role) { return rows->index(0, 0).data(role).toString(); }

}  // namespace

class TransfersViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { test::pinEnvironment(); }

  void emptyScreenOffersOnlyADisabledClear() {
    test::RealEngine engine;
    test::TestState ts;
    TransfersView view(ts.state->transfersService(), ts.state->connections());
    QVERIFY(view.showsEmptyState());
    QVERIFY(view.pauseAllButton()->isHidden());
    QVERIFY(view.resumeAllButton()->isHidden());
    QVERIFY(!view.clearFinishedButton()->isHidden());
    QVERIFY(!view.clearFinishedButton()->isEnabled());
  }

  void pauseResumeDoneAndClearFinished() {
    test::RealEngine engine;
    QTemporaryDir served, into;
    {
      QFile big(served.filePath(QStringLiteral("big.bin")));
      QVERIFY(big.open(QIODevice::WriteOnly));
      QByteArray block(1 << 20, '\0');
      for (int i = 0; i < 64; ++i) {
        block.fill(char('a' + i % 26));
        big.write(block);
      }
    }
    // Limited to 8 MiB/s, so that the pause lands mid-file.
    test::SftpPeer peer(test::SftpOptions{served.path(), QStringLiteral("alice"),
                                          QStringLiteral("secret"), QStringLiteral("8M")});
    QVERIFY2(peer.up(), qPrintable(peer.error()));
    {
      QFile conf(QFileInfo(engine.root()).dir().filePath(QStringLiteral("rclone.conf")));
      QVERIFY(conf.open(QIODevice::Append));
      conf.write(
          QStringLiteral(
              "[peer]\ntype = sftp\nhost = 127.0.0.1\nport = %1\nuser = alice\npass = %2\n\n")
              .arg(peer.port())
              .arg(obscured(QStringLiteral("secret")))
              .toUtf8());
    }
    test::TestState ts;
    AppState& s = *ts.state;
    TransfersView view(s.transfersService(), s.connections());
    view.resize(800, 500);
    view.show();
    TransferRows* rows = view.rows();
    // The row's laid-out height follows what its state draws (a bar and files only while running).
    auto laidOut = [&] {
      const QModelIndex index = rows->index(0, 0);
      return view.list()->visualRect(index).height() ==
             view.list()->sizeHintForIndex(index).height();
    };
    QTRY_VERIFY_WITH_TIMEOUT(s.connections().connection(QStringLiteral("local")).has_value(),
                             60000);

    s.browserTransfers().download({QStringLiteral("big.bin")}, QStringLiteral("rclone:peer"),
                                  QUrl::fromLocalFile(into.path()));
    QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 1, 60000);
    QVERIFY(!view.showsEmptyState());
    // Running, with some bytes through: a bar, the byte counts and a Pause and a Cancel button.
    QTRY_VERIFY_WITH_TIMEOUT(
        rows->at(0).state == QLatin1String("running") && rows->at(0).progress.bytes > 0, 120000);
    QCOMPARE(roleText(rows, Qt::DisplayRole), QStringLiteral("big.bin"));
    const QString localName = s.connections().connection(QStringLiteral("local"))->name;
    QCOMPARE(roleText(rows, TransferRows::RouteRole),
             "peer \u2192 " + localName + ":" + into.path());
    QVERIFY2(roleText(rows, TransferRows::StatusRole).contains(" of " + Fmt::bytes(kSize)),
             qPrintable(roleText(rows, TransferRows::StatusRole)));
    QVERIFY(rows->index(0, 0).data(TransferRows::FractionRole).isValid());
    QCOMPARE(TransferText::commands(rows->at(0)),
             (QList<Command>{Command::Pause, Command::Cancel}));
    QVERIFY(view.pauseAllButton()->isVisible());
    QTRY_VERIFY(laidOut());
    QVERIFY(!view.clearFinishedButton()->isEnabled());

    // Pause: the row turns paused when the engine says so, and the engine lists it paused.
    view.run(0, Command::Pause);
    QTRY_COMPARE_WITH_TIMEOUT(rows->at(0).state, QStringLiteral("paused"), 60000);
    QCOMPARE(roleText(rows, TransferRows::StatusRole),
             QStringLiteral("Paused; resume to continue where it stopped"));
    QTRY_VERIFY(laidOut());
    QCOMPARE(roleText(rows, TransferRows::IconRole), QStringLiteral("pause.circle"));
    QVERIFY(!rows->index(0, 0).data(TransferRows::FractionRole).isValid());
    QCOMPARE(TransferText::commands(rows->at(0)),
             (QList<Command>{Command::Resume, Command::Cancel}));
    QList<Transfer> listed = engineList(s, this);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].id, rows->at(0).id);
    QCOMPARE(listed[0].state, QStringLiteral("paused"));
    QVERIFY(listed[0].progress.bytes < kSize);
    QVERIFY(view.pauseAllButton()->isHidden());
    QVERIFY(!view.resumeAllButton()->isHidden());
    QVERIFY(
        !view.clearFinishedButton()->isEnabled());  // a paused transfer stays where it can resume

    // Resume: queued or running again, then done; the file is whole.
    view.run(0, Command::Resume);
    QTRY_VERIFY_WITH_TIMEOUT(rows->at(0).state != QLatin1String("paused"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(rows->at(0).state, QStringLiteral("done"), 180000);
    QCOMPARE(QFileInfo(into.filePath(QStringLiteral("big.bin"))).size(), kSize);
    const QString done = roleText(rows, TransferRows::StatusRole);
    // One file: "1 file, …".
    QVERIFY2(QRegularExpression(QStringLiteral("^1 file, .+ in .+$")).match(done).hasMatch(),
             qPrintable(done));
    QCOMPARE(roleText(rows, TransferRows::IconRole), QStringLiteral("checkmark.circle.fill"));
    QTRY_VERIFY(laidOut());
    QVERIFY(TransferText::commands(rows->at(0)).isEmpty());
    listed = engineList(s, this);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].state, QStringLiteral("done"));
    QTRY_VERIFY(view.clearFinishedButton()->isEnabled());
    QVERIFY(view.pauseAllButton()->isHidden());
    QVERIFY(view.resumeAllButton()->isHidden());

    // Clear Finished: the engine forgets it, the row goes, the empty state shows.
    view.clearFinishedButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(rows->rowCount(), 0, 60000);
    QVERIFY(view.showsEmptyState());
    QVERIFY(engineList(s, this).isEmpty());
    QVERIFY(!view.clearFinishedButton()->isEnabled());
  }
};

QTEST_MAIN(TransfersViewTest)
#include "TransfersViewTest.moc"
