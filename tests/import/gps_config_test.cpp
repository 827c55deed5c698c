// The logger read settings dialog: what OK stores in memory and in the settings file, the retry
// box's range, Enter cancelling, the date split forced by the highway-distance table, and
// stored values that match no list item.
#include "fnavi_fixture.h"

#include "devices/LoggerPorts.h"
#include "import/FrmGPSConfig.h"

#include <QCheckBox>

namespace {

QString Stored(const QString& key, const QString& section = QStringLiteral("FlashData"))
{
    return GetIniSetting(QStringLiteral("Vantelo"), section, key, QStringLiteral("<none>"));
}

// Tests go through three steps: set the configuration, Open the dialog, then work its widgets
// through D and TypeInto. The last two use dialog_, so Open has to come first.
class GpsConfigTest : public FNaviFixture {
protected:
    void SetUp() override
    {
        FNaviFixture::SetUp();
        // Fixed starting values, set before a dialog exists. Those that a test does not touch must
        // come out of OK unchanged, such as UseComDLL stored as "1".
        FlashDataConfig& f = TheConfig().FlashDataConfig;
        f.DebugLebel = 0;
        f.OutputText_Flg = false;
        f.DataSepDayFlg = false;
        f.UseComDLL = true;
        TheConfig().LoggerAutoSetting = true;
    }
    FrmGPSConfig& Open()
    {
        dialog_ = std::make_unique<FrmGPSConfig>();
        dialog_->show();
        return *dialog_;
    }
    template <class T>
    T* D(const char* name) const
    {
        T* child = dialog_->findChild<T*>(QLatin1String(name));
        // An EXPECT because the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void TypeInto(const char* name, const QString& text)
    {
        QLineEdit* box = D<QLineEdit>(name);
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, text);
        // Moving the focus away ends the editing of the box, and it is then that the entry is
        // checked or put back. Without this step the typed text would stay as it is.
        D<QComboBox>("cmbDebugLebel")->setFocus();
        QApplication::processEvents();
    }
    std::unique_ptr<FrmGPSConfig> dialog_;
};

TEST_F(GpsConfigTest, OkStoresEveryKey)
{
    Open();
    EXPECT_EQ(D<QLineEdit>("txtEdit_0")->text(), QStringLiteral("0E8D"));
    // Stored as "ABCD": the blanks are cut off and the letters made capitals.
    TypeInto("txtEdit_0", QStringLiteral(" abcd "));
    TypeInto("txtEdit_1", QString());   // emptied: the last identifier stays
    // 31 is one above the highest count and "abc" is no number; in both cases the box goes back to
    // the 3 it held before.
    for (const QString& bad : {QStringLiteral("31"), QStringLiteral("abc")}) {
        TypeInto("txtEdit_2", bad);
        EXPECT_EQ(D<QLineEdit>("txtEdit_2")->text(), QStringLiteral("3")) << bad.toStdString();
    }
    // The upper limit itself is accepted.
    TypeInto("txtEdit_2", QStringLiteral("30"));
    D<QComboBox>("cmbDebugLebel")->setCurrentIndex(2);
    D<QComboBox>("cmbDataSep")->setCurrentIndex(1);
    // The entry "1KByte" must be saved as its number of bytes, 1024, and not as the index 6.
    D<QComboBox>("cmbDataSize")->setCurrentIndex(6);
    EXPECT_EQ(D<QComboBox>("cmbDataSize")->currentText(), QStringLiteral("1KByte"));
    EXPECT_EQ(D<QComboBox>("cmbDataSize")->itemText(7), QStringLiteral("512Byte"));
    D<QCheckBox>("chkText")->setChecked(true);
    D<QCheckBox>("chkClear")->setChecked(false);
    QTest::mouseClick(D<QPushButton>("cmdExec_1"), Qt::LeftButton);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);

