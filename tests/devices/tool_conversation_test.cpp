// The configuration page's reply reader, acknowledgement rule and model query over a
// pseudo-terminal, and the version and model line derived from the model query.
#include "ToolTestSupport.h"

#include "devices/LoggerSentence.h"
#include "fixtures/PseudoTerminal.h"
#include "fixtures/SimulatedGpsLogger.h"

#include <atomic>
#include <thread>

using namespace tooltest;

namespace {

// Drives the configuration page's conversation over a pseudo-terminal, with the test playing the
// unit. Most tests write framed lines first and then let ReadReplyLine or QueryLoggerModel take
// them from the waiting input. Whether a line counts as a reply depends on shared state in conv:
// LastCommand, OutputStopped and ReturnAckLine. Each case therefore sets what it needs and flushes
// the input first. The version test at the end opens no port and works on the stored model and
// firmware names alone.
QByteArray Line(const QString& body) { return FrameLoggerSentence(body).toLatin1(); }

class ToolConversationTest : public ToolTest {
protected:
    void SetUp() override
    {
        // The base comes first because the link below goes into its devices folder. TearDown runs
        // the other way round and closes the port before the base cleans up.
        ToolTest::SetUp();
        ASSERT_TRUE(pty.LinkAs(devices, QStringLiteral("ttyUSB0")));
        ASSERT_TRUE(conv.OpenPort());
    }
    void TearDown() override
    {
        conv.ClosePort();
        ToolTest::TearDown();
    }
    // Results of reads until one fails or `reads` were made: the line, or "-1".
    QStringList ReadAll(const QByteArray& bytes, int reads)
    {
        // The bytes are written in one go, so the reader must keep whatever follows the first line
        // for its next call.
        EXPECT_TRUE(pty.Write(bytes));
        QStringList got;
        // A failed read adds "-1" and the loop goes on, which lets a case check that the line
        // after a bad one is still read.
        for (int i = 0; i < reads; ++i)
            got << (conv.ReadReplyLine() == 0 ? conv.ReplyLine : QStringLiteral("-1"));
        return got;
    }
    PseudoTerminal pty;
};

TEST_F(ToolConversationTest, ReadsLinesAcknowledgementsAndLineEnds)
{
    ScopedToolReplyTimeouts shortWait({300, 300});
    conv.ReplyTimeoutMs = 300;
    struct Case {
        const char* what;
        QByteArray bytes;
        // Chooses whether a positive acknowledgement is handed over as a line or passed over in
        // favour of the next one.
        bool returnAck;
        QStringList expected;
    };
    const QByteArray reply = Line(QStringLiteral("$PMTK182,3,10,1A"));
    const QByteArray upper = Line(QStringLiteral("$PMTK501,1"));   // checksum 2B
    const QByteArray lower = QByteArray(upper).replace("2B", "2b");
    const bool lowerDiffers = lower != upper;
    // In PMTK001 the last field is the result, 3 for success and 2 for failure. A failure ends the
    // read with "-1" even when acknowledgements are not wanted. An acknowledgement of 182,1 is
    // delivered without asking, since a set has no other answer.
    const Case cases[] = {
        {"two lines in one piece", Line(QStringLiteral("$PMTK501,2")) + Line(QStringLiteral("$PMTK513,1")), false,
         {"$PMTK501,2", "$PMTK513,1"}},
        {"positive acknowledgement stepped over", Line(QStringLiteral("$PMTK001,182,2,3")) + reply, false,
         {"$PMTK182,3,10,1A"}},
        {"positive acknowledgement delivered", Line(QStringLiteral("$PMTK001,182,2,3")) + reply, true,
         {"$PMTK001,182,2,3"}},
        {"negative acknowledgement fails", Line(QStringLiteral("$PMTK001,182,6,2")), false, {"-1"}},
        {"a set's acknowledgement is a reply", Line(QStringLiteral("$PMTK001,182,1,3")), false, {"$PMTK001,182,1,3"}},
        {"LF alone keeps the last character",
         Line(QStringLiteral("$PMTK501,1")).replace("\r\n", "\n") + Line(QStringLiteral("$PMTK513,0")), false,
         {"$PMTK501,1", "$PMTK513,0"}},
        {"LF at the very start fails", QByteArray("\n") + Line(QStringLiteral("$PMTK501,1")), false,
         {"-1", "$PMTK501,1"}},
        {"bad checksum fails", QByteArray("$PMTK501,1*00\r\n"), false, {"-1"}},
    };
    // These cases must give the same results with the unit's output running or stopped.
    for (const bool stopped : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Lines left over from the case before would otherwise be read as this one's reply.
            conv.FlushToolInput();
            conv.OutputStopped = stopped;
            conv.ReturnAckLine = c.returnAck;
            EXPECT_EQ(ReadAll(c.bytes, int(c.expected.size())), c.expected);
        }
    }
    // A slow unit's lines from before the erase (step 6) come after the flush that followed the
    // output stop: acknowledgements of other commands are never its reply, a position sentence
    // is not while the output is stopped.
    conv.LastCommand = QStringLiteral("PMTK182,6,1");
    const QString position = QStringLiteral("$GPRMC,000000.000,A,3536.000,N,13936.000,E,0.0,0.0,010124,,,A");
    struct Late {
        QString line;
        bool stopped;
        // Tells whether the late line is taken as the answer to the erase. If not, the read must
        // pass over it and return the true acknowledgement written behind it.
        bool reply;
    };
    for (const Late& l : {Late {position, false, true}, Late {position, true, false},
                          Late {QStringLiteral("$PMTK001,314,3"), true, false},
                          Late {QStringLiteral("$PMTK001,182,1,3"), true, false},
                          Late {QStringLiteral("$PMTK001,182,6,2"), true, true}}) {
        SCOPED_TRACE(l.line.toStdString() + (l.stopped ? " stopped" : " running"));
        conv.FlushToolInput();
        conv.OutputStopped = l.stopped;
        conv.ReturnAckLine = true;
        EXPECT_EQ(ReadAll(Line(l.line) + Line(QStringLiteral("$PMTK001,182,6,3")), 1),
                  QStringList {l.reply ? (l.line.endsWith(u'2') ? QStringLiteral("-1") : l.line)
                                       : QStringLiteral("$PMTK001,182,6,3")});
    }
    conv.OutputStopped = false;
    conv.LastCommand.clear();
    // With a checksum of digits alone both forms would be equal, and the check below would prove
    // nothing about case.
    ASSERT_TRUE(lowerDiffers);   // the checksum has a letter, so case matters
    conv.FlushToolInput();
    EXPECT_EQ(ReadAll(lower, 1), QStringList {"-1"});
}

