// The logger's serial link, over a pseudo-terminal standing in for the USB serial port.
#include "platform/GpsCom.h"
#include "fixtures/PseudoTerminal.h"

#include <QTemporaryDir>
#include <thread>
#include <gtest/gtest.h>

namespace {

class GpsComTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.IsOpen());
        ASSERT_TRUE(pty.LinkAs(dir.path(), QStringLiteral("ttyUSB0")));
        SetSerialDeviceFolder(dir.path());
    }
    void TearDown() override { SetSerialDeviceFolder(QStringLiteral("/dev")); }

    QTemporaryDir dir;
    PseudoTerminal pty;
};

TEST(LoggerBytes, ReceivedBytesBecomeOneCharacterEachAndRoundTrip)
{
    for (int b = 0; b < 256; ++b) {
        const QString text = LoggerTextOf(QByteArray(1, char(b)));
        ASSERT_EQ(text.size(), 1) << b;
        const bool singleByte = b < 0x80 || (b >= 0xA1 && b <= 0xDF);
        // Lead bytes of double-byte characters and unused codes stand for nothing sendable.
        EXPECT_EQ(LoggerByteOf(text.at(0)), singleByte ? b : -1) << b;
    }
    EXPECT_EQ(LoggerTextOf("$PMTK\xB1\r\n"), QStringLiteral("$PMTKｱ\r\n"));
}

TEST_F(GpsComTest, MissingPortsDoNotOpen)
{
    clsGpsCom com;
    for (const int n : {0, 2, 101, 999}) { // ttyUSB1, ttyACM0: nothing there; 0 and 999 name no device
        EXPECT_FALSE(com.OpenSerial(n)) << n;
        EXPECT_EQ(com.Status(), 0) << n;
        EXPECT_FALSE(com.SendData(QStringLiteral("$PMTK605*31\r\n")));
        EXPECT_EQ(com.InBufferCount(), 0);
    }
}

TEST_F(GpsComTest, LineSpeedFollowsTheLoggerKind)
{
    struct Case { qint16 kind; bool dll; int baud; };
    for (const Case& c : {Case {0, false, 115200}, Case {0, true, 115200}, Case {1, true, 230400}, Case {1, false, 230400}}) {
        clsGpsCom com;
        com.clLoggerKind = c.kind;
        com.clCOMDLL_sw = c.dll;
        ASSERT_TRUE(com.OpenSerial(1));
        EXPECT_EQ(com.Status(), 1);
        EXPECT_EQ(pty.SlaveBaudRate(), c.baud) << c.kind << c.dll;
        com.CloseSerial();
    }
}

TEST_F(GpsComTest, SendsWholeSentencesOfOneByteCharactersOnly)
{
    clsGpsCom com;
    ASSERT_TRUE(com.OpenSerial(1));
    struct Case { QString text; QByteArray sent; };
    const QString full(256, QLatin1Char('A'));
    const Case cases[] = {
        {full, QByteArray(256, 'A')},
        {full + QLatin1Char('A'), {}},
        {QStringLiteral("$PMTK605*31\r\n"), "$PMTK605*31\r\n"},
        {QStringLiteral("ｱ"), "\xB1"},       // half-width katakana has a one-byte code
        {QStringLiteral("$漢*00"), {}},      // a double-byte character stops the send
        {QStringLiteral("é"), {}},           // no code at all in the code page
        {QString(), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(com.SendData(c.text), !c.sent.isEmpty() || c.text.isEmpty()) << c.text.toStdString();
        // A marker behind each case shows that a refused text left nothing on the line.
        ASSERT_TRUE(com.SendData(QStringLiteral("|")));
        EXPECT_EQ(pty.ReadExactly(int(c.sent.size()) + 1), c.sent + '|') << c.text.toStdString();
    }
}

TEST_F(GpsComTest, ReceivesWithoutTheEventLoopInPiecesOfAtMost64KiB)
{
    clsGpsCom com;
    ASSERT_TRUE(com.OpenSerial(1));
    QByteArray data;
    EXPECT_EQ(com.ReceiveData(data), 0);

    QByteArray sent(70000, '\0');
    for (int i = 0; i < sent.size(); ++i)
        sent[i] = char(i * 7);
    // More than the pty holds: the unit writes on while the program polls.
    std::thread unit([&] { pty.Write(sent); });
    // Polling alone, without the event loop, gathers everything the unit sent.
    for (int i = 0; i < 10000000 && com.InBufferCount() < sent.size(); ++i) {
    }
    unit.join();
    ASSERT_EQ(com.InBufferCount(), sent.size());
    EXPECT_EQ(com.ReceiveData(data), clsGpsCom::kReceiveBufferSize);
    QByteArray got = data;
    EXPECT_EQ(com.ReceiveData(data), sent.size() - clsGpsCom::kReceiveBufferSize);
    got += data;
    EXPECT_EQ(got, sent);
    EXPECT_EQ(com.ReceiveData(data), 0);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(com.InBufferCount(), 0);
}

TEST_F(GpsComTest, ClosingIsSafeAtAnyTimeAndTheEndOfTheObjectClosesThePort)
{
    {
        clsGpsCom com;
        com.CloseSerial();
        EXPECT_EQ(com.Status(), 0);
        ASSERT_TRUE(com.OpenSerial(1));
        com.CloseSerial();
        com.CloseSerial();
        EXPECT_EQ(com.Status(), 0);
        QByteArray data;
        EXPECT_EQ(com.ReceiveData(data), 0);
        EXPECT_FALSE(com.SendData(QStringLiteral("x")));
        ASSERT_TRUE(com.OpenSerial(1)); // left open for the destructor
    }
    // The port is free again: an exclusive open succeeds.
    clsGpsCom again;
    EXPECT_TRUE(again.OpenSerial(1));
}

TEST_F(GpsComTest, AnUnpluggedUnitEndsSendingAndReceiving)
{
    clsGpsCom com;
    ASSERT_TRUE(com.OpenSerial(1));
    ASSERT_TRUE(pty.Write("$PMTK001,182,5,3*22\r\n"));
    pty.CloseMaster();
    QByteArray data;
    for (int i = 0; i < 1000 && com.InBufferCount() > 0; ++i)
        com.ReceiveData(data);
    EXPECT_EQ(com.InBufferCount(), 0);
    EXPECT_FALSE(com.SendData(QStringLiteral("$PMTK182,4*21\r\n")));
}

} // namespace
