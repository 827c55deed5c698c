// The logger window's inputs: driver and vehicle by list or number, the checks before a read,
// the port lamp, the kind list, and the close question during a read.
#include "fnavi_fixture.h"

#include "coregui/WindowHooks.h"

namespace {

// The window is driven as a user would: text goes into the number boxes by key clicks, lists are
// changed by index, and results are read back from widgets found by object name. Each test gets
// its own database from SetUp before OpenNavi builds the window.
class FNaviFormTest : public FNaviFixture {
protected:
    void SetUp() override
    {
        FNaviFixture::SetUp();
        StartDb(db_);
        // An ASSERT or a skip inside StartDb ends just that function, so the state has to be
        // tested here. Without the early return the statements below would run against a database
        // that did not start.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Vehicle 7 is driver 201's; vehicle 8 has no template.
        ASSERT_TRUE(TheDb().execute(QStringLiteral("UPDATE Trucks SET DriverID=201 WHERE ID=101")));
        // The first value is the row's ID and the second the vehicle number that the form works
        // with. The empty RegNumber is what gives this vehicle its "名称未定義" entry in the list.
        ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (102, 8, '')")));
    }
    TestDb db_;
};

TEST_F(FNaviFormTest, NumbersSelectListsAndDriverBringsVehicle)
{
    OpenNavi();
    QComboBox* drivers = N<QComboBox>("cmbDriver");
    QComboBox* trucks = N<QComboBox>("cmbTruck");
    EXPECT_EQ(drivers->currentText(), QStringLiteral("未選択"));
    EXPECT_EQ(trucks->itemText(2), QStringLiteral("8:名称未定義"));

    // Driver 201 drives vehicle 7; typing the driver's number selects both.
    Type("txtEdit_0", QStringLiteral("201"));
    EXPECT_EQ(drivers->currentData().toInt(), 201);
    EXPECT_EQ(trucks->currentData().toInt(), 7);
    EXPECT_EQ(N<QLineEdit>("txtEdit_1")->text(), QStringLiteral("7"));
    // A driver without a vehicle puts the vehicle back to "未選択".
    drivers->setCurrentIndex(drivers->findData(12));
    EXPECT_EQ(trucks->currentText(), QStringLiteral("未選択"));
    EXPECT_EQ(N<QLineEdit>("txtEdit_0")->text(), QStringLiteral("12"));

    // "0" is "未選択"; letters never get into the box; an unknown number is refused and keeps the focus.
    Type("txtEdit_0", QStringLiteral("0"));
    EXPECT_EQ(drivers->currentText(), QStringLiteral("未選択"));
    // Keys arrive one at a time, so "a" and "b" are dropped singly and "8" is left, which selects
    // vehicle 8.
    Type("txtEdit_1", QStringLiteral("a8b"));
    EXPECT_EQ(trucks->currentData().toInt(), 8);
    EXPECT_EQ(N<QLineEdit>("txtEdit_1")->text(), QStringLiteral("8"));
    // No dialog has appeared so far, which makes the single entry counted after "99" the one for
    // the unknown number.
    EXPECT_TRUE(dialogs_->entries.isEmpty());
    Type("txtEdit_1", QStringLiteral("99"));
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("入力値エラー"));
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("指定されたIDは存在しません。"));
    EXPECT_TRUE(N<QLineEdit>("txtEdit_1")->hasFocus());
    EXPECT_EQ(trucks->currentData().toInt(), 8);
}

