// The logger window's roads, offscreen with the real import server and database: a simulated
// GPS logger read through to three registered trips and the erase, and backup folders.
#include "fnavi_fixture.h"

#include "devices/GpsLoggerRead.h"
#include "devices/TankLoggerRead.h"
#include "fixtures/SimulatedTankLogger.h"
#include "fixtures/TankDumpGenerator.h"

namespace {

// The tests share one course: provide a simulated unit or a backup folder, open the window, choose
// driver 201 and vehicle 7, read, then compare the window's log, the registered trips and the
// unit's erase count. Both the database and the fixed clock last as long as the test object.
class FNaviRoadTest : public FNaviFixture {
protected:
    void SetUp() override
    {
        FNaviFixture::SetUp();
        StartDb(db_);
    }
    // Three days of driving, each night longer than the server's split gap.
    static loggergen::FlashImage ThreeDays()
    {
        loggergen::FlashOptions options;
        options.Format = kMtkFormatBasic;
        options.FormatChangeAt = 0;
        options.NewFormat = kMtkFormatSatellites;
        return loggergen::WriteFlashImage(loggergen::DemoScript(3), options);
    }
    QString BackupFolder(const QString& name) const
    {
        const QString folder = scratch_.filePath(QStringLiteral("backup/") + name);
        // mkpath creates the missing parents as well and also succeeds when the folder is already
        // there.
        QDir().mkpath(folder);
        return folder;
    }
    TestDb db_;
    // Gives the code under test a fixed day instead of today's, so that the result does not depend
    // on when the test runs.
    ScopedMtkClock clock_{[] { return QDate(2024, 3, 20); }};
};

TEST_F(FNaviRoadTest, GpsLoggerReadRegistersThreeTripsErasesAndEnables)
{
    const loggergen::FlashImage image = ThreeDays();
    SimulatedGpsLogger unit;
    unit.SetLog(image.Bytes, image.UsedSize, image.RecordCount);
    ASSERT_TRUE(unit.LinkAs(dev_));
    UsbDevice(QStringLiteral("1-2"), "0E8D", "3329", QStringLiteral("ttyUSB0"));
    OpenNavi();
    // Stops here when the port was not found, since the read would then end at once with the "not
    // connected" message.
    ASSERT_EQ(N<QLabel>("SerialPort")->text(), QStringLiteral("COM1"));
    Choose(QStringLiteral("201"), QStringLiteral("7"));
    // The server is warmed up before the read begins, as in the other tests here that expect trips
    // to be registered.
    WarmServer();
    ReadNavi();

    const QStringList log = NaviLog();
    // The form takes the vehicle number 7, while the count goes by 101, the ID of that vehicle's
    // row.
    const qint64 trips = TripsOf(101, 201);
    EXPECT_EQ(trips, 3) << log.join(QLatin1Char('\n')).toStdString();
    const QString ids = navi_->Import().RegisteredIds();
    // The identifiers are joined by commas, so three trips give two commas.
    EXPECT_EQ(ids.count(QLatin1Char(',')), 2);
    // Other lines may stand between the listed ones. The order matters most at the end: "クリア完了"
    // must follow the registration line, so the unit is erased after its data is in the database.
    EXPECT_TRUE(InOrder(log, {QStringLiteral("GPSデータ取得開始"), QStringLiteral("GPSデータ取得中"), QStringLiteral("GPSデータ取得完了"),
                              QStringLiteral("運行データ取込開始"), QStringLiteral("新規レコード作成"), QStringLiteral("レコードインサート終了"),
                              ids + QStringLiteral("番でDB登録しました。"), QStringLiteral("クリア完了"),
                              QStringLiteral("読み取りが終了しました")}));
    // Taken after the read has ended: one erase, and the unit is logging and sending NMEA again,
    // so it can go back into the vehicle without further steps.
    const SimulatedGpsLogger::State state = unit.Snapshot();
    EXPECT_EQ(state.Erases, 1);
    EXPECT_TRUE(state.Logging);
    EXPECT_TRUE(state.NmeaOutput);
    EXPECT_TRUE(navi_->isEnabled());
    EXPECT_FALSE(navi_->ReadingFlag());
}

TEST_F(FNaviRoadTest, WithoutAutoClearDataStayARepeatIsRefusedAndClearErases)
{
    // Must be set before the window opens. With GPSClear off the clear button is visible, and a
    // read leaves the unit's memory alone.
    TheConfig().FlashDataConfig.GPSClear = false;
    const loggergen::FlashImage image = ThreeDays();
    SimulatedGpsLogger unit;
    unit.SetLog(image.Bytes, image.UsedSize, image.RecordCount);
    ASSERT_TRUE(unit.LinkAs(dev_));
    UsbDevice(QStringLiteral("1-2"), "0E8D", "3329", QStringLiteral("ttyUSB0"));
    OpenNavi();
    EXPECT_TRUE(N<QPushButton>("cmdClear")->isVisible());
    Choose(QStringLiteral("201"), QStringLiteral("7"));
    WarmServer();

    // Closing during the read asks; No keeps the window and the read.
    QTest::mouseClick(N<QPushButton>("Read"), Qt::LeftButton);
    // The click returns while the read is still going on in the event loop, which is what lets
    // close() fall into the middle of it.
    ASSERT_TRUE(navi_->ReadingFlag());
    // The answer has to be waiting before close() is called, because close() asks the question and
    // needs the reply at once. False is "No".
    dialogs_->yesNoAnswers = {false};
    navi_->close();
    EXPECT_TRUE(navi_->isVisible());
    // Both conditions count: the flag shows that the read is over, and the enabled window that it
    // can be used again. The limit of 240000 ms is four minutes.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !navi_->ReadingFlag() && navi_->isEnabled(); }, 240000));
    ASSERT_FALSE(dialogs_->entries.isEmpty());
    // The close question is the first dialog of this test, so it stands at index 0.
    EXPECT_EQ(dialogs_->entries[0].kind, QStringLiteral("yesno"));
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("取込終了"));
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("運行データ登録中ですが、強制終了を行いますか？"));
    EXPECT_EQ(TripsOf(101, 201), 3);
    EXPECT_EQ(unit.Snapshot().Erases, 0);
    EXPECT_TRUE(InOrder(NaviLog(), {QStringLiteral("運行データ取込開始"), QStringLiteral("読み取りが終了しました")}));

    // The same drive again: the server refuses it, nothing is registered or erased.
    ReadNavi();
    // The log starts afresh with each read, so these lines belong to the second read alone.
    const QStringList again = NaviLog();
    // Compares just the end of the line, the part with the code, and so does not depend on the
    // server's message before it.
    EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const QString& l) { return l.endsWith(QStringLiteral("（エラーコード 93）")); }))
        << again.join(QLatin1Char('\n')).toStdString();
    // A second registration would have made this 6.
    EXPECT_EQ(TripsOf(101, 201), 3);
    EXPECT_EQ(unit.Snapshot().Erases, 0);

    // クリア erases the unit.
    QTest::mouseClick(N<QPushButton>("cmdClear"), Qt::LeftButton);
    // Clearing runs on after the click returns, so the test waits for the unit's driver to stop
    // before it looks at the erase count, which goes from 0 to 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navi_->Import().Gps().IsRunning(); }, 60000));
    EXPECT_EQ(unit.Snapshot().Erases, 1);
    EXPECT_TRUE(NaviLog().contains(QStringLiteral("クリア完了")));
    EXPECT_TRUE(navi_->isEnabled());
}

