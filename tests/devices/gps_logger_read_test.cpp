// The GPS logger read sequence against a simulated unit on a pseudo-terminal: the steps it
// takes, what it leaves on the unit and in the work folder, and how it ends on bad input.
#include "devices/GpsLoggerRead.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "devices/LoggerPause.h"
#include "devices/MtkDownload.h"
#include "devices/MtkLogDecoder.h"
#include "devices/WholeFlashImage.h"
#include "fixtures/LoggerGenerator.h"
#include "fixtures/SimulatedGpsLogger.h"
#include "platform/GpsCom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// Texts in failure output as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Payloads are written without the leading $ and the checksum, the form in which the simulated
// unit's journal holds them, so they compare with journal entries directly.
const QString kStopOutput = QStringLiteral("PMTK314,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
const QString kRestoreOutput = QStringLiteral("PMTK314,-1");
const QString kStart = QStringLiteral("PMTK182,4");
const QString kStop = QStringLiteral("PMTK182,5");
const QString kErase = QStringLiteral("PMTK182,6,1");

// The queries every run begins with: format, method, interval, status.
QStringList Opening() { return {kStopOutput, "PMTK182,2,2", "PMTK182,2,6", "PMTK182,2,3", "PMTK182,2,7"}; }

// Memory reads of `total` bytes, `size` at a time.
QStringList Reads(qint64 total, qint64 size)
{
    // Offset and size go out as upper-case hex, and the last read keeps its full size even past
    // the end. For total 200000 and size 65536 the offsets are 0, 10000, 20000 and 30000, each
    // with size 10000, although only 3392 bytes remain after the third read.
    QStringList r;
    for (qint64 at = 0; at < total; at += size)
        r << QStringLiteral("PMTK182,7,%1,%2").arg(at, 0, 16).arg(size, 0, 16).toUpper();
    return r;
}

// The clamp to 0 makes a journal shorter than n come back whole instead of asking mid() for a
// negative start.
QStringList Tail(const QStringList& journal, int n) { return journal.mid(qMax<qsizetype>(0, journal.size() - n)); }

QByteArray Pattern(int size)
{
    // The modulus 255 keeps values in 0 to 254, so a 0xFF in a dump can only be fill and not
    // pattern. The i / 251 term shifts the sequence as it goes on: offset 0 holds 0, while offset
    // 255 holds (1785 + 1) % 255 = 1, so bytes taken from a wrong offset show up.
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) % 255); // never 0xFF
    return b;
}

