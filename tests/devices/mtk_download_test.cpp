// The reply handling of a GPS logger download or erase: when a reply counts as complete, which
// step follows which reply, the format question, and the gathering of memory reads into sectors.
#include "devices/MtkDownload.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "devices/LoggerPause.h"
#include "devices/LoggerSentence.h"
#include "devices/MtkCommand.h"
#include "devices/MtkDownloadState.h"
#include "fixtures/PseudoTerminal.h"
#include "fixtures/SimulatedGpsLogger.h"
#include "platform/GpsCom.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// Texts in failure output as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Frames a body as it travels on the wire, CR LF included. Latin-1 gives one byte per character,
// so sizes taken from the result are byte counts on the port.
QByteArray Line(const QString& body) { return FrameLoggerSentence(body).toLatin1(); }

// Base of the download tests. They change the process-wide configuration and serial device folder,
// so both are put back after each test. Handle and Pump stand in for the receive loop: they append
// raw bytes to the state and then call the reply handling once.
class MtkDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied before the first change, because TearDown takes the old values from it.
        saved = TheConfig();
        TheConfig().FlashDataConfig.RetryCount = 3;
        TheConfig().FlashDataConfig.DataSize = 65536;
        TheConfig().FlashDataConfig.DebugLebel = 0;
        TheConfig().LoggerAutoSetting = false;
        ASSERT_TRUE(dir.isValid());
        SetSerialDeviceFolder(dir.path());
        // Texts are kept in the order they were emitted, and the message tests compare that order
        // too.
        QObject::connect(message.get(), &clsMsgString::InputValue, [this](const QString& t) { messages << t; });
    }
    void TearDown() override
    {
        com.CloseSerial();
        SetSerialDeviceFolder(QStringLiteral("/dev"));
        TheConfig().FlashDataConfig = saved.FlashDataConfig;
        TheConfig().LoggerAutoSetting = saved.LoggerAutoSetting;
    }

    // Takes what stands on the port into the state and lets the reply handling look at it.
    bool Handle(QString& error)
    {
        QByteArray bytes;
        // Ends at the first look that finds the buffer empty after the pause. The cap of 200
        // rounds keeps a port that never falls quiet from hanging the test.
        for (int i = 0; i < 200; ++i) {
            while (com.ReceiveData(bytes) > 0)
                AppendMtkReply(state, bytes);
            QThread::msleep(1);
            if (com.InBufferCount() == 0)
                break;
        }
        // True covers both a handled reply and one still incomplete, so a test tells them apart by
        // state.Step. False ends the run, with or without an error text.
        return ReceiveMtkResponse(com, state, decode, message, &progress, error);
    }
    // The same without waiting, for a unit that answers on its own thread.
    bool Pump(QString& error)
    {
        QByteArray bytes;
        while (com.ReceiveData(bytes) > 0)
            AppendMtkReply(state, bytes);
        // A call may find nothing or half a reply, so the caller has to repeat it until the step
        // it waits for is reached.
        return ReceiveMtkResponse(com, state, decode, message, &progress, error);
    }

    GlobalConfig saved;
    QTemporaryDir dir;
    clsGpsCom com;
    MtkDownloadState state;
    std::shared_ptr<clsMsgString> message = std::make_shared<clsMsgString>();
    clsAlarmLong progress;
    QStringList messages;
    // Assigned only by the sector test; the by-hand tests never bring a memory read to completion.
    MtkSectorDecoder decode;
    ScopedLoggerPause noPause {[](int) {}};
};

// A test talking to the port by hand over a bare pseudo-terminal.
class MtkReplyByHandTest : public MtkDownloadTest {
protected:
    void SetUp() override
    {
        // Must come first: it names the folder in which the link is made and the port is then
        // looked up.
        MtkDownloadTest::SetUp();
        ASSERT_TRUE(pty.LinkAs(dir.path(), QStringLiteral("ttyUSB0")));
        ASSERT_TRUE(com.OpenSerial(1));
    }
    // Puts the state at a step as if it had just been sent, and clears what the port sent.
    void At(int step)
    {
        ASSERT_TRUE(SendMtkCommand(com, step, state, message));
        // Without this read the step's own command would turn up as the first sentence in Sent().
        pty.Read(100);
    }
    // What the reply handling sent, as sentence bodies.
    QString Sent()
    {
        const QByteArray b = pty.Read(20);
        // Keeps what lies between '$' and '*' of the first sentence. With '*' at index 10, mid(1,
        // 9) gives "PMTK182,5". Silence is answered with an empty string before any cutting.
        return b.isEmpty() ? QString() : QString::fromLatin1(b.mid(1, b.indexOf('*') - 1));
    }
    PseudoTerminal pty;
};