    const GlobalConfig& c = TheConfig();
    EXPECT_EQ(c.GpsLoggerConfig.LoggerVidList[0], QStringLiteral("ABCD"));
    EXPECT_EQ(c.GpsLoggerConfig.LoggerPidList[0], QStringLiteral("3329"));
    EXPECT_EQ(c.FlashDataConfig.RetryCount, 30);
    EXPECT_FALSE(c.FlashDataConfig.GPSClear);
    // The expected values further down stand in the same order as these keys.
    const QStringList keys = {"GPSVID", "GPSPID", "GPSClear", "RetryCount", "DebugLebel", "OutputText_Flg", "DataSep", "DataSepDayFlg", "UseComDLL", "DataSize"};
    QStringList values;
    for (const QString& k : keys)
        values << Stored(k);
    EXPECT_EQ(values, (QStringList{"ABCD", "3329", "0", "30", "2", "1", "14400", "0", "1", "1024"}));
    EXPECT_EQ(Stored(QStringLiteral("LoggerAutoSetting"), QStringLiteral("Login")), QStringLiteral("1"));

    // The next detection looks for the edited identifier.
    UsbDevice(QStringLiteral("1-3"), "abcd", "3329", QStringLiteral("ttyUSB0"));
    PseudoTerminal pty;
    ASSERT_TRUE(pty.LinkAs(dev_, QStringLiteral("ttyUSB0")));
    EXPECT_EQ(DetectLoggerPort(TheConfig().GpsLoggerConfig, sys_, dev_).PortNumber, 1);
}

TEST_F(GpsConfigTest, EnterCancelsAndStoresNothing)
{
    Open();
    TypeInto("txtEdit_0", QStringLiteral("1234"));
    // TypeInto has already moved the focus to this list, so Return is pressed where a user would
    // be after editing the box.
    QTest::keyClick(D<QComboBox>("cmbDebugLebel"), Qt::Key_Return);
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog_->isVisible());
    // The key is absent altogether: cancelling does not even write the old value.
    EXPECT_EQ(Stored(QStringLiteral("GPSVID")), QStringLiteral("<none>"));
    // Leaving the box with 1234 in it did not change memory either; that is left to OK.
    EXPECT_EQ(TheConfig().GpsLoggerConfig.LoggerVidList[0], QStringLiteral("0E8D"));
}

TEST_F(GpsConfigTest, HighwayDistanceKeepsDateSplitAndUnmatchedListsSaveDefaults)
{
    TheConfig().FeatureFlags.HasHighwayDistance = true;
    // Neither 1234 nor 100 belongs to a list entry. Both are set before Open, because the dialog
    // picks its entries when it is built.
    TheConfig().FlashDataConfig.DataSep = 1234;
    TheConfig().FlashDataConfig.DataSize = 100;
    Open();
    QCheckBox* date = D<QCheckBox>("chkDateSep");
    EXPECT_TRUE(date->isChecked());
    QTest::mouseClick(date, Qt::LeftButton);
    // The click has no effect on the tick as long as the highway distance table is there.
    EXPECT_TRUE(date->isChecked());
    EXPECT_FALSE(D<QComboBox>("cmbDataSep")->isEnabled());
    // With no matching entry nothing is selected, so OK has no list value to save and falls back
    // on the defaults checked below, 28800 and 65536.
    EXPECT_EQ(D<QComboBox>("cmbDataSep")->currentIndex(), -1);
    QTest::mouseClick(D<QPushButton>("cmdExec_1"), Qt::LeftButton);
    EXPECT_EQ(Stored(QStringLiteral("DataSep")), QStringLiteral("28800"));
    EXPECT_EQ(Stored(QStringLiteral("DataSize")), QStringLiteral("65536"));
    // SetUp had turned this flag off, so the "1" comes from the forced tick.
    EXPECT_EQ(Stored(QStringLiteral("DataSepDayFlg")), QStringLiteral("1"));
}

} // namespace
