// The maintenance commands against a simulated GPS logger: cold start and NMEA output, the
// whole-memory dump and the factory reset, each with its bad input.
#include "ToolTestSupport.h"

#include "devices/LoggerMaintenance.h"
#include "fixtures/SimulatedGpsLogger.h"

#include <QDirIterator>
#include <QFile>
#include <functional>
#include <QFileInfo>

using namespace tooltest;

namespace {

// Each byte depends only on its offset, so a shorter array equals the start of a longer one. All
// byte values are allowed, 0xFF too: offset 409 gives (5317 + 58) % 256 = 255. A dump therefore
// may not treat 0xFF as the end of the data.
QByteArray Memory(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 13 + i / 7) % 256);
    return b;
}

// Returns a marker for a file that cannot be opened, so a missing dump is not mistaken for an
// empty one.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Adds a linked unit and the page's hooks to ToolTest. Tests that must find no unit use ToolTest
// itself, whose device folder stays empty.
class MaintenanceTest : public ToolTest {
protected:
    void SetUp() override
    {
        // Must run first: it creates the device folder that the link goes into and redirects HOME
        // before the dump path is worked out.
        ToolTest::SetUp();
        ASSERT_TRUE(unit.LinkAs(devices));
        hooks.SetReceiveTestCaption = [this](const QString& t) { caption = t; };
        hooks.SetBusy = [this](bool b) { busy = b; };
        // Taken from DumpPath while the backup is off, so the tests look where the dump will
        // really be written. The folder is created because one test puts an older file there
        // itself.
        desktop = QFileInfo(LoggerMaintenance::DumpPath(QDateTime::currentDateTime())).absolutePath();
        QDir().mkpath(desktop);
    }
    QStringList ChunkRequests() const
    {
        // Covers every run since the unit was made; a test with several runs has to subtract the
        // earlier requests.
        return unit.Journal().filter(QStringLiteral("PMTK182,7,"));
    }
    SimulatedGpsLogger unit;
    ToolCommandHooks hooks;
    QString caption;
    bool busy = false;
    QString desktop;
};

TEST_F(MaintenanceTest, ColdStartAndOutputSwitches)
{
    LoggerMaintenance m(conv, hooks);
    dialogs->yesNoAnswers = {false};
    EXPECT_FALSE(m.ConfirmAndRunFullColdStart());
    // The question comes before any sentence is sent, so a No leaves the unit untouched.
    EXPECT_TRUE(unit.Journal().isEmpty());
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("Full ColdStartしてもよろしいですか？\r\r※設定およびログは消えません。"));

    dialogs->yesNoAnswers = {true};
    EXPECT_TRUE(m.ConfirmAndRunFullColdStart());
    EXPECT_EQ(unit.Journal(), (QStringList {kStop, "PMTK104", kResume}));
    EXPECT_EQ(unit.Snapshot().ColdStarts, 1);

    EXPECT_TRUE(m.StopNmeaOutput());
    EXPECT_FALSE(unit.Snapshot().NmeaOutput);
    EXPECT_TRUE(m.ResumeNmeaOutput());
    EXPECT_TRUE(unit.Snapshot().NmeaOutput);
    // Skips the three sentences of the cold start above.
    EXPECT_EQ(unit.Journal().mid(3), (QStringList {kStop, kResume}));
    // One message each for the cold start, the stop and the resume. Questions are kept in entries
    // but are not part of this list, so the refused attempt adds nothing.
    EXPECT_EQ(Messages(), (QStringList {"実行完了しました。", "実行完了しました。", "実行完了しました。"}));
    EXPECT_FALSE(busy);
}

TEST_F(ToolTest, MaintenanceWithoutUnitSendsNothing)
{
    LoggerMaintenance m(conv);
    EXPECT_FALSE(m.RunFullColdStart());
    EXPECT_FALSE(m.ReceiveWholeMemory(1));
    // The reset asks its question before it tries the port, so without this Yes it would not get
    // as far as the not-connected message.
    dialogs->yesNoAnswers = {true};
    EXPECT_FALSE(m.ResetLoggerToFactory());
    EXPECT_EQ(Messages(), (QStringList {kNotConnected, kNotConnected, kNotConnected}));
}