TEST_F(MtkReplyByHandTest, AReplyIsHandledOnlyWhenWhole)
{
    At(1);
    QString error;
    // The acknowledgement alone never completes a query.
    ASSERT_TRUE(pty.Write(Line(QStringLiteral("$PMTK001,182,2,3"))));
    // An incomplete reply is no error: the call succeeds, the step stays and nothing is sent.
    EXPECT_TRUE(Handle(error));
    EXPECT_EQ(state.Step, 1);
    EXPECT_EQ(Sent(), QString());

    At(1);
    const QByteArray reply = Line(QStringLiteral("$PMTK182,3,7,2")) + Line(QStringLiteral("$PMTK001,182,2,3"));
    // The data line is 19 bytes long, so this cut delivers it whole plus the first 6 bytes of the
    // acknowledgement. LoggingActive must still be false afterwards: a sound data line has no
    // effect before its acknowledgement is complete.
    ASSERT_TRUE(pty.Write(reply.left(25)));
    EXPECT_TRUE(Handle(error));
    EXPECT_EQ(state.Step, 1);
    EXPECT_FALSE(state.LoggingActive);
    EXPECT_EQ(Sent(), QString());
    // The rest joins the bytes already held in the state; only now does the value 2 set
    // LoggingActive and bring on the log stop.
    ASSERT_TRUE(pty.Write(reply.mid(25)));
    EXPECT_TRUE(Handle(error));
    EXPECT_TRUE(state.LoggingActive);
    EXPECT_EQ(state.Step, 5);
    EXPECT_EQ(Sent(), QStringLiteral("PMTK182,5"));
    EXPECT_TRUE(error.isEmpty());
}

