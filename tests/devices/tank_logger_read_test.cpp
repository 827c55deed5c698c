// The tank logger read sequence against a simulated unit on a pseudo-terminal: what it reads
// and writes, the erase, and how it ends when the stream or the unit fails.
#include "devices/TankLoggerRead.h"

#include "core/GlobalConfig.h"
#include "core/TrackRecord.h"
#include "devices/GpsLoggerRead.h"
#include "devices/LoggerPause.h"
#include "devices/MtkDownload.h"
#include "fixtures/LoggerGenerator.h"
#include "fixtures/SimulatedTankLogger.h"
#include "fixtures/TankDumpGenerator.h"
#include "platform/GpsCom.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString kRead = QStringLiteral("READDATALOG,A");
const QString kErase = QStringLiteral("CLEAR,DATALOG,A");
const QString kTimeout = QStringLiteral("GPSとの通信がタイムアウトしました");

// A morning's drive with records whose own bytes hold 0D 0A (in the speed and spare bytes, so
// every record stays a valid point).
tankgen::TankDump Drive()
{
    loggergen::Script script;
    script.Satellites = false;
    script.at(loggergen::JapanTime(2024, 3, 4, 8)).drive(120, 0, 60).button().drive(60, 60, 13).stop(30);
    std::vector<tankgen::TankRecord> records;
    for (const LogPoint& p : script.Points)
        records.push_back(tankgen::TankRecordOf(p));
    for (size_t i = 10; i + 1 < records.size(); i += 25) {
        records[i].Spare = 0x0D0A;
        records[i + 1] = tankgen::WithCrLfAt(records[i + 1], 13);
    }
    return tankgen::WriteTankDump(records, false);
}

class TankLoggerReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = TheConfig();
        GlobalConfig& c = TheConfig();
        c.FlashDataConfig.RetryCount = 3;
        c.FlashDataConfig.DebugLebel = 0;
        c.FlashDataConfig.GPSClear = true;
        c.FlashDataConfig.OutputText_Flg = false;
        c.GpsLoggerConfig.LoggerComPort = 1;
        c.GpsLoggerConfig.LoggerKind = 1;
        c.LoggerDllSwitches.DumpLoggerBin = false;
        ASSERT_TRUE(dir.isValid());
        home = qgetenv("HOME");
        qputenv("HOME", dir.path().toUtf8());
        ASSERT_TRUE(unit.LinkAs(dir.path()));
        SetSerialDeviceFolder(dir.path());
        read.SetWorkFolder(dir.filePath(QStringLiteral("WorkPath")));
        QObject::connect(&read, &TankLoggerRead::Message, [this](const QString& t) { messages << t; });
        QObject::connect(&read, &TankLoggerRead::ReadFinished, [this] { events << QStringLiteral("read finished"); });
        QObject::connect(&read, &TankLoggerRead::ClearFinished,
                         [this](bool post) { events << QStringLiteral("clear finished %1").arg(post); });
        QObject::connect(&read, &TankLoggerRead::EraseConfirmed, [this] { events << QStringLiteral("erase confirmed"); });
        QObject::connect(&read, &TankLoggerRead::Stopped, [this](const QString& t) { events << QStringLiteral("stopped ") + t; });
    }
    void TearDown() override
    {
        com.CloseSerial();
        SetSerialDeviceFolder(QStringLiteral("/dev"));
        qputenv("HOME", home);
        GlobalConfig& c = TheConfig();
        c.FlashDataConfig = saved.FlashDataConfig;
        c.GpsLoggerConfig = saved.GpsLoggerConfig;
        c.LoggerDllSwitches = saved.LoggerDllSwitches;
        c.LoggerBinPos = saved.LoggerBinPos;
    }

    // Ticks the running sequence to its end (the window's timer), calling `during` first.
    void Tick(const std::function<void()>& during = {})
    {
        for (int ticks = 0; read.IsRunning() && ticks < 100000; ++ticks) {
            if (during)
                during();
            read.tick();
        }
        ASSERT_FALSE(read.IsRunning());
    }
    void Run(bool clearOnly, const std::function<void()>& during = {})
    {
        ASSERT_TRUE(read.StartTankLoggerRead(clearOnly));
        Tick(during);
    }
    std::vector<TrackPoint> Track() const
    {
        QFile f(QDir(read.WorkFolder()).filePath(QStringLiteral("MtkData")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return DecodeTrackFile(f.readAll(), false);
    }

    GlobalConfig saved;
    QByteArray home;
    QTemporaryDir dir;
    SimulatedTankLogger unit;
    clsGpsCom com;
    TankLoggerRead read {com};
    QStringList messages;
    QStringList events;
    // The collecting pauses stay real but short, so that the stream's gaps still count.
    ScopedLoggerPause shortPauses {[](int ms) { QThread::msleep(ms / 20); }};
};

TEST_F(TankLoggerReadTest, ReadKeepsEveryRecordThenTheEraseEndsWithoutReadLine)
{
    const tankgen::TankDump dump = Drive();
    unit.SetLog(dump.Bytes);
    unit.SetPacing(700, 2); // the stream arrives over many passes and ticks
    TheConfig().FlashDataConfig.OutputText_Flg = true;
    TheConfig().LoggerDllSwitches.DumpLoggerBin = true;
    TheConfig().LoggerBinPos = 1;
    Run(false);
    EXPECT_EQ(events, QStringList({"read finished"}));
    EXPECT_EQ(messages, QStringList({"GPSデータ取得中", "GPSデータ取得完了"}));
    EXPECT_EQ(read.State().RecordCounter, int(dump.Records.size()));
    const std::vector<TrackPoint> track = Track();
    ASSERT_EQ(track.size(), dump.Records.size());
    EXPECT_EQ(track[10].Speed, dump.Records[10].Speed); // 0D 0A in its spare bytes
    EXPECT_EQ(track[11].Speed, 13);                     // its speed byte is 0D
    EXPECT_EQ(std::count_if(track.begin(), track.end(), [](const TrackPoint& p) { return p.Heading >= kTrackButtonFlag; }), 1);
    EXPECT_EQ(com.Status(), 0);
    EXPECT_EQ(unit.Journal(), QStringList({kRead}));
    EXPECT_EQ(com.clLoggerKind, 1);
    // The raw stream and the text lines beside the track.
    QFile raw(LoggerBinPath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll(), dump.Bytes + "$END\r\n");
    EXPECT_EQ(TheConfig().LoggerBinPos, dump.Bytes.size() + 7);
    QFile text(QDir(read.WorkFolder()).filePath(QStringLiteral("CheckMtkData.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll().count("\r\n"), qsizetype(track.size()));

    // The erase after the registration runs the post-import actions, with no read line.
    events.clear();
    messages.clear();
    read.PostImportPending = true;
    Run(true);
    EXPECT_EQ(events, QStringList({"clear finished 1", "stopped "}));
    EXPECT_EQ(messages, QStringList({"クリア完了"}));
    EXPECT_EQ(unit.Erases(), 1);
    EXPECT_TRUE(unit.Log().isEmpty());
    EXPECT_FALSE(read.PostImportPending);
}

TEST_F(TankLoggerReadTest, StreamWithoutEndRegistersNothing)
{
    unit.SetLog(Drive().Bytes);
    unit.OmitEnd();
    Run(false);
    EXPECT_EQ(events, QStringList({"stopped " + kTimeout}));
    EXPECT_EQ(messages, QStringList({"GPSデータ取得中", kTimeout}));
    EXPECT_TRUE(Track().empty());
    EXPECT_EQ(unit.Journal(), QStringList({kRead})); // a begun stream is not asked again
    EXPECT_EQ(unit.Erases(), 0);
    EXPECT_EQ(com.Status(), 0);
}

TEST_F(TankLoggerReadTest, SilentUnitIsAskedRetryCountTimesMore)
{
    unit.SetLog(Drive().Bytes);
    unit.Silent();
    Run(false);
    EXPECT_EQ(events, QStringList({"stopped " + kTimeout}));
    EXPECT_EQ(unit.Journal().count(kRead), 4);

    // A unit that wakes up within the retries is read.
    SimulatedTankLogger late;
    ASSERT_TRUE(late.LinkAs(dir.path()));
    late.SetLog(Drive().Bytes);
    late.IgnoreReads(3);
    events.clear();
    Run(false);
    EXPECT_EQ(events, QStringList({"read finished"}));
    EXPECT_EQ(late.Journal().count(kRead), 4);

    // RetryCount 0: one silence ends it.
    SimulatedTankLogger mute;
    ASSERT_TRUE(mute.LinkAs(dir.path()));
    mute.Silent();
    TheConfig().FlashDataConfig.RetryCount = 0;
    events.clear();
    Run(false);
    EXPECT_EQ(events, QStringList({"stopped " + kTimeout}));
    EXPECT_EQ(mute.Journal(), QStringList({kRead}));
}

TEST_F(TankLoggerReadTest, EmptyLoggerIsNotRegistered)
{
    Run(false);
    EXPECT_EQ(events, QStringList({"stopped "}));
    EXPECT_EQ(messages, QStringList({"GPSデータ取得中", "GPSロガーにデータは記録されていません"}));
}

TEST_F(TankLoggerReadTest, EraseReplies)
{
    // The reply with its body's own checksum is taken too; the operator's erase is confirmed.
    unit.SetLog(Drive().Bytes);
    unit.SetEraseReply("$CLEAR,OK,A*1C");
    read.ClearRequestFlag = true;
    Run(true);
    EXPECT_EQ(events, QStringList({"erase confirmed", "stopped "})); // nothing read in this window
    EXPECT_FALSE(read.ClearRequestFlag);
    EXPECT_EQ(messages, QStringList({"クリア完了"}));

    // Any other reply waits out the erase time.
    unit.SetEraseReply("$CLEAR,OK,A*15");
    events.clear();
    messages.clear();
    Run(true);
    EXPECT_EQ(events, QStringList({"stopped クリア処理中にタイムアウトしました"}));
    EXPECT_EQ(read.ClearWaitTicks(), TankLoggerRead::kEraseTicks);
    EXPECT_EQ(unit.Journal().count(kErase), 2);
}

TEST_F(TankLoggerReadTest, GpsLoggersClearEntryReachesTheTankLogger)
{
    unit.SetLog(Drive().Bytes);
    GpsLoggerRead gps {com};
    gps.SetTankLoggerStart([this](bool clearOnly) { return read.StartTankLoggerRead(clearOnly); });
    ASSERT_TRUE(gps.ClearLoggerMemory(true));
    EXPECT_FALSE(gps.IsRunning());
    Tick();
    EXPECT_EQ(unit.Journal(), QStringList({kErase}));
    EXPECT_EQ(unit.Erases(), 1);
}

TEST_F(TankLoggerReadTest, UnpluggingMidReadStops)
{
    unit.SetLog(Drive().Bytes);
    unit.SetPacing(64, 5);
    // The stream is collected inside one tick; the unit goes away between two of its pauses.
    int collecting = 0;
    ScopedLoggerPause unplugWhileCollecting {[&](int ms) {
        if (ms == 500 && ++collecting == 4)
            unit.Unplug();
        QThread::msleep(ms / 20);
    }};
    Run(false);
    ASSERT_GE(collecting, 4);
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0] == "stopped " + kTimeout
                || events[0] == QStringLiteral("stopped GPSが接続されていないか、GPSの電源が入っていません"))
        << events[0].toStdString();
    EXPECT_TRUE(Track().empty());
    EXPECT_EQ(com.Status(), 0);
}

TEST_F(TankLoggerReadTest, MissingPortReportsNotConnected)
{
    TheConfig().GpsLoggerConfig.LoggerComPort = 5;
    EXPECT_FALSE(read.StartTankLoggerRead(false));
    EXPECT_FALSE(read.IsRunning());
    EXPECT_EQ(messages, QStringList({"GPSデータ取得中", "GPSが接続されていないか、GPSの電源が入っていません"}));
}

} // namespace