TEST_F(ToolConversationTest, SilenceEndsTheReadButTricklingBytesDoNot)
{
    conv.ReplyTimeoutMs = 400;
    const QByteArray line = Line(QStringLiteral("$PMTK501,2"));
    std::atomic<bool> stop {false};
    // Pieces 250 ms apart: the whole line takes far longer than the time-out.
    std::thread trickle([&] {
        // The 15 bytes go out in 8 pieces with 120 ms between them, so the last follows the first
        // by about 840 ms, over twice the 400 ms limit. The limit must therefore count from the
        // last bytes received, not from the start of the read.
        for (qsizetype at = 0; at < line.size() && !stop; at += 2) {
            pty.Write(line.mid(at, 2));
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
    });
    // EXPECT is needed here: an ASSERT that returned before the join would destroy a running
    // thread and end the program.
    EXPECT_EQ(conv.ReadReplyLine(), 0);
    EXPECT_EQ(conv.ReplyLine, QStringLiteral("$PMTK501,2"));
    stop = true;
    // Joining first makes sure that no piece can still arrive, so the next read meets real silence
    // and fails.
    trickle.join();
    EXPECT_EQ(conv.ReadReplyLine(), -1);
}

TEST_F(ToolConversationTest, ModelQueryFailures)
{
    conv.ReplyTimeoutMs = 300;
    // A leading star tells an error message from a model name.
    EXPECT_EQ(conv.QueryLoggerModel(), QStringLiteral("*GPSとの通信がタイムアウトしました"));
    pty.Read(100);
    // The answer is written before the query is sent, so the query must not discard waiting input.
    // The extra sixth field makes this one a receive error and leaves the model name empty.
    pty.Write(Line(QStringLiteral("$PMTK705,AXN_1.50,0103,LX-K7300V,0000,X")));
    EXPECT_EQ(conv.QueryLoggerModel(), QStringLiteral("*受信エラーが発生しました。"));
    EXPECT_TRUE(conv.ModelName.isEmpty());
    pty.Write(Line(QStringLiteral("$PMTK705,AXN_1.50,0103,LX-K7300V,0000")));
    EXPECT_EQ(conv.QueryLoggerModel(), QStringLiteral("LX-K7300V"));
    EXPECT_EQ(conv.FirmwareRelease, QStringLiteral("AXN_1.50"));
    EXPECT_EQ(conv.FirmwareBuild, QStringLiteral("0103"));
    EXPECT_TRUE(QString::fromLatin1(pty.Read(100)).contains(QStringLiteral("$PMTK605*")));
}

// The command remembered for the acknowledgement rule is the one that went out: a memory
// read with its address, and its repeat as the read built last, not at the current address.
// With the port closed nothing goes out, and the step's command is remembered all the same.
TEST_F(ToolConversationTest, SendRemembersTheCommandThatWentOut)
{
    auto sentBody = [this] {
        const QByteArray out = pty.Read(1000);
        // Takes the text between $ and *: in "$PMTK182,6,1*" the star is at index 12, so 11
        // characters remain, the form that LastCommand holds.
        return QString::fromLatin1(out.mid(1, out.indexOf('*') - 1));
    };
    ASSERT_TRUE(conv.Send(6));
    EXPECT_EQ(conv.LastCommand, QStringLiteral("PMTK182,6,1"));
    EXPECT_EQ(sentBody(), conv.LastCommand);
    conv.State.CurrentAddress = 0x1A000;
    ASSERT_TRUE(conv.Send(8));
    const QString read = conv.LastCommand;
    EXPECT_TRUE(read.startsWith(QStringLiteral("PMTK182,7,1A000,"))) << read.toStdString();
    EXPECT_EQ(sentBody(), read);
    // The address moves on before the repeat. A repeat built from the current state would ask for
    // 2000 instead of 1A000.
    conv.State.CurrentAddress = 0x2000;
    ASSERT_TRUE(conv.Send(32));
    EXPECT_EQ(conv.LastCommand, read);
    EXPECT_EQ(sentBody(), read);
    conv.ClosePort();
    EXPECT_FALSE(conv.Send(5));
    EXPECT_EQ(conv.LastCommand, QStringLiteral("PMTK182,5"));
    EXPECT_TRUE(pty.Read(0).isEmpty());
}

TEST(LoggerVersion, TrueVersionGatesAndModelLine)
{
    clsGpsCom com;
    LoggerToolConversation c(com);
    struct Case {
        const char* release;
        const char* build;
        const char* version;
        bool power;
        bool deadZone;
    };
    // Both gates follow the derived version, not the build number. Build 0401 becomes 0104 and has
    // the dead zone, while 0103 does not. A release that is not known, or an empty one, gives
    // 9999, which opens both gates.
    const Case cases[] = {
        {"AXN_1.50", "0103", "0103", true, false},
        {"AXN_1.30-B_1.3_C01", "0005", "0009", true, false},
        {"AXN_1.30-B_1.3_C01", "0401", "0104", true, true},
        {"AXN_1.50", "0000", "0000", false, false},
        {"AXN_2.00", "0401", "9999", true, true},
        {"", "", "9999", true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.release);
        c.FirmwareRelease = QString::fromLatin1(k.release);
        c.FirmwareBuild = QString::fromLatin1(k.build);
        EXPECT_EQ(c.GetTrueVersion_Logger7300(), QString::fromLatin1(k.version));
        EXPECT_EQ(c.HasPowerLock(), k.power);
        EXPECT_EQ(c.HasDeadZone(), k.deadZone);
    }
    c.ModelName = QStringLiteral("LX-K7300V");
    c.FirmwareRelease = QStringLiteral("AXN_1.30-B_1.3_C01");
    c.FirmwareBuild = QStringLiteral("0401");
    // The bracket shows the derived version 0104 with a point in the middle, beside the build as
    // the unit sent it.
    EXPECT_EQ(c.LoggerModelLine(0), QStringLiteral("Model [LX-K7300V]  Firmware [AXN_1.30-B_1.3_C01]  Ver.0401 (01.04)"));
    c.FirmwareRelease = QStringLiteral("OTHER");
    EXPECT_TRUE(c.LoggerModelLine(0).endsWith(QStringLiteral("Ver.0401 (99.99)")));
    c.ModelName = QStringLiteral("LX-K730");
    // Only K7300 models get the derived version, so the bracket goes away although the firmware
    // fields are unchanged.
    EXPECT_EQ(c.LoggerModelLine(0), QStringLiteral("Model [LX-K730]  Firmware [OTHER]  Ver.0401"));
    c.ModelName = QStringLiteral("TANK");
    // The tank logger's line ends after the model, even though the release and build are still
    // set.
    EXPECT_EQ(c.LoggerModelLine(1), QStringLiteral("Model [TANK]"));
    // Anything may follow LX-K7300, but the shorter LX-K730 must not match.
    EXPECT_TRUE(LoggerToolConversation::IsK7300Model(QStringLiteral("LX-K7300-anything")));
    EXPECT_FALSE(LoggerToolConversation::IsK7300Model(QStringLiteral("LX-K730")));
}

} // namespace
