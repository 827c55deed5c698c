// Serial port numbers of the USB loggers' device paths.
#include "platform/UsbPorts.h"

#include <gtest/gtest.h>

TEST(UsbPorts, PortNumbersAndPaths)
{
    struct Case { const char* path; int number; };
    // USB numbers start at 1 and ACM numbers at 101, so ttyUSB12 gives 13 and ttyACM3 gives 104.
    // Zero means not recognised, which includes three-digit devices.
    const Case cases[] = {{"/dev/ttyUSB0", 1}, {"/dev/ttyUSB12", 13}, {"/dev/ttyACM0", 101},
                          {"/dev/ttyACM3", 104}, {"/dev/ttyS0", 0}, {"", 0}, {"/dev/ttyUSB123", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SerialPortNumber(QString::fromLatin1(c.path)), c.number) << c.path;
        // Zero stands for many paths, so only recognised ports can be turned back.
        if (c.number) {
            EXPECT_EQ(SerialPortPath(c.number), QString::fromLatin1(c.path));
        }
    }
    EXPECT_TRUE(SerialPortPath(0).isEmpty());
    EXPECT_TRUE(SerialPortPath(201).isEmpty());
}
