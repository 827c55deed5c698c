// The tank logger's sentences and its reply handling, over a pseudo-terminal.
#include "devices/TankCommand.h"

#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "devices/LoggerPause.h"
#include "devices/LoggerSentence.h"
#include "devices/TrackWriter.h"
#include "fixtures/PseudoTerminal.h"
#include "fixtures/TankDumpGenerator.h"
#include "platform/GpsCom.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the sentences built for the tank logger and the judging of its replies, first as plain
// functions and then through a port opened on a pseudo-terminal. In the port tests
// SendTankLoggerCommand puts the run at a step, 3 for the read, 5 for the erase and 4 for the end.
// The test then fills state.ReceivedBytes by hand before it calls ReceiveTankLoggerResponse, so no
// reply depends on serial timing. The fixture changes the shared global configuration and device
// folder, and puts back what it changed.
TEST(TankCommandTest, SettingsFieldsAreZeroPaddedAndCutToTheirWidth)
{
    LoggerUnitSettings s;
    s.OverSpeed = 80;
    s.OverTime = 3;
    s.IdlingSpeed = 5;
    s.IdlingTime = 300;
    s.AccTime = 2;
    s.AccSpeed = 15;
    s.DecTime = 2;
    s.DecSpeed = 15;
    s.DeadZone = 15;
    s.Buzzer = 1;
    s.TankMode = 0;
    EXPECT_EQ(TankSettingsFields(s), QStringLiteral("080,03,05,300,02,15,02,15,15,1,0,A"));

    s.OverTime = 100;    // two digits
    s.IdlingTime = 1000; // three digits
    // A value too long for its field keeps its last digits, so 100 in two places gives 00 and 1000
    // in three gives 000. The fields after it stay in place.
    EXPECT_EQ(TankSettingsFields(s), QStringLiteral("080,00,05,000,02,15,02,15,15,1,0,A"));

    const QString set = TankSetCommand(s);
    ASSERT_TRUE(set.endsWith(QStringLiteral("\r\n")));
    const QString line = set.chopped(2);
    EXPECT_TRUE(CheckCheckSum(line)) << line.toStdString();
    const QStringList f = line.left(line.indexOf(QLatin1Char('*'))).split(QLatin1Char(','));
    // Fifteen fields are $SET, one of 16 characters, one of 10, and the twelve that
    // TankSettingsFields gives: eleven values and the closing A.
    ASSERT_EQ(f.size(), 15);
    EXPECT_EQ(f[0], QStringLiteral("$SET"));
    EXPECT_EQ(f[1].size(), 16);
    EXPECT_EQ(f[2].size(), 10);
    EXPECT_EQ(f.mid(3).join(QLatin1Char(',')), TankSettingsFields(s));
    EXPECT_EQ(TankSetCommand(s), set); // one fixed identifier and number
}

TEST(TankCommandTest, SentencesByStep)
{
    const LoggerUnitSettings s;
    EXPECT_EQ(TankCommandSentence(1, s), QStringLiteral("$READSET,A*3D\r\n"));
    // The two digits after the star are the XOR of the characters between $ and *, in upper-case
    // hex: READDATALOG,A gives 2B.
    EXPECT_EQ(TankCommandSentence(3, s), QStringLiteral("$READDATALOG,A*2B\r\n"));
    EXPECT_EQ(TankCommandSentence(5, s), QStringLiteral("$CLEAR,DATALOG,A*4C\r\n"));
    EXPECT_EQ(TankCommandSentence(4, s), QString());
    EXPECT_EQ(TankCommandSentence(6, s), QString());
}