// Each row puts the state at one step, feeds it one good reply and checks the step that follows,
// the sentence sent for it and the texts shown.
TEST_F(MtkReplyByHandTest, NextStepByReply)
{
    struct Case {
        int step;
        QString value;     // the query's value; empty for an acknowledgement alone
        bool erase;
        bool logging;
        bool automatic;
        int next;          // 0: nothing sent
        QString message;
    };
    // An erase branches off after the logging state is settled: to 46 with the automatic set-up,
    // straight to 6 without. After an erase or an empty log, step 4 comes before 9 only if
    // LoggingActive is set, so that recording is switched on again just where it was running.
    const Case cases[] = {
        {10, {}, false, false, false, 31, {}},
        {43, "2", false, false, false, 39, {}},
        {39, "10", false, false, false, 1, {}},
        {1, "2", false, false, false, 5, {}},
        {1, "0", false, false, false, 3, {}},
        {1, "0", true, false, true, 46, {}},
        {1, "0", true, false, false, 6, {}},
        {5, {}, false, true, false, 3, {}},
        {5, {}, true, true, true, 46, {}},
        {5, {}, true, true, false, 6, {}},
        {3, "1F4", false, false, false, 2, {}},
        {3, "0", false, true, false, 4, "GPSロガーにデータは記録されていません"},
        {3, "0", false, false, false, 9, "GPSロガーにデータは記録されていません"},
        {2, "00030D40", false, false, false, 8, {}},
        {46, {}, true, false, true, 47, {}},
        {51, {}, true, false, true, 52, {}},
        {52, {}, true, false, true, 6, {}},
        {6, {}, true, true, false, 4, "クリア完了"},
        {6, {}, true, false, false, 9, "クリア完了"},
        {4, {}, false, true, false, 9, {}},
        {9, {}, false, true, false, 0, {}},
    };
    // The number that names the queried item in the data line. The acknowledgements of these
    // queries are all "182,2", so only this number tells their replies apart.
    const QMap<int, QString> queries = {{1, "7"}, {2, "8"}, {3, "10"}, {31, "2"}, {39, "3"}, {43, "6"}};
    const QMap<int, QString> acks = {{1, "182,2"}, {2, "182,2"}, {3, "182,2"}, {39, "182,2"}, {43, "182,2"},
                                     {4, "182,4"}, {5, "182,5"}, {6, "182,6"}, {9, "314"}, {10, "314"},
                                     {46, "182,16"}, {51, "182,1"}, {52, "182,1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TheConfig().LoggerAutoSetting = c.automatic;
        state = MtkDownloadState {};
        state.EraseRequested = c.erase;
        state.LoggingActive = c.logging;
        // Not zero, so that the row for step 2 can show that the address is reset.
        state.CurrentAddress = 5;
        messages.clear();
        At(c.step);
        QByteArray reply;
        if (!c.value.isEmpty())
            reply += Line(QStringLiteral("$PMTK182,3,%1,%2").arg(queries[c.step], c.value));
        reply += Line(QStringLiteral("$PMTK001,%1,3").arg(acks[c.step]));
        ASSERT_TRUE(pty.Write(reply));
        QString error;
        EXPECT_TRUE(Handle(error));
        EXPECT_TRUE(error.isEmpty());
        const QString sent = Sent();
        if (c.next == 0) {
            EXPECT_EQ(sent, QString());
            EXPECT_EQ(state.Step, 9);
        } else {
            EXPECT_EQ(state.Step, c.next);
            // Built from the state after the handling, since a sentence can depend on it: the read
            // command of step 8 carries CurrentAddress, which is 0 by then.
            const QString sentence = MtkCommandSentence(c.next, state);
            EXPECT_EQ(QLatin1Char('$') + sent, sentence.left(sentence.indexOf(QLatin1Char('*'))));
        }
        EXPECT_EQ(messages.join('|'), c.message);
        if (c.step == 6) {
            EXPECT_TRUE(state.EraseDone);
        }
        if (c.step == 2) {
            // The size comes as hexadecimal: 00030D40 is 200000.
            EXPECT_EQ(state.TotalSize, 200000);
            EXPECT_EQ(state.CurrentAddress, 0);
        }
        if (c.step == 3 && c.next == 2) {
            // The count is hexadecimal as well: 1F4 is 500.
            EXPECT_EQ(state.DataCount, 500);
        }
    }
}

// The values 0002003F and 0002103F pass without a question; they differ in bit 0x1000, which sets
// SatelliteFlag. Any other value in the table raises a yes/no question: Yes goes on to step 43 as
// an erase, No returns false with the step at 0.
TEST_F(MtkReplyByHandTest, FormatRegisterIsCheckedAndAQuestionDecides)
{
    struct Case {
        QString value;
        QList<bool> answer;   // empty: no question expected
        bool result;
        int step;
        bool satellites;
        bool erase;
    };
    const Case cases[] = {
        {"0002003F", {}, true, 43, false, false},
        {"0002103F", {}, true, 43, true, false},
        {"0002103E", {false}, false, 0, true, false},  // one bit off: asked; No stops the run
        {"0002003D", {true}, true, 43, false, true},   // Yes turns the read into an erase
        {"FFFFFFFF", {false}, false, 0, true, false},
    };
    // The register text appears from level 2 on; at level 0 messages.value(0) would not hold it.
    TheConfig().FlashDataConfig.DebugLebel = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        ScopedDialogService dialogs;
        dialogs->yesNoAnswers = c.answer;
        state = MtkDownloadState {};
        At(31);
        messages.clear();
        ASSERT_TRUE(pty.Write(Line("$PMTK182,3,2," + c.value) + Line(QStringLiteral("$PMTK001,182,2,3"))));
        // A preset text shows that the handling leaves error alone even when it returns false, so
        // a No can be told from a communication fault.
        QString error = QStringLiteral("unchanged");
        EXPECT_EQ(Handle(error), c.result);
        EXPECT_EQ(error, QStringLiteral("unchanged"));
        EXPECT_EQ(state.Step, c.step);
        EXPECT_EQ(state.SatelliteFlag, c.satellites);
        EXPECT_EQ(state.EraseRequested, c.erase);
        // Parsed unsigned and then converted, because FFFFFFFF does not fit a signed parse; the
        // register holds it as -1.
        EXPECT_EQ(state.FormatRegister, qint32(c.value.toUInt(nullptr, 16)));
        EXPECT_EQ(dialogs->entries.size(), c.answer.size());
        // The text drops leading zeros: the first other digit of 0002003F is at index 3, which
        // leaves 2003F.
        EXPECT_TRUE(messages.value(0).startsWith(QStringLiteral("2:フォーマットレジスター:0x") + c.value.mid(c.value.indexOf(QRegularExpression("[^0]")))));
        EXPECT_EQ(messages.value(0).endsWith(QStringLiteral(" ･･･[NSAT=ON]")), c.satellites);
        if (!c.answer.isEmpty()) {
            EXPECT_EQ(messages.value(1), QStringLiteral("■警告：GPSロガー設定不良(チェック設定=") + c.value.mid(c.value.indexOf(QRegularExpression("[^0]"))) + ")");
        }
        if (!c.result) {
            EXPECT_EQ(messages.last(), QStringLiteral("設定異常の為、読み込みを中断しました。"));
        }
    }
}

