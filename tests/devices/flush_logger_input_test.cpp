// Emptying the logger's input before a command: what stood is dropped, what comes after is not.
#include "devices/MtkCommand.h"
#include "fixtures/PseudoTerminal.h"
#include "platform/GpsCom.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FlushLoggerInput, DropsWhatStandsAndKeepsWhatComesAfter)
{
    QTemporaryDir dir;
    PseudoTerminal pty;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(pty.LinkAs(dir.path(), QStringLiteral("ttyUSB0")));
    SetSerialDeviceFolder(dir.path());
    clsGpsCom com;
    EXPECT_EQ(FlushLoggerInput(com), 0);   // a closed port: nothing to do
    ASSERT_TRUE(com.OpenSerial(1));

    // Position sentences the unit was sending before it was told to stop.
    QByteArray noise;
    while (noise.size() < 2000)
        noise += "$GPRMC,000000.000,A,3536.0000,N,13936.0000,E,0.0,0.0,040324,,,A*6B\r\n";
    ASSERT_TRUE(pty.Write(noise));
    for (int i = 0; i < 10000000 && com.InBufferCount() < noise.size(); ++i) {
    }
    ASSERT_EQ(com.InBufferCount(), noise.size());
    EXPECT_EQ(FlushLoggerInput(com), 0);
    EXPECT_EQ(com.InBufferCount(), 0);

    const QByteArray ack("$PMTK001,314,3*36\r\n");
    ASSERT_TRUE(pty.Write(ack));
    for (int i = 0; i < 10000000 && com.InBufferCount() < ack.size(); ++i) {
    }
    QByteArray got;
    EXPECT_EQ(com.ReceiveData(got), ack.size());
    EXPECT_EQ(got, ack);
    com.CloseSerial();
    SetSerialDeviceFolder(QStringLiteral("/dev"));
}