TEST(TankCommandTest, EraseReplies)
{
    // The XOR of CLEAR,OK,A is 1C, yet the unit sends 14, so both must pass. The whole buffer has
    // to be one reply: a missing CR LF is allowed, but a second copy, lower-case digits or an
    // empty buffer are not.
    const struct {
        QByteArray reply;
        bool accepted;
    } cases[] = {
        {"$CLEAR,OK,A*14\r\n", true},   // what the unit sends
        {"$CLEAR,OK,A*1C\r\n", true},   // the body's own checksum
        {"$CLEAR,OK,A*14", true},
        {"$CLEAR,OK,A*15\r\n", false},
        {"$CLEAR,OK,A*1c\r\n", false},
        {"$CLEAR,NG,A*14\r\n", false},
        {"$CLEAR,OK,A*14\r\n$CLEAR,OK,A*14\r\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTankEraseReply(c.reply), c.accepted) << c.reply.toStdString();
}

TEST(TankCommandTest, DumpIsCompleteOnlyWithItsEndLine)
{
    // The second argument false leaves the end line out, so each check adds its own ending.
    const QByteArray records = tankgen::WriteTankDump({tankgen::TankRecord {0, 1, 2, 3, 4, 0}}, false).Bytes;
    EXPECT_FALSE(TankDumpComplete(records));
    EXPECT_TRUE(TankDumpComplete(records + "$END"));
    EXPECT_TRUE(TankDumpComplete(records + "$END\r\n"));
    EXPECT_TRUE(TankDumpComplete("$END\r\n"));
    EXPECT_FALSE(TankDumpComplete(records + "$EN"));
    // "$END" inside a record's bytes is data, not the end.
    tankgen::TankRecord r;
    r.Longitude = qint32(0x24454E44); // "$END"
    EXPECT_FALSE(TankDumpComplete(tankgen::WriteTankDump({r}, false).Bytes));
}

class TankPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = TheConfig();
        TheConfig().FlashDataConfig.RetryCount = 3;
        TheConfig().FlashDataConfig.DebugLebel = 1;
        TheConfig().LoggerDllSwitches.DumpLoggerBin = false;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.LinkAs(dir.path(), QStringLiteral("ttyUSB0")));
        // The folder must be set before OpenSerial, which finds port 1 as ttyUSB0 in it.
        SetSerialDeviceFolder(dir.path());
        com.clLoggerKind = 1;
        com.clCOMDLL_sw = true; // the tank logger never uses it
        ASSERT_TRUE(com.OpenSerial(1));
    }
    void TearDown() override
    {
        com.CloseSerial();
        SetSerialDeviceFolder(QStringLiteral("/dev"));
        // Only the two groups that SetUp changes are put back.
        TheConfig().FlashDataConfig = saved.FlashDataConfig;
        TheConfig().LoggerDllSwitches = saved.LoggerDllSwitches;
    }
    GlobalConfig saved;
    // Members are destroyed in reverse order, so the folder outlives the terminal linked into it
    // and the port opened on it.
    QTemporaryDir dir;
    PseudoTerminal pty;
    clsGpsCom com;
    TankDownloadState state;
    std::shared_ptr<clsMsgString> notifier = std::make_shared<clsMsgString>();
    QStringList labels;
    // Pauses become empty calls while the fixture lives, so the tests do not wait them out.
    ScopedLoggerPause noPause {[](int) {}};
};