TEST_F(MtkReplyByHandTest, DiagnosticsByLevel)
{
    const QByteArray methodLine = Line(QStringLiteral("$PMTK182,3,6,1"));
    const QByteArray ack = Line(QStringLiteral("$PMTK001,182,2,3"));
    // The length counts both lines with their CR LF: 19 + 21 gives "3:Length=40".
    const QString length = QStringLiteral("3:Length=%1").arg(methodLine.size() + ack.size());
    const QString ackText = QStringLiteral("4:ACK:") + QString::fromLatin1(ack.chopped(2));
    const QString method = QStringLiteral("2:ログステータス(Recording method):(Overwrite)");
    const QString warning = QStringLiteral("■警告：GPSロガー設定不良(Recording method='Overwrite')");
    // This text belongs to step 39, which the handling sends after a good reply to 43, so it
    // stands last in each list.
    const QString label = QStringLiteral("1:ログステータス(時間)取得");
    struct Case {
        int level;
        QStringList expected;
    };
    // Each level keeps the texts of the lower ones and adds its own; the warning has no number and
    // comes in together with the level 2 text.
    const Case cases[] = {
        {0, {}},
        {1, {label}},
        {2, {method, warning, label}},
        {4, {length, ackText, method, warning, label}},
        {5, {length, ackText, "5:コマンド:", QString::fromLatin1(methodLine.chopped(2)), method, warning, label}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TheConfig().FlashDataConfig.DebugLebel = c.level;
        At(43);
        // Cleared after At, since sending a step can itself emit a text.
        messages.clear();
        ASSERT_TRUE(pty.Write(methodLine + ack));
        QString error;
        EXPECT_TRUE(Handle(error));
        EXPECT_EQ(messages, c.expected);
    }
    // The interval in seconds, warned about unless it is one second.
    TheConfig().FlashDataConfig.DebugLebel = 2;
    At(39);
    messages.clear();
    ASSERT_TRUE(pty.Write(Line(QStringLiteral("$PMTK182,3,3,5")) + ack));
    QString error;
    EXPECT_TRUE(Handle(error));
    // The unit counts in tenths of a second, so 5 reads 0.5. Only the first two texts are
    // compared, as those of the next step follow.
    EXPECT_EQ(messages.mid(0, 2), QStringList({"2:ログステータス(時間):0.5秒", "■警告：GPSロガー設定不良(記録間隔=0.5秒)"}));
}

TEST_F(MtkReplyByHandTest, BadLinesFailTheStep)
{
    QString error;
    At(1);
    // The data line is sound, but the acknowledgement ends in 1 instead of 3, and that alone fails
    // the query.
    ASSERT_TRUE(pty.Write(Line(QStringLiteral("$PMTK182,3,7,2")) + Line(QStringLiteral("$PMTK001,182,2,1"))));
    EXPECT_FALSE(Handle(error));
    EXPECT_EQ(error, QStringLiteral("GPSロガー通信データ異常"));

    error.clear();
    At(39);
    // Checksum and acknowledgement are right, but the line answers query 7 while step 39 asks for
    // 3.
    ASSERT_TRUE(pty.Write(Line(QStringLiteral("$PMTK182,3,7,10")) + Line(QStringLiteral("$PMTK001,182,2,3"))));
    EXPECT_FALSE(Handle(error));
    EXPECT_EQ(error, QStringLiteral("GPSロガー通信データ異常"));

    // A memory-read line naming another address fails with its index.
    TheConfig().FlashDataConfig.DataSize = 32;
    state.CurrentAddress = 0x40;
    state.TotalSize = 0x1000;
    At(8);
    // For 32 bytes the data line has 20 characters up to the hex digits, 64 digits and 5 for the
    // checksum and CR LF. The acknowledgement adds 21, so the whole reply is 110 = 2 * 32 + 46.
    state.ExpectedLength = 2 * 32 + 46;
    ASSERT_TRUE(pty.Write(Line(QStringLiteral("$PMTK182,8,00000060,") + QString(64, 'A'))
                          + Line(QStringLiteral("$PMTK001,182,7,3"))));
    error.clear();
    EXPECT_FALSE(Handle(error));
    EXPECT_EQ(error, QStringLiteral("GPSロガー通信データ異常:0"));

    // A memory read whose acknowledgement is not right is waited for further.
    At(8);
    state.ExpectedLength = 2 * 32 + 46;
    ASSERT_TRUE(pty.Write(Line(QStringLiteral("$PMTK182,8,00000040,") + QString(64, 'A'))
                          + Line(QStringLiteral("$PMTK001,182,7,2"))));
    error.clear();
    EXPECT_TRUE(Handle(error));
    EXPECT_EQ(state.Step, 8);
    EXPECT_EQ(Sent(), QString());
    // The data line was sound, yet none of it is taken over while the acknowledgement is not
    // accepted.
    EXPECT_TRUE(state.HexText.isEmpty());
}

// Reads of any size are gathered into 64 KiB sectors, each handed to the decoder once with
// the address of its first byte; the reads go on over the whole used size.
TEST_F(MtkDownloadTest, MemoryReadsAreGatheredIntoSectors)
{
    struct Case {
        int dataSize;
        qint32 used;
    };
    // Covers a read as large as a sector, smaller ones, and a log of 70000 bytes that only just
    // reaches into a second sector.
    for (const Case c : {Case {65536, 200000}, Case {4096, 200000}, Case {1024, 200000}, Case {256, 70000}}) {
        SCOPED_TRACE(c.dataSize);
        TheConfig().FlashDataConfig.DataSize = c.dataSize;
        SimulatedGpsLogger unit;
        ASSERT_TRUE(unit.LinkAs(dir.path()));
        ASSERT_TRUE(com.OpenSerial(1));
        // The pattern repeats every 253 bytes, which divides none of the read sizes, so a piece
        // lost, repeated or misplaced changes the decoded bytes.
        QByteArray flash(c.used, '\0');
        for (int i = 0; i < flash.size(); ++i)
            flash[i] = char(i % 253);
        unit.SetLogging(false);
        unit.SetLog(flash, c.used, 10);
        QList<QPair<qint32, qsizetype>> sectors;
        QByteArray decoded;
        // Set anew for each row, because it refers to the lists of that row.
        decode = [&](MtkDownloadState& s) {
            sectors.append({s.CurrentAddress, s.SectorBytes.size()});
            decoded += s.SectorBytes;
        };
        state = MtkDownloadState {};
        ASSERT_TRUE(SendMtkCommand(com, 10, state, message)); // the unit's position output off first
        QString error;
        // Only the first command is sent here; each later one is sent by the handling of the reply
        // before it. The loop ends once step 9 is sent, without waiting for its acknowledgement.
        for (int i = 0; i < 10000000 && state.Step != 9; ++i)
            ASSERT_TRUE(Pump(error)) << error.toStdString();
        ASSERT_EQ(state.Step, 9);
        // Reads are whole, so the used size is rounded up: 200000 in pieces of 4096 takes 49
        // reads, or 200704 bytes.
        const qint32 served = (c.used + c.dataSize - 1) / c.dataSize * c.dataSize;
        QList<QPair<qint32, qsizetype>> expected;
        // For those 200704 bytes this gives three full sectors and a last one of 4096 bytes at
        // 196608.
        for (qint32 at = 0; at < served; at += 65536)
            expected.append({at, qMin<qint32>(65536, served - at)});
        EXPECT_EQ(sectors, expected);
        EXPECT_EQ(decoded, flash + QByteArray(served - c.used, char(0xFF)));
        EXPECT_EQ(progress.CurrentValue(), 100);
        // An exact count, so no piece is asked for twice.
        EXPECT_EQ(unit.Journal().filter(QStringLiteral("PMTK182,7,")).size(), served / c.dataSize);
        com.CloseSerial();
    }
}

} // namespace