TEST_F(FNaviRoadTest, TankLoggerDumpWithCrLfInsideRecordsRegistersEveryRecordThenErases)
{
    loggergen::Script script = loggergen::DemoScript(3);
    script.Satellites = false;
    std::vector<tankgen::TankRecord> records;
    for (const LogPoint& p : script.Points)
        records.push_back(tankgen::TankRecordOf(p));
    // Changes pairs of neighbours spread over the dump: records 10 and 11, then 1007 and 1008, and
    // so on. Testing i + 1 against the size keeps the second of the pair in range; with 11 records
    // the body would not run at all.
    for (size_t i = 10; i + 1 < records.size(); i += 997) {
        // 0x0D and 0x0A are the codes of CR and LF. With them inside a record, code that takes CR
        // LF for the end of a record would cut it in two.
        records[i].Spare = 0x0D0A;
        records[i + 1] = tankgen::WithCrLfAt(records[i + 1], 13);
    }
    SimulatedTankLogger unit;
    unit.SetLog(tankgen::WriteTankDump(records, false).Bytes);
    ASSERT_TRUE(unit.LinkAs(dev_));
    UsbDevice(QStringLiteral("1-4"), "10C4", "EA60", QStringLiteral("ttyUSB0"));
    OpenNavi();
    // The kind comes from the identifiers of the USB entry made above and is already stored when
    // the window has opened. The rest of the test depends on it, hence the ASSERT.
    ASSERT_EQ(TheConfig().GpsLoggerConfig.LoggerKind, 1);
    Choose(QStringLiteral("201"), QStringLiteral("7"));
    WarmServer();
    ReadNavi();

    const QStringList log = NaviLog();
    // The count must match the records written, so a record split or dropped at its CR LF shows up
    // here even if three trips were still registered.
    EXPECT_EQ(navi_->Import().Tank().State().RecordCounter, int(records.size()));
    EXPECT_EQ(TripsOf(101, 201), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(unit.Erases(), 1);
    EXPECT_TRUE(InOrder(log, {QStringLiteral("GPSデータ取得開始"), QStringLiteral("GPSデータ取得完了"), QStringLiteral("運行データ取込開始"),
                              navi_->Import().RegisteredIds() + QStringLiteral("番でDB登録しました。"), QStringLiteral("クリア完了")}));
    // A read on this road ends without the closing line that the GPS logger's read writes.
    EXPECT_FALSE(log.contains(QStringLiteral("読み取りが終了しました")));
    EXPECT_TRUE(navi_->isEnabled());
}

TEST_F(FNaviRoadTest, TankStreamWithoutEndOrSilentUnitRegistersAndErasesNothing)
{
    loggergen::Script script = loggergen::DemoScript(1, false);
    script.Satellites = false;
    UsbDevice(QStringLiteral("1-4"), "10C4", "EA60", QStringLiteral("ttyUSB0"));
    // The USB entry above serves both passes, while the unit, its link and the window are made
    // anew in each. The first pass sends data with no end, the second nothing at all.
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent);
        SimulatedTankLogger unit;
        unit.SetLog(tankgen::WriteTankDump(script, false).Bytes);
        if (silent)
            unit.Silent();
        else
            unit.OmitEnd();
        ASSERT_TRUE(unit.LinkAs(dev_));
        OpenNavi();
        Choose(QStringLiteral("201"), QStringLiteral("7"));
        ReadNavi();
        // Both faults must end in the same timeout line, and the import must not have begun,
        // although the first pass did deliver records.
        EXPECT_TRUE(NaviLog().contains(QStringLiteral("GPSとの通信がタイムアウトしました"))) << NaviLog().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(NaviLog().contains(QStringLiteral("運行データ取込開始")));
        EXPECT_EQ(unit.Erases(), 0);
        EXPECT_EQ(GeneralCount(), 0);
        // The window goes before the unit does, since the unit is destroyed at the end of the
        // pass. The link is then removed so that the name ttyUSB0 is free for the next one.
        navi_.reset();
        QFile::remove(QDir(dev_).filePath(QStringLiteral("ttyUSB0")));
    }
}