TEST_F(TankPortTest, SendsAtTheTankLineSpeedAndLabelsOnlyTheFirstRead)
{
    QObject::connect(notifier.get(), &clsMsgString::InputValue, [this](const QString& t) { labels << t; });
    EXPECT_EQ(pty.SlaveBaudRate(), 230400);
    ASSERT_TRUE(SendTankLoggerCommand(com, 3, state, notifier, false));
    EXPECT_EQ(pty.ReadExactly(19, 2000), QByteArray("$READDATALOG,A*2B\r\n"));
    EXPECT_EQ(state.Step, 3);
    EXPECT_EQ(state.RetriesLeft, 3);
    // The last argument true marks a repeated read, which is sent in full but gives no label. Only
    // the send with false adds one.
    ASSERT_TRUE(SendTankLoggerCommand(com, 3, state, notifier, true));
    EXPECT_EQ(pty.ReadExactly(19, 2000), QByteArray("$READDATALOG,A*2B\r\n"));
    EXPECT_EQ(labels, QStringList({"走行データ取得"}));

    // Step 4 sends nothing; on a closed port nothing is sent at all.
    EXPECT_TRUE(SendTankLoggerCommand(com, 4, state, notifier));
    EXPECT_EQ(state.Step, 4);
    EXPECT_EQ(pty.Read(50), QByteArray());
    com.CloseSerial();
    EXPECT_FALSE(SendTankLoggerCommand(com, 4, state, notifier));
    EXPECT_FALSE(SendTankLoggerCommand(com, 5, state, notifier));
    // A send that fails leaves the step as it was: 5 was asked for, but the state still holds 4.
    EXPECT_EQ(state.Step, 4);

    // An empty notifier is replaced.
    ASSERT_TRUE(com.OpenSerial(1));
    std::shared_ptr<clsMsgString> none;
    EXPECT_TRUE(SendTankLoggerCommand(com, 5, state, none));
    EXPECT_TRUE(none);
}

TEST_F(TankPortTest, EraseReplyMovesToTheEndOnlyWhenAccepted)
{
    QObject::connect(notifier.get(), &clsMsgString::InputValue, [this](const QString& t) { labels << t; });
    QString error;
    ASSERT_TRUE(SendTankLoggerCommand(com, 5, state, notifier));
    state.ReceivedBytes = "$CLEAR,OK,A*15\r\n";
    // A wrong reply is no failure of the run. The call returns true, and the step stays at 5 to
    // wait for a better one.
    EXPECT_TRUE(ReceiveTankLoggerResponse(com, state, nullptr, notifier, nullptr, error));
    EXPECT_EQ(state.Step, 5);
    EXPECT_FALSE(state.EraseDone);
    EXPECT_TRUE(labels.isEmpty());

    state.ReceivedBytes = "$CLEAR,OK,A*14\r\n";
    EXPECT_TRUE(ReceiveTankLoggerResponse(com, state, nullptr, notifier, nullptr, error));
    EXPECT_EQ(state.Step, 4);
    EXPECT_TRUE(state.EraseDone);
    EXPECT_EQ(labels, QStringList({"クリア完了"}));

    // The next step cannot be sent: the run fails with the port message.
    state.Step = 5;
    state.ReceivedBytes = "$CLEAR,OK,A*1C\r\n";
    // The reply itself is good here. The failure comes from moving on to step 4, which needs an
    // open port even though it sends nothing.
    com.CloseSerial();
    EXPECT_FALSE(ReceiveTankLoggerResponse(com, state, nullptr, notifier, nullptr, error));
    EXPECT_EQ(error, QStringLiteral("GPSが接続されていないか、GPSの電源が入っていません"));
}

TEST_F(TankPortTest, DataLogWithoutRecordsReportsAnEmptyLogger)
{
    QObject::connect(notifier.get(), &clsMsgString::InputValue, [this](const QString& t) { labels << t; });
    clsAlarmLong progress;
    TrackWriter track;
    ASSERT_TRUE(track.Open(dir.path(), false));
    QString error;
    ASSERT_TRUE(SendTankLoggerCommand(com, 3, state, notifier, true));
    // None of these lines is a record, so the read still counts as finished: the step goes to 4
    // and the progress to 100, with a message in place of a track.
    state.ReceivedBytes = "$READDATALOG,OK\r\nshort line\r\n$END\r\n";
    EXPECT_TRUE(ReceiveTankLoggerResponse(com, state, &track, notifier, &progress, error));
    EXPECT_EQ(state.RecordCounter, 0);
    EXPECT_EQ(state.Step, 4);
    EXPECT_EQ(progress.CurrentValue(), 100);
    EXPECT_EQ(labels, QStringList({"GPSロガーにデータは記録されていません"}));
}

} // namespace
