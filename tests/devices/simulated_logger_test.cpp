// The simulated GPS logger answers the real command sender as the unit does.
#include "core/GlobalConfig.h"
#include "core/clsMsgString.h"
#include "devices/LoggerPause.h"
#include "devices/MtkCommand.h"
#include "devices/MtkDownloadState.h"
#include "devices/MtkReply.h"
#include "fixtures/SimulatedGpsLogger.h"
#include "platform/GpsCom.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The last line of a reply is the acknowledgement of the step.
bool Acked(int step, const QStringList& reply)
{
    // For an empty reply the index is -1, and value() then gives an empty string, so a silent unit
    // fails the check instead of reading outside the list.
    QString line = reply.value(reply.size() - 1);
    return CheckMtkAck(step, line);
}

// Runs the real sender and the real port class against a simulated unit. Ask sends one step and
// gathers the reply, and the tests pass its lines to the same checks the download uses.
class SimulatedLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = TheConfig().FlashDataConfig;
        TheConfig().FlashDataConfig.RetryCount = 3;
        // A read of 4096 bytes comes back as two data lines of 2048 bytes each, followed by the
        // acknowledgement.
        TheConfig().FlashDataConfig.DataSize = 4096;
        ASSERT_TRUE(dir.isValid());
        // The link has to exist and the folder has to be set before the port is opened.
        ASSERT_TRUE(unit.LinkAs(dir.path()));
        SetSerialDeviceFolder(dir.path());
        ASSERT_TRUE(com.OpenSerial(1));
    }
    void TearDown() override
    {
        com.CloseSerial();
        SetSerialDeviceFolder(QStringLiteral("/dev"));
        TheConfig().FlashDataConfig = saved;
    }
    // Sends a step and returns the reply's lines (position sentences left out), waiting for
    // `count` of them; fewer when the unit falls silent.
    QStringList Ask(int step, int count)
    {
        // EXPECT rather than ASSERT, because googletest allows a fatal assertion only in functions
        // returning void.
        EXPECT_TRUE(SendMtkCommand(com, step, state, notifier)) << step;
        QStringList lines;
        QByteArray data;
        // Counts rounds without data, about a millisecond each, and starts again whenever bytes
        // arrive; 2000 silent rounds end the wait. With a count of 0 the loop is never entered, so
        // the step is only sent.
        for (int idle = 0; lines.size() < count && idle < 2000; ++idle) {
            if (com.ReceiveData(data) == 0) {
                QThread::msleep(1);
                continue;
            }
            idle = 0;
            pending += data;
            // Takes out each complete line and drops its CR LF, as the checks expect. An
            // unfinished tail stays in pending for the next round or the next call.
            for (qsizetype end; (end = pending.indexOf("\r\n")) >= 0;) {
                const QString line = QString::fromLatin1(pending.left(end));
                pending.remove(0, end + 2);
                if (!line.startsWith(QStringLiteral("$GPRMC")))
                    lines << line;
            }
        }
        return lines;
    }

    FlashDataConfig saved;
    QTemporaryDir dir;
    SimulatedGpsLogger unit;
    clsGpsCom com;
    MtkDownloadState state;
    std::shared_ptr<clsMsgString> notifier;
    QByteArray pending;
    ScopedLoggerPause noPause {[](int) {}};
};

TEST_F(SimulatedLoggerTest, AnswersQueriesReadsAndErase)
{
    QByteArray flash(6000, '\0');
    for (int i = 0; i < flash.size(); ++i)
        flash[i] = char(i * 13 + 1);
    unit.SetLog(flash, 6000, 42);

    QStringList r = Ask(10, 1);
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(CheckMtkAck(10, r[0]));
    EXPECT_FALSE(unit.Snapshot().NmeaOutput);

    struct Query { int step; QString value; };
    // The values of steps 3 and 2 are hexadecimal: 2A is the count 42 and 1770 the 6000 bytes set
    // above.
    for (const Query& q : {Query {31, QStringLiteral("0002003F")}, Query {43, QStringLiteral("2")},
                           Query {39, QStringLiteral("10")}, Query {1, QStringLiteral("2")},
                           Query {3, QStringLiteral("2A")}, Query {2, QStringLiteral("00001770")}}) {
        r = Ask(q.step, 2);
        ASSERT_EQ(r.size(), 2) << q.step;
        EXPECT_TRUE(CheckMtkAck(q.step, r[1])) << q.step;
        // Uses the step that Ask has just left in the state, and replaces r[0] by the bare value
        // compared next.
        EXPECT_TRUE(CheckMtkReplyLine(state, r[0], 0)) << q.step;
        EXPECT_EQ(r[0], q.value) << q.step;
    }

    r = Ask(5, 1);
    EXPECT_TRUE(Acked(5, r));
    EXPECT_FALSE(unit.Snapshot().Logging);

    // Two reads of 4096 bytes, two lines each; the memory past the address in use reads 0xFF.
    QByteArray read;
    for (const qint32 address : {0, 4096}) {
        // Set before Ask, as the read command takes its address from here; the same value is then
        // used to check the lines.
        state.CurrentAddress = address;
        r = Ask(8, 3);
        ASSERT_EQ(r.size(), 3);
        EXPECT_TRUE(CheckMtkAck(8, r[2]));
        for (int j = 0; j < 2; ++j) {
            ASSERT_TRUE(CheckMtkReplyLine(state, r[j], j)) << address << " " << j;
            read += QByteArray::fromHex(r[j].toLatin1());
        }
    }
    // The second read covers 4096 to 8191, so its last 2192 bytes lie past the log.
    EXPECT_EQ(read, flash + QByteArray(8192 - 6000, char(0xFF)));

    r = Ask(6, 1);
    EXPECT_TRUE(Acked(6, r));
    r = Ask(4, 1);
    EXPECT_TRUE(Acked(4, r));
    r = Ask(9, 1);
    EXPECT_TRUE(Acked(9, r));
    const SimulatedGpsLogger::State s = unit.Snapshot();
    EXPECT_EQ(s.Erases, 1);
    EXPECT_EQ(s.UsedSize, 0);
    EXPECT_TRUE(s.Logging);
    EXPECT_TRUE(s.NmeaOutput);
    // The journal holds the sentence bodies in order of arrival. Address and length of a read are
    // hexadecimal, so 4096 appears as 1000.
    EXPECT_EQ(unit.Journal(),
              QStringList({"PMTK314,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "PMTK182,2,2", "PMTK182,2,6", "PMTK182,2,3",
                           "PMTK182,2,7", "PMTK182,2,10", "PMTK182,2,8", "PMTK182,5", "PMTK182,7,0,1000",
                           "PMTK182,7,1000,1000", "PMTK182,6,1", "PMTK182,4", "PMTK314,-1"}));
}