TEST_F(FNaviRoadTest, BackupFolderWithBothTrackFilesImportsMtkData)
{
    const QString folder = BackupFolder(QStringLiteral("both"));
    loggergen::Script script = loggergen::DemoScript(3);
    script.Satellites = false;
    const loggergen::Written written = loggergen::WriteTrackFolder(script, folder);
    // Makes sure that the generator wrote the plain track file; otherwise the folder would not
    // hold the two different files this test is about.
    ASSERT_EQ(QFileInfo(written.File).fileName(), QStringLiteral("MtkData"));
    // A satellite file that no reader takes: registering it would fail.
    QFile sat(QDir(folder).filePath(QStringLiteral("MtkDataSat")));
    ASSERT_TRUE(sat.open(QIODevice::WriteOnly));
    // A hundred bytes of "x" hold no track data, so three registered trips prove that MtkData was
    // the file taken.
    sat.write(QByteArray(100, 'x'));
    sat.close();

    // Kind 2 reads from a folder instead of a unit, and is set before the window opens.
    TheConfig().FlashDataConfig.HardType = 2;
    OpenNavi();
    Choose(QStringLiteral("201"), QStringLiteral("7"));
    // The folder dialog takes its reply from this list, so the path must be there before the read
    // starts.
    dialogs_->pathAnswers << folder;
    WarmServer();
    ReadNavi();
    EXPECT_EQ(TripsOf(101, 201), 3) << NaviLog().join(QLatin1Char('\n')).toStdString();
    // The track came from a ready file, not from a whole image.
    EXPECT_FALSE(navi_->Import().WholeFlashConverted());
    EXPECT_TRUE(InOrder(NaviLog(), {QStringLiteral("GPSデータ取得開始"), QStringLiteral("運行データ取込開始"),
                                    QStringLiteral("読み取りが終了しました")}));
    ASSERT_FALSE(dialogs_->entries.isEmpty());
    EXPECT_EQ(dialogs_->entries[0].kind, QStringLiteral("folder"));
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("バックアップデータのあるフォルダを選択してください。"));
    // The server is expected to end by itself after the import; the test allows it 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !ServerRuns(); }, 20000));
}

