// Finding the logger's port for the logger import window, over sysfs trees and device folders
// laid out here the way the kernel lays them out.
#include "devices/LoggerPorts.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "fixtures/PseudoTerminal.h"
#include "platform/GpsCom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LoggerPortTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    GpsLoggerConfig config;
    PseudoTerminal pty;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("ZZ_SETTINGS_DIR", dir.filePath("settings").toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        config.LoggerVidList = {QStringLiteral("0E8D"), QStringLiteral("10C4")};
        config.LoggerPidList = {QStringLiteral("3329"), QStringLiteral("EA60")};
        config.LoggerComPort = 9;
        config.LoggerKind = 0;
        QDir().mkpath(devices());
    }
    void TearDown() override
    {
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }
    QString root() const { return dir.filePath("sys"); }
    QString devices() const { return dir.filePath("dev"); }

    void Write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text + "\n");
    }
    // One USB device; tty "ttyUSB<n>" (a usb-serial bridge) or empty (no driver bound).
    void Device(const QString& name, const QByteArray& vid, const QByteArray& pid, const QString& tty)
    {
        const QString d = root() + "/bus/usb/devices/" + name;
        Write(d + "/idVendor", vid);
        Write(d + "/idProduct", pid);
        QDir().mkpath(d + "/" + name + ":1.0/ep_81");
        if (!tty.isEmpty())
            QDir().mkpath(d + "/" + name + ":1.0/" + tty + "/tty/" + tty);
    }
    LoggerPortResult Detect() { return DetectLoggerPort(config, root(), devices()); }
};

TEST_F(LoggerPortTest, FindsEitherLoggerOnItsPort)
{
    const struct {
        QByteArray vid, pid;
        int kind;
    } cases[] = {{"0e8d", "3329", 0}, {"10c4", "ea60", 1}};
    for (const auto& c : cases) {
        QDir(root()).removeRecursively();
        Device("1-1", "046d", "c52b", QString());   // a mouse
        Device("1-2", c.vid, c.pid, "ttyUSB0");
        ASSERT_TRUE(pty.LinkAs(devices(), "ttyUSB0"));
        config.LoggerKind = qint16(1 - c.kind);
        const LoggerPortResult r = Detect();
        EXPECT_EQ(r.Kind, c.kind);
        EXPECT_EQ(r.PortNumber, 1);
        EXPECT_EQ(r.PortPath, QDir(devices()).filePath("ttyUSB0"));
        EXPECT_EQ(config.LoggerComPort, 1);
        EXPECT_EQ(config.LoggerKind, c.kind);
    }
    // The port found is the one the serial link opens.
    SetSerialDeviceFolder(devices());
    clsGpsCom com;
    com.clLoggerKind = config.LoggerKind;
    EXPECT_TRUE(com.OpenSerial(config.LoggerComPort));
    com.CloseSerial();
    SetSerialDeviceFolder(QStringLiteral("/dev"));
    // Nothing goes to the settings file.
    EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("LoggerSettings"), QStringLiteral("LoggerKind"),
                            QStringLiteral("unset")),
              QStringLiteral("unset"));
}

TEST_F(LoggerPortTest, IdentifiersMatchWithoutRegardToCase)
{
    Device("2-1", "10C4", "EA60", "ttyUSB3");
    ASSERT_TRUE(pty.LinkAs(devices(), "ttyUSB3"));
    config.LoggerVidList = {QStringLiteral("0e8d"), QStringLiteral("10c4")};
    config.LoggerPidList = {QStringLiteral("3329"), QStringLiteral("ea60")};
    EXPECT_EQ(Detect().PortNumber, 4);
    EXPECT_EQ(config.LoggerKind, 1);
    // An edited pair is looked for at the next detection.
    config.LoggerPidList[1] = QStringLiteral("EA61");
    config.LoggerKind = 0;
    EXPECT_EQ(Detect().Kind, -1);
    EXPECT_EQ(config.LoggerComPort, 0);
    EXPECT_EQ(config.LoggerKind, 0);
}

TEST_F(LoggerPortTest, NotFound)
{
    Device("1-1", "046d", "c52b", "ttyUSB0");
    ASSERT_TRUE(pty.LinkAs(devices(), "ttyUSB0"));
    config.LoggerKind = 1;
    const LoggerPortResult r = Detect();
    EXPECT_EQ(r.Kind, -1);
    EXPECT_EQ(r.PortNumber, 0);
    EXPECT_TRUE(r.PortPath.isEmpty());
    EXPECT_EQ(config.LoggerComPort, 0);
    EXPECT_EQ(config.LoggerKind, 1);
    // No sysfs at all.
    EXPECT_EQ(DetectLoggerPort(config, dir.filePath("nothing"), devices()).PortNumber, 0);
}

TEST_F(LoggerPortTest, DeviceWithoutItsPortIsPassedOverButSetsTheKind)
{
    // No driver bound: no tty in sysfs.
    Device("1-1", "10c4", "ea60", QString());
    EXPECT_EQ(Detect().PortNumber, 0);
    EXPECT_EQ(config.LoggerComPort, 0);
    EXPECT_EQ(config.LoggerKind, 1);

    // A port in sysfs that is missing from the device folder is no port either; a later
    // logger with its port wins and gives its kind.
    Device("1-1", "10c4", "ea60", "ttyUSB0");
    Device("1-2", "0e8d", "3329", "ttyUSB1");
    ASSERT_TRUE(pty.LinkAs(devices(), "ttyUSB1"));
    const LoggerPortResult r = Detect();
    EXPECT_EQ(r.PortNumber, 2);
    EXPECT_EQ(config.LoggerKind, 0);
}

} // namespace
