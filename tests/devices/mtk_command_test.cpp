// The GPS logger's command sender, talking to a pseudo-terminal.
#include "devices/MtkCommand.h"

#include "core/GlobalConfig.h"
#include "core/clsMsgString.h"
#include "devices/LoggerPause.h"
#include "devices/MtkDownloadState.h"
#include "fixtures/PseudoTerminal.h"
#include "platform/GpsCom.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reference sum over the text between "$" and "*", worked out apart from the sender's own so that
// a mistake there cannot hide itself.
QString XorOf(const QString& body)
{
    int x = 0;
    for (const QChar c : body)
        x ^= c.unicode();
    return QString::asprintf("%02X", x);
}

// Joins a clsGpsCom to a pseudo-terminal through a link named ttyUSB0: what com sends is read from
// pty, and what pty writes arrives at com. Labels and pauses are gathered in lists instead of
// being shown or waited for.
class MtkCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flash settings are global, so the whole block is kept here and put back in TearDown;
        // tests may change its fields freely.
        saved = TheConfig().FlashDataConfig;
        TheConfig().FlashDataConfig.RetryCount = 3;
        TheConfig().FlashDataConfig.DataSize = 65536;
        TheConfig().FlashDataConfig.DebugLebel = 0;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.LinkAs(dir.path(), QStringLiteral("ttyUSB0")));
        // This has to come before OpenSerial, which looks in this folder and takes port number 1
        // as ttyUSB0.
        SetSerialDeviceFolder(dir.path());
        ASSERT_TRUE(com.OpenSerial(1));
        QObject::connect(notifier.get(), &clsMsgString::InputValue, [this](const QString& s) { labels << s; });
    }
    void TearDown() override
    {
        com.CloseSerial();
        SetSerialDeviceFolder(QStringLiteral("/dev"));
        TheConfig().FlashDataConfig = saved;
    }
    // Sends a step and returns what reached the unit.
    QByteArray Send(int step)
    {
        EXPECT_TRUE(SendMtkCommand(com, step, state, notifier)) << step;
        // Only the length of this sentence is used. A step 32 is measured as a step 8 at the
        // current address, which holds while old and new address have equally many hex digits, as
        // 10000 and 20000 do. Reading the full length leaves nothing behind for the next Send.
        const QString expected = MtkCommandSentence(step == 32 ? 8 : step, state);
        return pty.ReadExactly(int(expected.size()));
    }

    FlashDataConfig saved;
    QTemporaryDir dir;
    PseudoTerminal pty;
    clsGpsCom com;
    MtkDownloadState state;
    std::shared_ptr<clsMsgString> notifier = std::make_shared<clsMsgString>();
    QStringList labels;
    QList<int> pauses;
    // Declared after pauses, so it is destroyed first and its callback cannot write to a list that
    // is already gone.
    ScopedLoggerPause noPause {[this](int ms) { pauses << ms; }};
};

TEST_F(MtkCommandTest, EverySentenceCarriesItsChecksum)
{
    // Step numbers that have no sentence; for these the builder must return an empty text.
    const QList<int> unused = {0, 7, 12, 33, 34, 44, 45, 53};
    for (int step = 0; step <= 53; ++step) {
        const QString text = MtkCommandSentence(step, state);
        if (step == 32) // repeats the last read, checked below
            continue;
        if (unused.contains(step)) {
            EXPECT_TRUE(text.isEmpty()) << step;
            continue;
        }
        ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n"))) << step;
        // The last line end is cut off before splitting, otherwise an empty entry would follow it
        // and step 40 would count 4 sentences instead of 3.
        const QStringList sentences = text.chopped(2).split(QStringLiteral("\r\n"));
        EXPECT_EQ(sentences.size(), step == 40 ? 3 : 1) << step;
        for (const QString& s : sentences) {
            ASSERT_TRUE(s.startsWith(QLatin1Char('$'))) << step;
            const qsizetype star = s.indexOf(QLatin1Char('*'));
            // "*" and two digits must end the sentence. The assertion also guards the mid() calls
            // below, as a missing "*" would give -1.
            ASSERT_EQ(star, s.size() - 3) << step << " " << s.toStdString();
            EXPECT_EQ(s.mid(star + 1), XorOf(s.mid(1, star - 1))) << step << " " << s.toStdString();
        }
    }
    EXPECT_EQ(MtkCommandSentence(1, state), QStringLiteral("$PMTK182,2,7*3C\r\n"));
    // Parameters are read when the sentence is built, so a value set just before the call shows up
    // in it.
    MtkCommandParameter = 2;
    EXPECT_TRUE(MtkCommandSentence(37, state).startsWith(QStringLiteral("$PMTK301,2*")));
    TheConfig().GpsLoggerConfig.LoggerUnitSettings.OverSpeed = 100;
    TheConfig().GpsLoggerConfig.LoggerUnitSettings.OverTime = 5;
    EXPECT_TRUE(MtkCommandSentence(20, state).startsWith(QStringLiteral("$PTSIK7300B,4,100,5*")));
}

