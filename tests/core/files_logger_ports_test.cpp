// Logger detection over sysfs trees laid out here the way the kernel lays them out.
#include "core/GlobalConfig.h"
#include "core/LoggerPorts.h"
#include "core/SettingsStore.h"
#include "platform/UsbPorts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LoggerPortsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    GpsLoggerConfig config;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("ZZ_SETTINGS_DIR", dir.filePath("settings").toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        config.LoggerVidList = {QStringLiteral("0E8D"), QStringLiteral("10C4")};
        config.LoggerPidList = {QStringLiteral("3329"), QStringLiteral("EA60")};
        config.LoggerComPort = 9;
        config.LoggerKind = 0;
    }
    void TearDown() override
    {
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }
    QString root() const { return dir.filePath("sys"); }

    void Write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text + "\n");
    }
    // One USB device; tty is "ttyUSB<n>" (usb-serial), "tty/ttyACM<n>" (modem class) or empty.
    void Device(const QString& name, const QByteArray& vid, const QByteArray& pid, const QString& tty)
    {
        const QString d = root() + "/bus/usb/devices/" + name;
        Write(d + "/idVendor", vid);
        Write(d + "/idProduct", pid);
        Write(d + "/product", "device");
        QDir().mkpath(d + "/" + name + ":1.0/ep_81");
        if (!tty.isEmpty())
            QDir().mkpath(d + "/" + name + ":1.0/" + tty + (tty.startsWith("ttyUSB") ? "/tty/" + tty : QString()));
    }
    QString SavedKind() const
    {
        return GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("LoggerSettings"), QStringLiteral("LoggerKind"),
                             QStringLiteral("unset"));
    }
};

} // namespace

TEST_F(LoggerPortsTest, FindsTheLoggerAndItsPort)
{
    Device("usb1", "1d6b", "0002", {});            // root hub
    Device("1-1", "046d", "c52b", {});             // a mouse
    Device("1-2", "10c4", "ea60", "ttyUSB3");      // tank logger, lower-case ids as sysfs writes them
    DetectLoggerComPort(config, root());
    EXPECT_EQ(config.LoggerKind, 1);
    EXPECT_EQ(config.LoggerComPort, 4);
    EXPECT_EQ(LoggerPortPath(), QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(SerialPortPath(config.LoggerComPort), LoggerPortPath());
    EXPECT_EQ(SavedKind(), QStringLiteral("1"));
}

TEST_F(LoggerPortsTest, NoLoggerLeavesTheSavedKindAlone)
{
    Device("1-1", "046d", "c52b", "ttyUSB0");
    config.LoggerKind = 1;
    DetectLoggerComPort(config, root());
    EXPECT_EQ(config.LoggerComPort, 0);
    EXPECT_EQ(config.LoggerKind, 1);
    EXPECT_EQ(SavedKind(), QStringLiteral("unset"));
    EXPECT_TRUE(LoggerPortPath().isEmpty());

    DetectLoggerComPort(config, dir.filePath("no-sysfs-here"));
    EXPECT_EQ(config.LoggerComPort, 0);
}

TEST_F(LoggerPortsTest, DeviceWithoutPortIsPassedOverAndFirstWins)
{
    // A GPS logger with no driver bound (no port), then a tank logger, then a second GPS logger:
    // the walk passes the first, and the tank logger, first in order with a port, wins.
    Device("1-1", "0e8d", "3329", {});
    Device("1-2", "10C4", "EA60", "ttyUSB0");
    Device("1-3", "0E8D", "3329", "tty/ttyACM0");
    DetectLoggerComPort(config, root());
    EXPECT_EQ(config.LoggerKind, 1);
    EXPECT_EQ(config.LoggerComPort, 1);

    // Only the unbound GPS logger: its kind is remembered, but there is no port.
    QDir(root() + "/bus/usb/devices/1-2").removeRecursively();
    QDir(root() + "/bus/usb/devices/1-3").removeRecursively();
    DetectLoggerComPort(config, root());
    EXPECT_EQ(config.LoggerKind, 0);
    EXPECT_EQ(config.LoggerComPort, 0);
    EXPECT_EQ(SavedKind(), QStringLiteral("0"));
}

TEST(UsbPorts, PortNumbersAndPaths)
{
    struct Case { const char* path; int number; };
    const Case cases[] = {{"/dev/ttyUSB0", 1}, {"/dev/ttyUSB12", 13}, {"/dev/ttyACM0", 101},
                          {"/dev/ttyACM3", 104}, {"/dev/ttyS0", 0}, {"", 0}, {"/dev/ttyUSB123", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SerialPortNumber(QString::fromLatin1(c.path)), c.number) << c.path;
        if (c.number) {
            EXPECT_EQ(SerialPortPath(c.number), QString::fromLatin1(c.path));
        }
    }
    EXPECT_TRUE(SerialPortPath(0).isEmpty());
    EXPECT_TRUE(SerialPortPath(201).isEmpty());
}