// Runs the read sequence by hand, with no event loop or timer: each test prepares the unit, calls
// Run, then compares the unit's journal and the two lists filled by the signals. The configuration
// is global, so whatever a test changes there has to be put back in TearDown.
class GpsLoggerReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the first assignment, because TheConfig() returns the one shared object
        // that the lines below overwrite.
        saved = TheConfig();
        GlobalConfig& c = TheConfig();
        // Three retries mean a failing query is sent four times in total; the counts of 4 in the
        // tests below rest on this value.
        c.FlashDataConfig.RetryCount = 3;
        c.FlashDataConfig.DataSize = 65536;
        c.FlashDataConfig.DebugLebel = 0;
        // ClearLoggerMemory(false) goes ahead only with this switch on; one test turns it off to
        // see the call refused.
        c.FlashDataConfig.GPSClear = true;
        c.FlashDataConfig.OutputText_Flg = false;
        c.LoggerAutoSetting = false;
        c.GpsLoggerConfig.LoggerComPort = 1;
        c.GpsLoggerConfig.LoggerKind = 0;
        c.LoggerDllSwitches.DumpLoggerBin = false;
        ASSERT_TRUE(dir.isValid());
        home = qgetenv("HOME");
        // Paths resolved through HOME now land in the temporary folder, which goes away with the
        // fixture, and not in the home of whoever runs the tests.
        qputenv("HOME", dir.path().toUtf8());
        ASSERT_TRUE(unit.LinkAs(dir.path()));
        // Port 1 is looked up in this folder, so the link made by the unit on the line above is
        // the device that the sequence opens.
        SetSerialDeviceFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Documents"));
        read.SetWorkFolder(dir.filePath(QStringLiteral("WorkPath")));
        read.PollsPerTick = 10;
        // The lambdas have no context object, so each runs directly inside the emit, and the lists
        // are already up to date when tick() returns. Progress texts go to messages and the ways a
        // run can end go to events, which lets a test check them separately.
        QObject::connect(&read, &GpsLoggerRead::Message, [this](const QString& t) { messages << t; });
        QObject::connect(&read, &GpsLoggerRead::ReadFinished, [this] { events << QStringLiteral("read finished"); });
        QObject::connect(&read, &GpsLoggerRead::ClearFinished,
                         [this](bool post) { events << QStringLiteral("clear finished %1").arg(post); });
        // The text follows the prefix unchanged, so an ending without a reason is recorded as
        // "stopped " with its trailing space. Tests that expect a quiet end compare with exactly
        // that.
        QObject::connect(&read, &GpsLoggerRead::Stopped, [this](const QString& t) { events << QStringLiteral("stopped ") + t; });
    }
    void TearDown() override
    {
        // The port is closed while the unit at its other end still exists; members are destroyed
        // only after TearDown.
        com.CloseSerial();
        SetSerialDeviceFolder(QStringLiteral("/dev"));
        qputenv("HOME", home);
        // Puts back the parts that SetUp or a test assigns, and no others. A test that changes
        // another part of the configuration must add it here, or the change reaches the tests that
        // run after it.
        GlobalConfig& c = TheConfig();
        c.FlashDataConfig = saved.FlashDataConfig;
        c.LoggerAutoSetting = saved.LoggerAutoSetting;
        c.GpsLoggerConfig = saved.GpsLoggerConfig;
        c.LoggerDllSwitches = saved.LoggerDllSwitches;
        c.LoggerBinPos = saved.LoggerBinPos;
    }

    // Starts the sequence and ticks it to its end (the window's timer), calling `during` before
    // every tick.
    void Run(bool clearOnly, const std::function<void()>& during = {})
    {
        // A failed ASSERT leaves only this helper, not the calling test. The ticking is then
        // skipped, but the caller's expectations still run and may fail as a consequence.
        ASSERT_TRUE(read.StartGpsLoggerRead(clearOnly));
        TickToEnd(during);
    }
    void TickToEnd(const std::function<void()>& during = {})
    {
        // The tick limit turns a sequence that does not end into a failure at the ASSERT below
        // instead of a hang. The longest wait used here, 9,000 ticks for an erase, stays far under
        // it.
        for (int ticks = 0; read.IsRunning() && ticks < 200000; ++ticks) {
            if (during)
                during();
            // Time-outs count ticks of the window's 10 ms timer; a tick here is at least 1 ms
            // apart, so a unit slowed by a busy machine stays well inside the counts.
            if (read.State().Step != 6 || paceEraseWait)
                QThread::msleep(1);
            read.tick();
        }
        ASSERT_FALSE(read.IsRunning());
        // The unit has taken every sentence sent before the port closed once its journal ends
        // in what was sent last (best-effort restores included).
        QThread::msleep(50);
    }
    // The file name depends on the log format: records with satellite data go to MtkDataSat, basic
    // ones to MtkData.
    QString TrackFile(bool satellites) const
    {
        return QDir(read.WorkFolder()).filePath(satellites ? QStringLiteral("MtkDataSat") : QStringLiteral("MtkData"));
    }

    GlobalConfig saved;
    QByteArray home;
    QTemporaryDir dir;
    SimulatedGpsLogger unit;
    clsGpsCom com;
    // Built on com, so com has to stay declared above it: members are constructed in order of
    // declaration and destroyed in reverse.
    GpsLoggerRead read {com};
    QStringList messages;
    QStringList events;
    // Set to false, it drops the 1 ms sleep in step 6 alone, where the sequence waits for the
    // erase; the other steps keep their pacing because the unit needs real time to answer.
    bool paceEraseWait = true;
    // Replaces the pauses between commands with nothing, so they cost no test time.
    ScopedLoggerPause noPause {[](int) {}};
};