// The size and address go out in hex without padding: 65536 becomes 10000. The expected lengths
// fit two characters per byte, plus 25 for each piece of up to 2048 bytes, plus 21: for 4096
// bytes, 8192 + 2 * 25 + 21 = 8263.
TEST_F(MtkCommandTest, MemoryReadsAndTheirExpectedLength)
{
    struct Case { qint32 dataSize; qint32 address; QByteArray body; qint32 expected; };
    const Case cases[] = {
        {65536, 0, "$PMTK182,7,0,10000*", 131893},
        {4096, 0, "$PMTK182,7,0,1000*", 8263},
        {2048, 0, "$PMTK182,7,0,800*", 4142},
        {1024, 0, "$PMTK182,7,0,400*", 2094},
        {65536, 0x30000, "$PMTK182,7,30000,10000*", -1},  // later reads keep the value
        {1024, 0xABC00, "$PMTK182,7,ABC00,400*", -1},
    };
    for (const Case& c : cases) {
        TheConfig().FlashDataConfig.DataSize = c.dataSize;
        state.CurrentAddress = c.address;
        // A value no read produces, so a row expecting -1 shows that a read at a nonzero address
        // left the field alone.
        state.ExpectedLength = -1;
        const QByteArray sent = Send(8);
        EXPECT_TRUE(sent.startsWith(c.body)) << sent.constData();
        EXPECT_EQ(state.ExpectedLength, c.expected) << c.dataSize;
        EXPECT_EQ(state.Step, 8);
    }
}

TEST_F(MtkCommandTest, RetriesLeftIsResetOnANewStepOrWhenSpent)
{
    struct Case { int step; qint32 leftBefore; qint32 leftAfter; };
    // The rows form one sequence, as each send leaves its step in the state for the next row to be
    // compared with. After the row for step 8, a repeat would count as the same step, yet both
    // rows for 32 must still go back to RetryCount, 3.
    const Case cases[] = {
        {3, 0, 3},   // a new step
        {3, 2, 2},   // the same step again: the caller's count stands
        {3, 1, 1},
        {3, 0, 3},   // spent: reset
        {3, -1, 3},
        {2, 2, 3},   // another step
        {8, 1, 3},
        {32, 1, 3},  // a repeated read always starts afresh
        {32, 2, 3},
    };
    for (const Case& c : cases) {
        state.RetriesLeft = c.leftBefore;
        Send(c.step);
        EXPECT_EQ(state.RetriesLeft, c.leftAfter) << c.step << " " << c.leftBefore;
        // Each send also replaces the receive buffer with a single zero byte, whether or not the
        // retries were reset.
        EXPECT_EQ(state.SectorBytes, QByteArray(1, '\0'));
    }
}

TEST_F(MtkCommandTest, RepeatedReadResendsTheLastReadAsAStepEight)
{
    state.CurrentAddress = 0x10000;
    const QByteArray first = Send(8);
    state.CurrentAddress = 0x20000; // moved on meanwhile: the repeat still names the old address
    // Another command in between shows that the repeat uses the last read, not simply the last
    // sentence sent.
    Send(3);
    const QByteArray again = Send(32);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(first.startsWith("$PMTK182,7,10000,10000*"));
    EXPECT_EQ(state.Step, 8);
}

TEST_F(MtkCommandTest, LabelsOnlyFromDebugLevelOne)
{
    // Five steps but four labels: one of them is sent without a label. Level 10 must give the same
    // list as level 1.
    const int steps[] = {1, 10, 27, 40, 52};
    for (const int level : {0, 1, 10}) {
        TheConfig().FlashDataConfig.DebugLebel = level;
        labels.clear();
        for (const int step : steps)
            Send(step);
        const QStringList expected = level == 0 ? QStringList()
                                                : QStringList {QStringLiteral("1:ログステータス取得"),
                                                               QStringLiteral("1:NMEAログデータ出力停止"),
                                                               QStringLiteral("1:ログステータス(時間)設定"),
                                                               QStringLiteral("1:一括データフォーマット前設定(by Speed)")};
        EXPECT_EQ(labels, expected) << level;
    }
    // A missing notifier is created for the caller.
    std::shared_ptr<clsMsgString> none;
    EXPECT_TRUE(SendMtkCommand(com, 1, state, none));
    EXPECT_NE(none, nullptr);
}

TEST_F(MtkCommandTest, PausesAfterSendsAndFlushBeforeStoppingTheOutput)
{
    struct Case { int step; QList<int> pauses; };
    for (const Case& c : {Case {1, {10}}, Case {10, {10, 300}}, Case {8, {10}}}) {
        // Position sentences still streaming in from the unit are dropped before step 10.
        ASSERT_TRUE(pty.Write("$GPRMC,junk*00\r\n"));
        // SetUp and the earlier rows may have added pauses; only those of this send are compared.
        pauses.clear();
        Send(c.step);
        EXPECT_EQ(pauses, c.pauses) << c.step;
        QByteArray left;
        // This also drains the junk line after steps 1 and 8, so it cannot be taken for leftovers
        // in the next row.
        com.ReceiveData(left);
        EXPECT_EQ(left.isEmpty(), c.step == 10) << c.step;
    }
}

TEST_F(MtkCommandTest, AClosedPortSendsNothingAndLeavesTheStateAlone)
{
    // The values below all differ from what a successful step 8 would leave: Step 8, RetriesLeft
    // 3, one zero byte in SectorBytes and 131893 in ExpectedLength. Address 0 matters, because a
    // read elsewhere would not touch ExpectedLength and its check would prove nothing.
    com.CloseSerial();
    state.Step = 5;
    state.RetriesLeft = 1;
    state.SectorBytes = "abc";
    state.CurrentAddress = 0;
    state.ExpectedLength = 7;
    EXPECT_FALSE(SendMtkCommand(com, 8, state, notifier));
    EXPECT_EQ(state.Step, 5);
    EXPECT_EQ(state.RetriesLeft, 1);
    EXPECT_EQ(state.SectorBytes, QByteArray("abc"));
    EXPECT_EQ(state.ExpectedLength, 7);
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_TRUE(pty.Read(0).isEmpty());
}

} // namespace