TEST_F(FNaviFormTest, ReadRefusesMissingChoicesBeforeAnythingIsLogged)
{
    OpenNavi();
    // Each row lacks exactly one thing: the driver, the vehicle, or the template of a fully chosen
    // pair. A null focus means that the row makes no claim about where the focus goes.
    struct Case {
        QString driver, truck, title;
        const char* focus;
    } cases[] = {
        {QString(), QStringLiteral("7"), QStringLiteral("乗務員選択エラー"), "cmbDriver"},
        {QStringLiteral("201"), QString(), QStringLiteral("車両選択エラー"), "cmbTruck"},
        {QStringLiteral("201"), QStringLiteral("8"), QStringLiteral("評価テンプレート未設定"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Cleared on each pass so that the size of 1 below counts this row's dialog alone.
        dialogs_->entries.clear();
        Choose(c.driver, c.truck);
        QTest::mouseClick(N<QPushButton>("Read"), Qt::LeftButton);
        ASSERT_EQ(dialogs_->entries.size(), 1);
        EXPECT_EQ(dialogs_->entries[0].title, c.title);
        EXPECT_TRUE(NaviLog().isEmpty());
        EXPECT_TRUE(navi_->isEnabled());
        EXPECT_FALSE(navi_->ReadingFlag());
        if (c.focus) {
            EXPECT_TRUE(N<QWidget>(c.focus)->hasFocus());
        }
    }
    // The list is cleared at the top of a pass, so after the loop it still holds the dialog of the
    // last row, vehicle 8.
    EXPECT_TRUE(dialogs_->entries[0].text.startsWith(QStringLiteral("対象車両に評価テンプレートが設定されていません。\n")));
}

TEST_F(FNaviFormTest, LampFollowsThePortAndReadWithoutPortSaysSo)
{
    OpenNavi();
    QLabel* serial = N<QLabel>("SerialPort");
    EXPECT_EQ(N<QLabel>("shpLED")->property("lampColor").value<QColor>(), QColor(255, 0, 0));
    Choose(QStringLiteral("201"), QStringLiteral("7"));
    QTest::mouseClick(N<QPushButton>("Read"), Qt::LeftButton);
    ASSERT_EQ(dialogs_->messages(), QStringList{QStringLiteral("GPSロガーが接続されていません。")});
    EXPECT_TRUE(NaviLog().isEmpty());
    EXPECT_TRUE(navi_->isEnabled());

    // Plugged in (lower-case identifiers): found 100 ms after the watcher's notice.
    SimulatedGpsLogger unit;
    ASSERT_TRUE(unit.LinkAs(dev_));
    // Both halves must exist before the check starts: the link in dev_ and the USB entry in sys_
    // that names the same ttyUSB0.
    UsbDevice(QStringLiteral("1-2"), "0e8d", "3329", QStringLiteral("ttyUSB0"));
    navi_->StartDeviceCheckTimer();
    EXPECT_TRUE(navi_->DeviceCheck().isActive());
    // The text changes from a timer, so the event loop has to run; 5000 ms is a limit, not a fixed
    // wait. ttyUSB0 appears as COM1 and is stored as port 1, while 0 means that no port was found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return serial->text() == QStringLiteral("COM1"); }, 5000));
    EXPECT_EQ(N<QLabel>("shpLED")->property("lampColor").value<QColor>(), QColor(0, 255, 0));
    EXPECT_EQ(TheConfig().GpsLoggerConfig.LoggerComPort, 1);
    // Unplugged.
    QDir(sys_ + QStringLiteral("/bus/usb/devices/1-2")).removeRecursively();
    navi_->StartDeviceCheckTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return serial->text().isEmpty(); }, 5000));
    EXPECT_EQ(TheConfig().GpsLoggerConfig.LoggerComPort, 0);
}

TEST_F(FNaviFormTest, KindListSavesAndDeviceManagerIsHidden)
{
    TheConfig().FeatureFlags.BatchReadEnabled = false;
    // Set before OpenNavi, since the opening window picks its list entry from it. A value without
    // an entry ends up on the first one.
    TheConfig().FlashDataConfig.HardType = 3;   // no longer offered
    OpenNavi();
    QComboBox* kinds = N<QComboBox>("cmbHard");
    EXPECT_EQ(kinds->count(), 2);
    EXPECT_EQ(kinds->currentText(), QStringLiteral("GPSロガー"));
    EXPECT_FALSE(N<QPushButton>("cmdDevice")->isVisible());
    EXPECT_FALSE(N<QPushButton>("cmdClear")->isVisible());   // GPSClear on
    kinds->setCurrentIndex(1);
    // Qt sends activated for a user's choice and not for setCurrentIndex, so the test sends it by
    // hand to reach the code that saves.
    emit kinds->activated(1);
    // The stored number is not the list index: index 1 is saved as 2, the kind that the backup
    // folder tests set.
    EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("FlashData"), QStringLiteral("HardType"), QString()),
              QStringLiteral("2"));
    EXPECT_FALSE(N<QPushButton>("cmdClear")->isEnabled());
}

} // namespace