TEST_F(GpsLoggerReadTest, ReadTakesTheStepsAndLeavesTheUnitAsItWas)
{
    // A fixed date shortly after the logged one, so that the result does not depend on the day the
    // test runs.
    ScopedMtkClock clock([] { return QDate(2024, 3, 20); });
    loggergen::Script script;
    script.at(loggergen::JapanTime(2024, 3, 5, 8)).drive(2500, 0, 60); // two sectors of log
    loggergen::FlashOptions options;
    options.Format = kMtkFormatBasic;
    const loggergen::FlashImage image = loggergen::WriteFlashImage(script, options);
    // Both starting states are tried because the sequence must restore what it found: the stop and
    // start commands belong in the journal only if the unit was logging.
    for (const bool logging : {true, false}) {
        SCOPED_TRACE(logging);
        messages.clear();
        events.clear();
        // A new unit per pass starts with an empty journal, so the whole journal can be compared.
        // Its link takes the place of the one made in SetUp.
        SimulatedGpsLogger fresh;
        ASSERT_TRUE(fresh.LinkAs(dir.path()));
        fresh.SetLogging(logging);
        fresh.SetLog(image.Bytes, image.UsedSize, image.RecordCount);
        Run(false);
        QStringList expected = Opening();
        if (logging)
            expected << kStop;
        // The record count is asked before the used size, and the used size decides how many reads
        // follow.
        expected << "PMTK182,2,10" << "PMTK182,2,8" << Reads(image.UsedSize, 65536);
        if (logging)
            expected << kStart;
        expected << kRestoreOutput;
        EXPECT_EQ(fresh.Journal(), expected);
        EXPECT_EQ(events, QStringList({"read finished"}));
        EXPECT_EQ(messages, QStringList({"GPSデータ取得中", "GPSデータ取得完了"}));
        const SimulatedGpsLogger::State s = fresh.Snapshot();
        EXPECT_EQ(s.Logging, logging);
        EXPECT_TRUE(s.NmeaOutput);
        EXPECT_EQ(s.Erases, 0);
        // A basic record takes 23 bytes in the track file, so the size alone shows that no point
        // was lost or doubled.
        EXPECT_EQ(QFileInfo(TrackFile(false)).size(), qint64(image.Points.size()) * 23);
        EXPECT_EQ(read.State().RecordCounter, int(image.Points.size()));
        EXPECT_EQ(read.State().DataCount, image.RecordCount);
        EXPECT_EQ(read.State().Step, 0);
    }
}

// Reads of any size are gathered into 64 KiB sectors; the raw dump holds exactly what the unit
// served, 0xFF past the address in use up to the end of the last read.
TEST_F(GpsLoggerReadTest, ReadSizesAndTheRawDump)
{
    TheConfig().LoggerDllSwitches.DumpLoggerBin = true;
    // The bytes are a pattern and not a generated log, so this test looks at requests and dump
    // contents and leaves the track file alone.
    const QByteArray flash = Pattern(200000);
    unit.SetLogging(false);
    unit.SetLog(flash, 200000, 3000);
    for (const int size : {65536, 4096, 1024}) {
        SCOPED_TRACE(size);
        TheConfig().FlashDataConfig.DataSize = size;
        // Position and file are reset for every size, so that each pass compares a dump of its own
        // and not what the pass before left.
        TheConfig().LoggerBinPos = 1;
        QFile::remove(LoggerBinPath());
        // The same unit serves all three sizes and its journal keeps growing; the length noted
        // here cuts out this pass.
        const qsizetype before = unit.Journal().size();
        Run(false);
        const QStringList journal = unit.Journal().mid(before);
        const QStringList reads = journal.filter(QStringLiteral("PMTK182,7,"));
        EXPECT_EQ(reads, Reads(200000, size));
        EXPECT_EQ(events.takeLast(), QStringLiteral("read finished"));
        QFile dump(LoggerBinPath());
        ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
        // Rounds the used size up to whole reads. With 65536 that is 4 reads or 262144 bytes,
        // leaving 62144 bytes of 0xFF; with 4096 (49 reads) and 1024 (196 reads) it is 200704
        // bytes, leaving 704.
        const qint64 served = (200000 + size - 1) / size * size;
        EXPECT_EQ(dump.readAll(), flash + QByteArray(int(served - 200000), char(0xFF)));
    }
}