TEST_F(MaintenanceTest, ReceiveTestRequestsEverythingAndWritesNothing)
{
    TheConfig().FlashDataConfig.DataSize = 4096;
    unit.SetLog(Memory(10000), 10000, 5);
    LoggerMaintenance m(conv, hooks);
    // Mode 0 is the receive test: it requests the same chunks as a dump but writes no file. 10000
    // bytes in chunks of 4096 need three requests, the last one at full size.
    ASSERT_TRUE(m.ReceiveWholeMemory(0));
    EXPECT_EQ(Messages(), QStringList {"受信成功"});
    EXPECT_EQ(ChunkRequests(), (QStringList {"PMTK182,7,0,1000", "PMTK182,7,1000,1000", "PMTK182,7,2000,1000"}));
    EXPECT_TRUE(QDir(desktop).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(unit.Snapshot().NmeaOutput);
}

TEST_F(MaintenanceTest, WholeReceiveEqualsTheMemory)
{
    struct Case {
        int chunk;
        int used;
        int requests;
    };
    for (const Case c : {Case {1000, 4500, 5}, Case {4096, 10000, 3}}) {
        SCOPED_TRACE(c.chunk);
        TheConfig().FlashDataConfig.DataSize = c.chunk;
        // The memory goes on past the used size with real bytes. Five chunks of 1000 bring 5000
        // bytes for a used size of 4500, so the surplus 500 would show in the file if it were not
        // cut off.
        const QByteArray memory = Memory(c.used + 3000);
        unit.SetLog(memory, c.used, 5);
        const int before = int(ChunkRequests().size());
        LoggerMaintenance m(conv, hooks);
        ASSERT_TRUE(m.ReceiveWholeMemory(1));
        EXPECT_EQ(ChunkRequests().size() - before, c.requests);
        EXPECT_EQ(ReadFile(QDir(desktop).filePath("Marugoto.bin")), memory.left(c.used));
        // Nothing but the finished dump may remain in the folder, no partial file either.
        EXPECT_EQ(QDir(desktop).entryList(QDir::Files), QStringList {"Marugoto.bin"});
    }
}

TEST_F(MaintenanceTest, FourthBadLineEndsTheDumpAndKeepsTheOlderFile)
{
    TheConfig().FlashDataConfig.DataSize = 1000;
    unit.SetLog(Memory(3000), 3000, 5);
    const QString path = QDir(desktop).filePath("Marugoto.bin");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older dump");
    }
    // The first chunk's line is bad four times running: three retries, then the end.
    LoggerMaintenance m(conv, hooks);
    unit.CorruptReadLine(0, 4);
    EXPECT_FALSE(m.ReceiveWholeMemory(1));
    EXPECT_EQ(Messages(), QStringList {"GPSとの通信がタイムアウトしました。"});
    // The caption counts retries and not requests: four requests are three retries.
    EXPECT_EQ(caption, QStringLiteral("受信テスト(3)"));
    EXPECT_EQ(ChunkRequests().size(), 4);
    // A dump that fails must leave the earlier file as it was; only a complete one may replace it,
    // as the second half of this test shows.
    EXPECT_EQ(ReadFile(path), QByteArray("older dump"));
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files), QStringList {"Marugoto.bin"});
    EXPECT_TRUE(unit.Snapshot().NmeaOutput);

    // Three bad lines are retried and the dump completes; the caption shows the total.
    dialogs->entries.clear();
    unit.CorruptReadLine(0, 3);
    ASSERT_TRUE(m.ReceiveWholeMemory(1));
    EXPECT_EQ(caption, QStringLiteral("受信テスト(3)"));
    EXPECT_EQ(ReadFile(path), Memory(3000));
}