// Starts with bit 0x1000 of the format register set and expects it cleared after the seven steps,
// each of which gives a single acknowledgement.
TEST_F(SimulatedLoggerTest, AutomaticSetUpRegisters)
{
    unit.SetFormatRegister(0x0002103F);
    for (const int step : {46, 47, 48, 49, 50, 51, 52}) {
        const QStringList r = Ask(step, 1);
        QString ack = r.value(0);
        EXPECT_TRUE(CheckMtkAck(step, ack)) << step << " " << r.value(0).toStdString();
    }
    const SimulatedGpsLogger::State s = unit.Snapshot();
    EXPECT_EQ(s.FormatRegister, 0x0002003Fu);
    EXPECT_EQ(s.RecordingMethod, 2);
    EXPECT_EQ(s.IntervalTenths, 10);
}

TEST_F(SimulatedLoggerTest, FaultsOnDemand)
{
    unit.SetLog(QByteArray(4096, 'x'), 4096, 1);
    unit.AcknowledgeWith(QStringLiteral("PMTK182,5"), 2);
    unit.CorruptRepliesTo(QStringLiteral("PMTK182,2,7"));
    unit.CorruptNextReadLine(1);

    QStringList r = Ask(5, 1);
    EXPECT_FALSE(CheckMtkAck(5, r[0]));
    // The check has cut the checksum off r[0] in place, so only the body is left to compare.
    EXPECT_EQ(r.value(0), QStringLiteral("$PMTK001,182,5,2"));

    r = Ask(1, 2);
    EXPECT_FALSE(CheckMtkReplyLine(state, r[0], 0));
    // Only the data line is spoiled; the acknowledgement of the same reply still passes.
    EXPECT_TRUE(CheckMtkAck(1, r[1]));

    state.CurrentAddress = 0;
    r = Ask(8, 3);
    ASSERT_EQ(r.size(), 3);
    EXPECT_TRUE(CheckMtkReplyLine(state, r[0], 0));
    EXPECT_FALSE(CheckMtkReplyLine(state, r[1], 1));
    r = Ask(32, 3); // the repeat comes whole
    ASSERT_EQ(r.size(), 3);
    EXPECT_TRUE(CheckMtkReplyLine(state, r[1], 1));

    unit.SilentFrom(QStringLiteral("PMTK182,2,8"));
    Ask(2, 0);
    Ask(9, 0);
    // The unit works sentence by sentence: once the second is journalled, any answer to the
    // first would already stand on the line.
    for (int i = 0; i < 5000 && unit.Journal().size() < 6; ++i)
        QThread::msleep(1);
    // Four commands come before these: the log stop, the status query and the read sent twice.
    EXPECT_EQ(unit.Journal().mid(4), QStringList({"PMTK182,2,8", "PMTK314,-1"}));
    QByteArray data;
    com.ReceiveData(data);
    // Joined before the search, so that a sentence split between the two buffers would be found as
    // well.
    EXPECT_FALSE((pending + data).contains("PMTK182,3,8"));
}

TEST_F(SimulatedLoggerTest, UnpluggingEndsTheConversation)
{
    unit.Unplug();
    QByteArray data;
    // The first sends after unplugging may still succeed, so sending is repeated up to 100 times
    // until one fails; the one after the loop must fail too.
    for (int i = 0; i < 100 && com.SendData(QStringLiteral("$PMTK182,2,7*3C\r\n")); ++i)
        QThread::msleep(1);
    EXPECT_FALSE(com.SendData(QStringLiteral("$PMTK182,2,7*3C\r\n")));
}

} // namespace