TEST_F(FNaviRoadTest, WholeFlashImageAloneIsConvertedAndRegistered)
{
    // One damaged sector in the first day's drive: the rest registers, the log names the sector.
    const QString folder = BackupFolder(QStringLiteral("image"));
    loggergen::FlashImage image = ThreeDays();
    // Sector 2 starts at 2 × 0x10000 = 0x00020000, the address that the warning in the log has to
    // name.
    loggergen::GarbageSector(image, 2);
    ASSERT_TRUE(loggergen::SaveFlashImage(image, QDir(folder).filePath(QStringLiteral("Marugoto.bin"))));
    TheConfig().FlashDataConfig.HardType = 2;
    OpenNavi();
    Choose(QStringLiteral("201"), QStringLiteral("7"));
    dialogs_->pathAnswers << folder;
    WarmServer();
    ReadNavi();
    const QStringList log = NaviLog();
    EXPECT_EQ(TripsOf(101, 201), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(navi_->Import().WholeFlashConverted());
    // The conversion must leave the user's backup file in place.
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Marugoto.bin"))));
    EXPECT_TRUE(log.contains(QStringLiteral("■警告：ロガーデータ破損(アドレス 0x00020000)"))) << log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FNaviRoadTest, WholeFlashImageInAFormatTheDecoderCannotReadIsRefusedByName)
{
    const QString folder = BackupFolder(QStringLiteral("persat"));
    loggergen::FlashOptions options;
    // The added bit is 0x2000, which is part of the 0x0002303F named in the warning and in the
    // dialog.
    options.Format = kMtkFormatSatellites | (1u << 13);   // satellite ids: one field per satellite
    ASSERT_TRUE(loggergen::SaveFlashImage(loggergen::WriteFlashImage(loggergen::DemoScript(1), options),
                                          QDir(folder).filePath(QStringLiteral("Marugoto.bin"))));
    TheConfig().FlashDataConfig.HardType = 2;
    OpenNavi();
    Choose(QStringLiteral("201"), QStringLiteral("7"));
    dialogs_->pathAnswers << folder;
    ReadNavi();
    const QStringList log = NaviLog();
    EXPECT_TRUE(log.contains(QStringLiteral("■警告：未対応のログ形式 0x0002303F(アドレス 0x00000000)"))) << log.join(QLatin1Char('\n')).toStdString();
    // Searched by title because the error is not the first dialog: the question for the folder
    // comes before it.
    const auto error = std::find_if(dialogs_->entries.begin(), dialogs_->entries.end(),
                                    [](const auto& e) { return e.title == QStringLiteral("読込エラー"); });
    // Guards the lines below, which read through the iterator.
    ASSERT_NE(error, dialogs_->entries.end());
    EXPECT_TRUE(error->text.contains(QStringLiteral("未対応のログ形式 0x0002303F"))) << error->text.toStdString();
    EXPECT_EQ(GeneralCount(), 0);
}

TEST_F(FNaviRoadTest, BackupFolderWithoutDataOrCancelledImportsNothing)
{
    const QString empty = BackupFolder(QStringLiteral("empty"));
    TheConfig().FlashDataConfig.HardType = 2;
    OpenNavi();
    Choose(QStringLiteral("201"), QStringLiteral("7"));
    // An empty folder and a null answer, which stands for a cancelled dialog, each have their own
    // log line.
    const struct {
        QString answer, line;
    } cases[] = {{empty, QStringLiteral("指定フォルダ内にバックアップデータが存在しません")}, {QString(), QStringLiteral("キャンセルしました")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Assigned, not appended, so that nothing from the pass before is left to be taken as the
        // answer.
        dialogs_->pathAnswers = QStringList{c.answer};
        QTest::mouseClick(N<QPushButton>("Read"), Qt::LeftButton);
        // Compares the whole log directly after the click: both cases finish inside it, and the
        // second pass shows no lines of the first.
        EXPECT_EQ(NaviLog(), (QStringList{QStringLiteral("GPSデータ取得開始"), c.line}));
        EXPECT_TRUE(navi_->isEnabled());
        EXPECT_FALSE(navi_->ReadingFlag());
    }
    EXPECT_EQ(GeneralCount(), 0);
}

} // namespace