TEST_F(GpsLoggerReadTest, EraseWithAndWithoutTheAutomaticSetUp)
{
    // The set-up commands in the order expected between the log stop and the erase. The third one
    // writes the format register, which the test reads back from the unit at the end.
    const QStringList setUp = {"PMTK182,10", "PMTK182,9", "PMTK182,1,2,0002003F", "PMTK182,1,6,2", "PMTK182,1,3,10",
                               "PMTK182,1,4,0", "PMTK182,1,5,0"};
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        TheConfig().LoggerAutoSetting = automatic;
        SimulatedGpsLogger fresh;
        ASSERT_TRUE(fresh.LinkAs(dir.path()));
        fresh.SetLog(Pattern(5000), 5000, 40);
        fresh.SetEraseDelay(300);
        // Differs from the value the set-up writes, 0x0002003F, so the check at the end proves
        // that the register was really written.
        fresh.SetFormatRegister(0x0002103F);
        fresh.AcknowledgeWith(kStop, 2); // the unit may answer the stop with 2 when it was busy
        // The two passes differ here as well: a record count and a pending import lead to the
        // "clear finished 1" event. With a count of 0, a clear ends with the plain stopped event,
        // as the next test shows.
        read.State().DataCount = automatic ? 40 : 0; // a read before, or none
        read.PostImportPending = automatic;
        messages.clear();
        events.clear();
        Run(true);
        QStringList expected = Opening() << kStop;
        if (automatic)
            expected << setUp;
        // The unit was logging before, so logging is started again after the erase and the
        // sentence output comes back last.
        expected << kErase << kStart << kRestoreOutput;
        const SimulatedGpsLogger::State s = fresh.Snapshot();
        if (automatic) {
            EXPECT_EQ(fresh.Journal(), expected);
            EXPECT_EQ(s.Erases, 1);
            EXPECT_TRUE(s.Logging);
            EXPECT_TRUE(s.NmeaOutput);
            EXPECT_EQ(s.FormatRegister, 0x0002003Fu);
            EXPECT_EQ(events, QStringList({"clear finished 1", "stopped "}));
            EXPECT_EQ(messages, QStringList({"クリア完了", "読み取りが終了しました"}));
        } else {
            // Without the set-up the flag 2 to the log stop is a failure: asked again, then given up.
            EXPECT_EQ(fresh.Journal().count(kStop), 4);
            // Giving up on the log stop must come before the erase: a unit that may still be
            // logging keeps its memory.
            EXPECT_EQ(s.Erases, 0);
            EXPECT_TRUE(s.NmeaOutput);
            EXPECT_EQ(events, QStringList({"stopped GPSロガー通信データ異常"}));
        }
    }
}

// Follows one switch after another through ClearLoggerMemory: the GPSClear setting, the argument
// that overrides it, and the logger kind that chooses between this sequence and the tank logger's
// start function.
TEST_F(GpsLoggerReadTest, ClearAfterNoReadEndsSilentlyAndTheClearEntryDispatchesByKind)
{
    unit.SetLogging(false);
    unit.SetLog(Pattern(5000), 5000, 40);
    EXPECT_TRUE(read.ClearLoggerMemory(false));
    TickToEnd();
    EXPECT_EQ(messages, QStringList({"GPSロガークリア中", "クリア完了"}));
    // No records were counted before, so the clear ends with an empty stop text and without a
    // clear-finished event.
    EXPECT_EQ(events, QStringList({"stopped "}));
    EXPECT_EQ(unit.Snapshot().Erases, 1);

    messages.clear();
    TheConfig().FlashDataConfig.GPSClear = false;
    // With the setting off and the argument false the call returns before it reports anything,
    // which is why messages stays empty.
    EXPECT_FALSE(read.ClearLoggerMemory(false));
    EXPECT_TRUE(messages.isEmpty());

    TheConfig().GpsLoggerConfig.LoggerKind = 1;
    // The argument true gets past the GPSClear setting, which is still off. Kind 1 then needs a
    // start function, and as none is set yet the call reports failure after its opening message.
    EXPECT_FALSE(read.ClearLoggerMemory(true));
    EXPECT_EQ(messages, QStringList({"GPSロガークリア中", "GPSロガーメモリクリア失敗"}));
    QList<bool> tank;
    read.SetTankLoggerStart([&](bool clearOnly) { tank << clearOnly; return true; });
    EXPECT_TRUE(read.ClearLoggerMemory(true));
    EXPECT_EQ(tank, QList<bool>({true}));
    // Still the one erase from the first clear: neither call for kind 1 may reach this unit.
    EXPECT_EQ(unit.Snapshot().Erases, 1);
}

TEST_F(GpsLoggerReadTest, EmptyLoggerIsNotRegistered)
{
    unit.SetLog({}, 0, 0);
    Run(false);
    // A record count of 0 ends the run before the used size is asked or memory is read. Logging
    // had already been stopped by then, so both restores must still go out.
    EXPECT_EQ(unit.Journal(), Opening() << kStop << "PMTK182,2,10" << kStart << kRestoreOutput);
    EXPECT_EQ(messages, QStringList({"GPSデータ取得中", "GPSロガーにデータは記録されていません"}));
    EXPECT_EQ(events, QStringList({"stopped "}));
    EXPECT_TRUE(unit.Snapshot().Logging);
    EXPECT_TRUE(unit.Snapshot().NmeaOutput);
}

