// The logger window when the unit misbehaves: unplugged mid-read, a long log the server finds no
// drive in (the erase question), and an erase the unit never confirms properly.
#include "fnavi_fixture.h"

#include "devices/GpsLoggerRead.h"
#include "devices/TankLoggerRead.h"
#include "fixtures/SimulatedTankLogger.h"
#include "fixtures/TankDumpGenerator.h"

#include <QDeadlineTimer>

namespace {

class FNaviFaultTest : public FNaviFixture {
protected:
    void SetUp() override
    {
        FNaviFixture::SetUp();
        StartDb(db_);
    }
    TestDb db_;
    ScopedMtkClock clock_{[] { return QDate(2024, 3, 20); }};
};

TEST_F(FNaviFaultTest, UnpluggingMidReadRegistersAndErasesNothing)
{
    loggergen::FlashOptions options;
    options.Format = kMtkFormatBasic;
    const loggergen::FlashImage image = loggergen::WriteFlashImage(loggergen::DemoScript(3), options);
    TheConfig().FlashDataConfig.DataSize = 4096;
    SimulatedGpsLogger unit;
    unit.SetLog(image.Bytes, image.UsedSize, image.RecordCount);
    ASSERT_TRUE(unit.LinkAs(dev_));
    UsbDevice(QStringLiteral("1-2"), "0E8D", "3329", QStringLiteral("ttyUSB0"));
    OpenNavi();
    Choose(QStringLiteral("201"), QStringLiteral("7"));

    QTest::mouseClick(N<QPushButton>("Read"), Qt::LeftButton);
    // Pulled out once a few memory blocks have come.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStringList journal = unit.Journal();
        return std::count_if(journal.begin(), journal.end(), [](const QString& s) { return s.startsWith(QStringLiteral("PMTK182,7,")); }) >= 3;
    }, 180000));
    unit.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !navi_->ReadingFlag() && navi_->isEnabled(); }, 180000))
        << NaviLog().join(QLatin1Char('\n')).toStdString();

    const QStringList log = NaviLog();
    EXPECT_TRUE(log.contains(QStringLiteral("GPSとの通信がタイムアウトしました"))
                || log.contains(QStringLiteral("GPSが接続されていないか、GPSの電源が入っていません")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("運行データ取込開始")));
    EXPECT_EQ(GeneralCount(), 0);
    EXPECT_EQ(unit.Snapshot().Erases, 0);
    EXPECT_FALSE(ServerRuns());
}

// 100,000 standing fixes: the server registers nothing and flags the log as without valid data,
// so the window offers to erase it. No keeps it; Yes erases it. The unit's thread sends its
// log slowly, in pieces with a pause after each, as a loaded machine runs it; the program's
// pauses end when the unit has answered, so its silence rules count the unit's silences only.
TEST_F(FNaviFaultTest, LongLogWithoutValidDataAsksToEraseAndYesErases)
{
    loggergen::Script script;
    script.Satellites = false;
    script.at(loggergen::JapanTime(2024, 3, 4, 8)).stop(100000);
    const QByteArray dump = tankgen::WriteTankDump(script, false).Bytes;
    UsbDevice(QStringLiteral("1-4"), "10C4", "EA60", QStringLiteral("ttyUSB0"));
    SimulatedTankLogger unit;
    ASSERT_TRUE(unit.LinkAs(dev_));
    unit.SetPacing(int(dump.size() / 8) + 1, 300);
    ScopedLoggerPause settle{[&unit](int) { unit.Settle(); }};
    OpenNavi();
    Choose(QStringLiteral("201"), QStringLiteral("7"));
    WarmServer();
    const QString question = QStringLiteral("不要なデータがあります。クリアしてもいいですか？");
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        unit.SetLog(dump);
        dialogs_->entries.clear();
        dialogs_->yesNoAnswers = {yes};
        ReadNavi();
        // The read starts from the event loop: on a loaded machine it may not be running yet
        // when the first check comes, so wait for the question it ends with as well.
        ASSERT_TRUE(QTest::qWaitFor([this] {
            return !dialogs_->entries.isEmpty() && !navi_->Import().Tank().IsRunning() && navi_->isEnabled();
        }, 180000)) << NaviLog().join(QLatin1Char('\n')).toStdString();
        const QStringList log = NaviLog();
        EXPECT_GE(navi_->Import().Tank().State().RecordCounter, 100000);
        ASSERT_FALSE(dialogs_->entries.isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(dialogs_->entries[0].kind, QStringLiteral("yesno"));
        EXPECT_EQ(dialogs_->entries[0].text, question);
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.endsWith(QStringLiteral("（エラーコード 93）")); }))
            << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(unit.Erases(), yes ? 1 : 0);
        EXPECT_EQ(log.contains(QStringLiteral("クリア完了")), yes);
        EXPECT_EQ(GeneralCount(), 0);
    }
}

TEST_F(FNaviFaultTest, EraseWithAnUnknownReplyTimesOut)
{
    TheConfig().FlashDataConfig.GPSClear = false;
    loggergen::Script script = loggergen::DemoScript(1, false);
    script.Satellites = false;
    SimulatedTankLogger unit;
    unit.SetLog(tankgen::WriteTankDump(script, false).Bytes);
    unit.SetEraseReply("$CLEAR,OK,A*15");
    ASSERT_TRUE(unit.LinkAs(dev_));
    UsbDevice(QStringLiteral("1-4"), "10C4", "EA60", QStringLiteral("ttyUSB0"));
    OpenNavi();
    // The window's own tick timer, run flat out: only the number of ticks matters.
    navi_->Import().GpsCheckT().setInterval(0);
    QTest::mouseClick(N<QPushButton>("cmdClear"), Qt::LeftButton);
    // Events without the pauses of qWaitFor, so the zero-interval timer runs tick after tick.
    QDeadlineTimer deadline(120000);
    while (navi_->Import().Tank().IsRunning() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    ASSERT_FALSE(navi_->Import().Tank().IsRunning());
    EXPECT_EQ(navi_->Import().Tank().ClearWaitTicks(), TankLoggerRead::kEraseTicks);
    EXPECT_EQ(NaviLog().last(), QStringLiteral("クリア処理中にタイムアウトしました")) << NaviLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(NaviLog().contains(QStringLiteral("クリア完了")));
    EXPECT_TRUE(navi_->isEnabled());
}

} // namespace
