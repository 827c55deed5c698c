#pragma once
// What the configuration page's device tests share: a scratch settings file, a folder of
// serial devices, shortened pauses and reply time-outs, recorded dialogs, the page's link.
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "devices/LoggerPause.h"
#include "devices/LoggerToolConversation.h"
#include "platform/GpsCom.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tooltest {

const QString kStop = QStringLiteral("PMTK314,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
const QString kResume = QStringLiteral("PMTK314,-1");
const QString kNotConnected = QStringLiteral("GPSが接続されていないか、GPSの電源が入っていません");

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = TheConfig();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(settings_.isValid());
        qputenv("ZZ_SETTINGS_DIR", settings_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        home_ = qgetenv("HOME");
        qputenv("HOME", dir.path().toUtf8());
        GlobalConfig& c = TheConfig();
        c.FlashDataConfig.RetryCount = 3;
        c.FlashDataConfig.DataSize = 65536;
        c.FlashDataConfig.DebugLebel = 0;
        c.GpsLoggerConfig.LoggerComPort = 1;
        c.GpsLoggerConfig.LoggerKind = 0;
        c.GpsToolMode = false;
        c.CardDataBackup.Enable = false;
        c.CardDataBackup.Dir.clear();
        devices = dir.filePath(QStringLiteral("dev"));
        QDir().mkpath(devices);
        SetSerialDeviceFolder(devices);
    }
    void TearDown() override
    {
        SetSerialDeviceFolder(QStringLiteral("/dev"));
        qputenv("HOME", home_);
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig() = saved_;
    }
    QStringList Messages() { return dialogs->messages(); }

    QTemporaryDir dir;
    QString devices;
    // A few real milliseconds for every pause, so that the unit's answers come in their order.
    ScopedLoggerPause pause_ {[](int ms) { QThread::msleep(qMin(ms, 5)); }};
    ScopedToolReplyTimeouts timeouts_ {{1500, 4000}};
    ScopedDialogService dialogs;
    clsGpsCom com;
    LoggerToolConversation conv {com};

private:
    GlobalConfig saved_;
    QTemporaryDir settings_;
    QByteArray home_;
};

} // namespace tooltest