TEST_F(GpsLoggerReadTest, BadFormatRegisterAsks)
{
    // Lowest bit off compared with the 0x0002003F that the set-up writes. The sequence takes this
    // as a wrong setting and asks before it does anything else.
    unit.SetFormatRegister(0x0002003E);
    unit.SetLog(Pattern(5000), 5000, 40);
    {
        ScopedDialogService dialogs; // answers No
        Run(false);
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("設定異常です。クリアしてもいいですか？"));
    }
    EXPECT_EQ(messages.last(), QStringLiteral("設定異常の為、読み込みを中断しました。"));
    EXPECT_EQ(events, QStringList({"stopped "}));
    // Logging was never stopped; the output comes back on.
    EXPECT_EQ(unit.Journal(), QStringList({kStopOutput, "PMTK182,2,2", kRestoreOutput}));
    EXPECT_TRUE(unit.Snapshot().NmeaOutput);
    EXPECT_EQ(unit.Snapshot().Erases, 0);

    events.clear();
    // Cleared so that the second run starts as if no read had come before it.
    read.State().DataCount = 0;
    {
        ScopedDialogService dialogs;
        // The No above changed nothing on the unit, so the register is still wrong and the
        // question comes again. Yes turns this run, started as a read, into an erase.
        dialogs->yesNoAnswers = {true};
        Run(false);
    }
    EXPECT_EQ(unit.Snapshot().Erases, 1);
    EXPECT_EQ(Tail(unit.Journal(), 3), QStringList({kErase, kStart, kRestoreOutput}));
    EXPECT_FALSE(events.contains(QStringLiteral("read finished")));
    // The erase replaces the read, so no track file may appear that an import could pick up.
    EXPECT_FALSE(QFile::exists(TrackFile(false)));
}

// A tick that comes while the question is open (the event loop runs under it) does nothing.
TEST_F(GpsLoggerReadTest, TickWhileOneRunsIsSkipped)
{
    // A dialog service that ticks the sequence from inside its own question, as a timer would
    // while a modal dialog runs its event loop.
    class Reentrant : public ScriptedDialogService {
    public:
        GpsLoggerRead* read = nullptr;
        int stepSeen = -1;
        bool askYesNo(const QString& title, const QString& text) override
        {
            const MtkDownloadState before = read->State();
            for (int i = 0; i < 5; ++i)
                read->tick();
            // Recorded here because the step has moved on by the time Run returns. 31 is the step
            // that has the question open, and five extra ticks must leave it there.
            stepSeen = read->State().Step;
            EXPECT_EQ(read->State().SectorBytes, before.SectorBytes);
            return ScriptedDialogService::askYesNo(title, text);
        }
    };
    auto service = std::make_unique<Reentrant>();
    Reentrant* reentrant = service.get();
    // The raw pointer is taken before ownership moves into SetDialogService. It may be used only
    // until the previous service is put back, since the object handed back there is discarded.
    reentrant->read = &read;
    auto previous = SetDialogService(std::move(service));
    unit.SetFormatRegister(0x1);
    Run(false);
    EXPECT_EQ(reentrant->stepSeen, 31);
    SetDialogService(std::move(previous));
    // A nested tick that did its work could have sent the format query a second time.
    EXPECT_EQ(unit.Journal().count(QStringLiteral("PMTK182,2,2")), 1);
}