TEST_F(MaintenanceTest, DumpBadInput)
{
    struct Case {
        const char* what;
        std::function<void(SimulatedGpsLogger&)> fault;
        const char* message;
    };
    const Case cases[] = {
        {"silent record count", [](SimulatedGpsLogger& u) { u.SilentFrom(QStringLiteral("PMTK182,2,10")); },
         "GPSとの通信がタイムアウトしました"},
        {"bad checksum on the used size", [](SimulatedGpsLogger& u) { u.CorruptRepliesTo(QStringLiteral("PMTK182,2,8")); },
         "GPSとの通信がタイムアウトしました"},
        {"empty log", [](SimulatedGpsLogger&) {}, "受信データが存在しません。"},
    };
    // With the backup on, the dump path lies in dated folders below this one, so the search for
    // leftovers has to go through subfolders.
    TheConfig().CardDataBackup.Enable = true;
    TheConfig().CardDataBackup.Dir = dir.filePath("backup");
    QDir().mkpath(dir.filePath("backup"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs->entries.clear();
        SimulatedGpsLogger u;
        ASSERT_TRUE(u.LinkAs(devices));
        // For the empty log there is nothing to do, because a new unit has no records.
        c.fault(u);
        LoggerMaintenance m(conv, hooks);
        EXPECT_FALSE(m.ReceiveWholeMemory(1));
        EXPECT_EQ(Messages(), QStringList {QString::fromUtf8(c.message)});
        // However the dump fails, the output is switched on again as the last sentence. The
        // factory reset behaves differently; see the tests for its failures.
        EXPECT_EQ(u.Journal().last(), kResume);
        EXPECT_FALSE(busy);
        // No image is left anywhere under the backup folder.
        QStringList files;
        for (QDirIterator it(dir.filePath("backup"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
        EXPECT_TRUE(files.isEmpty()) << files.join(' ').toStdString();
    }
    // With the backup on, a receive test still creates no folder.
    QDir(dir.filePath("backup")).removeRecursively();
    // The units of the loop took over the link one after another, so the fixture's own unit has to
    // be linked again.
    ASSERT_TRUE(unit.LinkAs(devices));
    unit.SetLog(Memory(3000), 3000, 5);
    LoggerMaintenance m(conv, hooks);
    ASSERT_TRUE(m.ReceiveWholeMemory(0));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("backup")));
}

TEST_F(MaintenanceTest, FactoryResetSilentUnit)
{
    unit.SilentFrom(QStringLiteral("PMTK182,2,2"));
    LoggerMaintenance m(conv, hooks);
    // Without this Yes the reset would end at its question, before the silent query is reached.
    dialogs->yesNoAnswers = {true};
    EXPECT_FALSE(m.ResetLoggerToFactory());
    EXPECT_EQ(Messages(), QStringList {"GPSとの通信がタイムアウトしました"});
    // A failed reset leaves the output as its last stop left it: off, not resumed.
    EXPECT_EQ(unit.Journal().last(), QStringLiteral("PMTK182,2,2"));
    EXPECT_FALSE(unit.Snapshot().NmeaOutput);
    EXPECT_FALSE(busy);
}

TEST_F(ToolTest, DumpPathFollowsTheBackupSetting)
{
    // Single-digit month, day and time parts, so the expected path also shows the padding with
    // zeros: 7:08:09 becomes 070809.
    const QDateTime now(QDate(2024, 5, 3), QTime(7, 8, 9));
    EXPECT_EQ(QFileInfo(LoggerMaintenance::DumpPath(now)).fileName(), QStringLiteral("Marugoto.bin"));
    TheConfig().CardDataBackup.Enable = true;
    TheConfig().CardDataBackup.Dir = dir.filePath("backup");
    EXPECT_EQ(LoggerMaintenance::DumpPath(now),
              dir.filePath(QStringLiteral("backup/BKUP2024年05月/2024-05-03_070809/Marugoto.bin")));
}

TEST_F(MaintenanceTest, FactoryReset)
{
    unit.SetLog(Memory(5000), 5000, 40);
    // Unlike the factory value 0x0002003F, so the check below proves that the reset wrote the
    // register.
    unit.SetFormatRegister(0x0002103F);
    LoggerMaintenance m(conv, hooks);
    dialogs->yesNoAnswers = {false};
    EXPECT_FALSE(m.ResetLoggerToFactory());
    EXPECT_TRUE(unit.Journal().isEmpty());
    EXPECT_EQ(Messages(), QStringList {});
    EXPECT_FALSE(busy);

    // The erase is acknowledged after a silence longer than the usual time-out.
    unit.SetEraseDelay(2000);
    dialogs->yesNoAnswers = {true};
    ASSERT_TRUE(m.ResetLoggerToFactory());
    EXPECT_EQ(Messages(), QStringList {"ロガーの出荷時設定を行いました。"});
    const auto s = unit.Snapshot();
    EXPECT_TRUE(s.LogEnabled);
    EXPECT_EQ(s.FormatRegister, 0x0002003Fu);
    // In tenths of a second, so 10 is one record per second.
    EXPECT_EQ(s.IntervalTenths, 10);
    EXPECT_EQ(s.RecordingMethod, 2);
    EXPECT_EQ(s.UsedSize, 0);
    EXPECT_EQ(s.Erases, 1);
    EXPECT_TRUE(s.NmeaOutput);
    // The conversation is shared with other commands, so the longer wait and the returned
    // acknowledgement line must both be undone after the reset.
    EXPECT_EQ(conv.ReplyTimeoutMs, CurrentToolReplyTimeouts().NormalMs);
    EXPECT_FALSE(conv.ReturnAckLine);
}

TEST_F(MaintenanceTest, FactoryResetMethodNotSet)
{
    // Register 6 is the recording method; it stays at 1 whatever is written. The reset notices
    // this only because it reads the value back with PMTK182,2,6, which is therefore the last
    // sentence in the journal.
    unit.StickRegister(6, 1);
    LoggerMaintenance m(conv, hooks);
    dialogs->yesNoAnswers = {true};
    EXPECT_FALSE(m.ResetLoggerToFactory());
    EXPECT_EQ(Messages(), QStringList {"設定できませんでした(2)。再度、試してください。"});
    // Recording method 1 read back: the reset ends there and NMEA output stays off.
    EXPECT_FALSE(unit.Snapshot().NmeaOutput);
    EXPECT_EQ(unit.Journal().last(), QStringLiteral("PMTK182,2,6"));
}

} // namespace
