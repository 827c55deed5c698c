#pragma once
// The logger window on a test database with the real import server (the card window's
// fixture), plus a sysfs tree and a device folder of its own where a simulated unit's port is
// "ttyUSB0".
#include "flash_data_fixture.h"

#include "devices/LoggerPause.h"
#include "devices/MtkLogDecoder.h"
#include "fixtures/LoggerGenerator.h"
#include "fixtures/SimulatedGpsLogger.h"
#include "import/FrmFNaviData.h"
#include "platform/GpsCom.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

class FNaviFixture : public FlashDataFixture {
protected:
    void SetUp() override
    {
        FlashDataFixture::SetUp();
        GlobalConfig& c = TheConfig();
        c.GpsLoggerConfig.LoggerVidList = {QStringLiteral("0E8D"), QStringLiteral("10C4")};
        c.GpsLoggerConfig.LoggerPidList = {QStringLiteral("3329"), QStringLiteral("EA60")};
        c.FlashDataConfig.HardType = 1;
        c.FlashDataConfig.GPSClear = true;
        c.FlashDataConfig.RetryCount = 3;
        c.FlashDataConfig.DataSize = 65536;
        c.FlashDataConfig.DataSep = 28800;
        c.LoggerAutoSetting = false;
        sys_ = scratch_.filePath(QStringLiteral("sys"));
        dev_ = scratch_.filePath(QStringLiteral("dev"));
        QDir().mkpath(sys_);
        QDir().mkpath(dev_);
        SetSerialDeviceFolder(dev_);
    }
    void TearDown() override
    {
        navi_.reset();
        SetSerialDeviceFolder(QStringLiteral("/dev"));
        FlashDataFixture::TearDown();
    }

    // One USB device in the sysfs tree; tty "ttyUSB<n>" or empty (no driver bound).
    void UsbDevice(const QString& name, const QByteArray& vid, const QByteArray& pid, const QString& tty)
    {
        const QString d = sys_ + QStringLiteral("/bus/usb/devices/") + name;
        for (const auto& [file, text] : {std::pair{QStringLiteral("/idVendor"), vid}, std::pair{QStringLiteral("/idProduct"), pid}}) {
            QDir().mkpath(d);
            QFile f(d + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text + "\n");
        }
        if (!tty.isEmpty())
            QDir().mkpath(d + QLatin1Char('/') + name + QStringLiteral(":1.0/") + tty + QStringLiteral("/tty/") + tty);
    }

    FrmFNaviData& OpenNavi()
    {
        navi_ = std::make_unique<FrmFNaviData>();
        navi_->SetPortSearch(sys_, dev_);
        navi_->FindPort();
        navi_->show();
        return *navi_;
    }
    template <class T>
    T* N(const char* name) const
    {
        T* child = navi_->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Types a number into a box and leaves it with Tab.
    void Type(const char* box, const QString& text)
    {
        QLineEdit* edit = N<QLineEdit>(box);
        edit->setFocus();
        QApplication::processEvents();
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    void Choose(const QString& driver, const QString& truck)
    {
        Type("txtEdit_0", driver);
        Type("txtEdit_1", truck);
    }
    QStringList NaviLog() const
    {
        QStringList texts;
        for (const QString& line : navi_->findChild<QTextEdit*>(QStringLiteral("txtOpMsg"))->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            texts << line.section(QLatin1Char('\t'), 1);
        return texts;
    }
    // Presses 読み込み and waits until the import has ended and the window is enabled.
    void ReadNavi(int waitMs = 240000)
    {
        QTest::mouseClick(N<QPushButton>("Read"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !navi_->ReadingFlag() && navi_->isEnabled(); }, waitMs))
            << NaviLog().join(QLatin1Char('\n')).toStdString();
    }
    // General rows of the test's vehicle and driver.
    static qint64 TripsOf(int truckId, int driverId)
    {
        return TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM General AS G INNER JOIN DriversOfOp AS D ON D.GeneralID=G.ID WHERE G.TruckID=? AND D.DriverID=?"), {truckId, driverId}).toLongLong();
    }

    QString sys_;
    QString dev_;
    std::unique_ptr<FrmFNaviData> navi_;
    ScopedLoggerPause noPause_{[](int) {}};
};