TEST_F(GpsLoggerReadTest, DamagedReadLines)
{
    TheConfig().FlashDataConfig.DataSize = 4096;
    TheConfig().FlashDataConfig.DebugLebel = 1;
    TheConfig().LoggerDllSwitches.DumpLoggerBin = true;
    TheConfig().LoggerBinPos = 1;
    // Exactly two reads of 4096 bytes, so the dump has no 0xFF tail and must equal the pattern as
    // it stands.
    const QByteArray flash = Pattern(8192);
    unit.SetLog(flash, 8192, 100);

    // One bad line: the read is asked for again and the download completes whole.
    unit.CorruptNextReadLine(1);
    Run(false);
    EXPECT_EQ(events, QStringList({"read finished"}));
    EXPECT_EQ(unit.Journal().filter(QStringLiteral("PMTK182,7,")),
              QStringList({"PMTK182,7,0,1000", "PMTK182,7,0,1000", "PMTK182,7,1000,1000"}));
    EXPECT_TRUE(messages.contains(QStringLiteral("リトライ(1)")));
    // value(0) gives an empty string when nothing matches, so a missing message fails the check
    // instead of crashing. The text quotes the whole sentence with its $ and checksum; the
    // comparison stops at the asterisk.
    EXPECT_TRUE(messages.filter(QStringLiteral("1:データ再取得-")).value(0).startsWith(QStringLiteral("1:データ再取得-$PMTK182,7,0,1000*")));
    QFile dump(LoggerBinPath());
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_EQ(dump.readAll(), flash);
    dump.close();

    // A line that stays bad: given up, the unit logging and talking again.
    events.clear();
    unit.CorruptReadLine(1, 1000);
    Run(false);
    // This text ends with a full stop, while the one for a silent unit, in the tests below, has
    // none. The exact comparison therefore tells used-up retries from silence.
    EXPECT_EQ(events, QStringList({"stopped GPSとの通信がタイムアウトしました。"}));
    EXPECT_EQ(Tail(unit.Journal(), 2), QStringList({kStart, kRestoreOutput}));
    EXPECT_TRUE(unit.Snapshot().Logging);
    EXPECT_TRUE(unit.Snapshot().NmeaOutput);

    // RetryCount 0: the first bad line ends the read.
    events.clear();
    TheConfig().FlashDataConfig.RetryCount = 0;
    // The two runs above have already asked for address 0, so only the requests after this point
    // count.
    const qsizetype before = unit.Journal().size();
    unit.CorruptReadLine(0, 1);
    Run(false);
    EXPECT_EQ(events, QStringList({"stopped GPSとの通信がタイムアウトしました。"}));
    EXPECT_EQ(unit.Journal().mid(before).filter(QStringLiteral("PMTK182,7,")), QStringList({"PMTK182,7,0,1000"}));
}

TEST_F(GpsLoggerReadTest, BadRepliesAreAskedAgainThenGivenUp)
{
    struct Case {
        const char* name;
        // Applied to a new unit for each case, because the fault stays with the unit for the whole
        // run.
        std::function<void(SimulatedGpsLogger&)> fault;
        QString asked;
    };
    const Case cases[] = {
        {"bad checksum", [](SimulatedGpsLogger& u) { u.CorruptRepliesTo(QStringLiteral("PMTK182,2,10")); }, "PMTK182,2,10"},
        {"negative acknowledgement", [](SimulatedGpsLogger& u) { u.AcknowledgeWith(QStringLiteral("PMTK182,2,8"), 1); },
         "PMTK182,2,8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        SimulatedGpsLogger fresh;
        ASSERT_TRUE(fresh.LinkAs(dir.path()));
        fresh.SetLog(Pattern(5000), 5000, 40);
        c.fault(fresh);
        Run(false);
        EXPECT_EQ(events, QStringList({"stopped GPSロガー通信データ異常"}));
        EXPECT_EQ(fresh.Journal().count(c.asked), 4); // once and RetryCount times again
        EXPECT_EQ(Tail(fresh.Journal(), 2), QStringList({kStart, kRestoreOutput}));
        EXPECT_TRUE(fresh.Snapshot().Logging);
        EXPECT_TRUE(fresh.Snapshot().NmeaOutput);
    }
}

TEST_F(GpsLoggerReadTest, SilenceTimesOut)
{
    unit.SetLog(Pattern(5000), 5000, 40);
    // From this query on the unit no longer answers, but it still records what it receives, so the
    // restores can be checked.
    unit.SilentFrom(QStringLiteral("PMTK182,2,8"));
    Run(false);
    EXPECT_EQ(events, QStringList({"stopped GPSとの通信がタイムアウトしました"}));
    // Silence is not re-asked; the restores still go out.
    EXPECT_EQ(unit.Journal().count(QStringLiteral("PMTK182,2,8")), 1);
    EXPECT_EQ(Tail(unit.Journal(), 2), QStringList({kStart, kRestoreOutput}));
    // The count must be back at 0 after the end, or the next run would begin with part of its
    // waiting time used up.
    EXPECT_EQ(read.TimeoutTicks(), 0);
}

TEST_F(GpsLoggerReadTest, UnansweredEraseTimesOut)
{
    // With logging off there is no start command to restore, so turning the output back on is the
    // last sentence.
    unit.SetLogging(false);
    unit.SilentFrom(kErase);
    // At the window's 10 ms timer these ticks would take 90 seconds.
    paceEraseWait = false; // 9,000 ticks: only the count matters here
    Run(true);
    EXPECT_EQ(events, QStringList({"stopped クリア処理中にタイムアウトしました"}));
    EXPECT_EQ(unit.Journal().count(kErase), 1);
    EXPECT_EQ(unit.Journal().last(), kRestoreOutput);
}

TEST_F(GpsLoggerReadTest, UnpluggingMidReadStops)
{
    TheConfig().FlashDataConfig.DataSize = 4096;
    unit.SetLog(Pattern(200000), 200000, 3000);
    bool unplugged = false;
    Run(false, [&] {
        // Address 3000 hex is 12288, the fourth read of 4096 bytes, so three reads are done and
        // the download is well under way. The flag keeps the unit from being unplugged again on
        // later ticks.
        if (!unplugged && unit.Journal().contains(QStringLiteral("PMTK182,7,3000,1000"))) {
            unit.Unplug();
            unplugged = true;
        }
    });
    ASSERT_TRUE(unplugged);
    ASSERT_EQ(events.size(), 1);
    // Either text is accepted, since it depends on timing whether the silence or the lost port is
    // noticed first.
    EXPECT_TRUE(events[0] == QStringLiteral("stopped GPSとの通信がタイムアウトしました")
                || events[0] == QStringLiteral("stopped GPSが接続されていないか、GPSの電源が入っていません"))
        << events[0].toStdString();
    EXPECT_EQ(com.Status(), 0);
}

QByteArray FileBytes(const QString& path)
{
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A download writes the track file that the whole-flash conversion makes of the same memory,
// which is the file the generator writes for the script's points.
TEST_F(GpsLoggerReadTest, DownloadedTrackEqualsTheImageConversion)
{
    ScopedMtkClock clock([] { return QDate(2024, 3, 20); });
    const loggergen::Script script = loggergen::DemoScript(1);
    struct Case {
        quint32 format;
        int dataSize;
        QString file;
    };
    // Each format is paired with another read size, so the track is checked both when one read
    // fills a sector and when sixteen reads of 4096 bytes are needed for it.
    for (const Case& c : {Case {kMtkFormatSatellites, 65536, "MtkDataSat"}, Case {kMtkFormatBasic, 4096, "MtkData"}}) {
        SCOPED_TRACE(c.file.toStdString());
        loggergen::FlashOptions options;
        options.Format = c.format;
        const loggergen::FlashImage image = loggergen::WriteFlashImage(script, options);
        // More than two sectors, so that records are decoded across sector changes and not only
        // within the first sector.
        ASSERT_GT(image.Bytes.size(), 2 * kMtkSectorSize);
        SimulatedGpsLogger fresh;
        ASSERT_TRUE(fresh.LinkAs(dir.path()));
        // The sequence asks the unit for its format, so the register has to match the format the
        // image was written in.
        fresh.SetFormatRegister(c.format);
        fresh.SetLog(image.Bytes, image.UsedSize, image.RecordCount);
        TheConfig().FlashDataConfig.DataSize = c.dataSize;
        events.clear();
        messages.clear();
        Run(false);
        EXPECT_EQ(events, QStringList({"read finished"}));
        EXPECT_EQ(messages, QStringList({"GPSデータ取得中", "GPSデータ取得完了"}));

        const QString imagePath = dir.filePath(QStringLiteral("Marugoto.bin"));
        ASSERT_TRUE(loggergen::SaveFlashImage(image, imagePath));
        const WholeFlashResult converted = ConvertWholeFlashImage(imagePath, dir.filePath(QStringLiteral("Converted")));
        ASSERT_TRUE(converted.Ok) << converted.Error.toStdString();
        EXPECT_EQ(QFileInfo(converted.TrackFile).fileName(), c.file);
        const QByteArray downloaded = FileBytes(TrackFile(c.format == kMtkFormatSatellites));
        EXPECT_GT(read.State().RecordCounter, 1000);
        EXPECT_EQ(read.State().RecordCounter, converted.Records);
        // Compared inside EXPECT_TRUE, so a mismatch does not print both files byte by byte.
        EXPECT_TRUE(downloaded == FileBytes(converted.TrackFile));
        const loggergen::Written generated = loggergen::WriteTrackFolder(
            image.Points, c.format == kMtkFormatSatellites, dir.filePath(QStringLiteral("Generated")));
        EXPECT_TRUE(downloaded == FileBytes(generated.File));
    }
}

// A sector that arrives as garbage is named and left out; the rest of the download decodes,
// as the conversion of the raw dump shows.
TEST_F(GpsLoggerReadTest, GarbageSectorIsNamedAndTheRestDecodes)
{
    ScopedMtkClock clock([] { return QDate(2024, 3, 20); });
    loggergen::FlashOptions options;
    options.Format = kMtkFormatBasic;
    const loggergen::FlashImage image = loggergen::WriteFlashImage(loggergen::DemoScript(1), options);
    // Sector 1 is the damaged one, counted from 0; the image must go on past it so that there is
    // good data to decode after the damage.
    ASSERT_GT(image.Bytes.size(), 2 * kMtkSectorSize);
    unit.SetLog(image.Bytes, image.UsedSize, image.RecordCount);
    unit.GarbleSector(1);
    TheConfig().LoggerDllSwitches.DumpLoggerBin = true;
    TheConfig().LoggerBinPos = 1;
    Run(false);
    EXPECT_EQ(events, QStringList({"read finished"}));
    EXPECT_EQ(messages, QStringList({"GPSデータ取得中", MtkDamageMessage(kMtkSectorSize), "GPSデータ取得完了"}));
    // The dump holds the garbage as it was received, so converting it goes over the same damage
    // and has to arrive at the same records and file.
    const WholeFlashResult converted = ConvertWholeFlashImage(LoggerBinPath(), dir.filePath(QStringLiteral("Converted")));
    ASSERT_TRUE(converted.Ok);
    EXPECT_EQ(converted.DamagedSectors, QList<qint64>({kMtkSectorSize}));
    EXPECT_EQ(read.State().RecordCounter, converted.Records);
    EXPECT_LT(converted.Records, int(image.Points.size()));
    EXPECT_TRUE(FileBytes(TrackFile(false)) == FileBytes(converted.TrackFile));
}

// A damaged line costs a repeat of its read, not data; a read given up half-way through a
// sector leaves nothing behind for the next one.
TEST_F(GpsLoggerReadTest, RepeatsAndFailuresLeaveTheTrackWhole)
{
    ScopedMtkClock clock([] { return QDate(2024, 3, 20); });
    loggergen::FlashOptions options;
    options.Format = kMtkFormatBasic;
    const loggergen::FlashImage image = loggergen::WriteFlashImage(loggergen::DemoScript(1), options);
    const QString imagePath = dir.filePath(QStringLiteral("Marugoto.bin"));
    ASSERT_TRUE(loggergen::SaveFlashImage(image, imagePath));
    const WholeFlashResult converted = ConvertWholeFlashImage(imagePath, dir.filePath(QStringLiteral("Converted")));
    ASSERT_TRUE(converted.Ok);
    const QByteArray expected = FileBytes(converted.TrackFile);
    TheConfig().FlashDataConfig.DataSize = 4096;

    {
        SimulatedGpsLogger failing;
        ASSERT_TRUE(failing.LinkAs(dir.path()));
        failing.SetLog(image.Bytes, image.UsedSize, image.RecordCount);
        // The trailing comma limits the match to address 3000 hex; without it 30000 would match
        // too.
        failing.SilentFrom(QStringLiteral("PMTK182,7,3000,"));
        Run(false);
        EXPECT_EQ(events, QStringList({"stopped GPSとの通信がタイムアウトしました"}));
        // The text holds two hex digits per byte: 2 * 3 * 4096 = 24576 characters of an unfinished
        // sector. The next run has to drop them, or its first sector would begin with old data.
        EXPECT_EQ(read.State().HexText.size(), 2 * 3 * 4096); // three reads gathered when it fell silent
    }
    events.clear();
    unit.SetLog(image.Bytes, image.UsedSize, image.RecordCount);
    unit.CorruptNextReadLine(1);
    // The failing unit took over the link, so this one must be linked again before the port is
    // opened.
    ASSERT_TRUE(unit.LinkAs(dir.path()));
    Run(false);
    EXPECT_EQ(events, QStringList({"read finished"}));
    EXPECT_EQ(unit.Journal().filter(QStringLiteral("PMTK182,7,0,")).size(), 2);
    EXPECT_TRUE(FileBytes(TrackFile(false)) == expected);
}

TEST_F(GpsLoggerReadTest, MissingPortReportsNotConnected)
{
    // Ports count from 1 and device names from 0; SetUp's only link belongs to port 1.
    TheConfig().GpsLoggerConfig.LoggerComPort = 5; // ttyUSB4: no such link
    EXPECT_FALSE(read.StartGpsLoggerRead(false));
    EXPECT_FALSE(read.IsRunning());
    // The progress message comes before the port is tried, so it appears even though nothing was
    // read.
    EXPECT_EQ(messages, QStringList({"GPSデータ取得中", "GPSが接続されていないか、GPSの電源が入っていません"}));
}

} // namespace
