// The logger configuration page offscreen: the port and lamp over a fake device tree, the model
// line from the simulated unit, the controls of each logger kind, the numeric boxes, and a read
// and a write through the page.
#include "devicewindows/FrmGpsHardwareConfig.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "devices/LoggerPause.h"
#include "fixtures/SimulatedGpsLogger.h"
#include "fixtures/SimulatedTankLogger.h"
#include "platform/GpsCom.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class GpsHardwareConfigTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScopedDialogService dialogs;
    // No test here waits for a missing reply, so a slow machine gets the full wait.
    ScopedToolReplyTimeouts timeouts{{3000, 4000}};
    std::unique_ptr<FrmGpsHardwareConfig> page;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("ZZ_SETTINGS_DIR", dir.filePath("settings").toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        WindowRegistry::Reset();
        GpsLoggerConfig& logger = TheConfig().GpsLoggerConfig;
        logger.LoggerVidList = {QStringLiteral("0E8D"), QStringLiteral("10C4")};
        logger.LoggerPidList = {QStringLiteral("3329"), QStringLiteral("EA60")};
        logger.LoggerKind = 0;
        logger.LoggerComPort = 0;
        QDir().mkpath(devices());
        QDir().mkpath(root());
        SetSerialDeviceFolder(devices());
    }
    void TearDown() override
    {
        if (page)
            page->close();
        page.reset();
        WindowRegistry::Reset();
        SetSerialDeviceFolder(QStringLiteral("/dev"));
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
        TheConfig().GpsLoggerConfig.LoggerKind = 0;
        TheConfig().GpsToolMode = false;
    }
    QString root() const { return dir.filePath("sys"); }
    QString devices() const { return dir.filePath("dev"); }

    // Plugs a logger of the kind in as ttyUSB0 (COM1) of the fake device tree.
    void Plug(int kind)
    {
        const QString d = root() + "/bus/usb/devices/1-1";
        QDir(d).removeRecursively();
        const QByteArray vid = kind == 0 ? "0e8d" : "10c4";
        const QByteArray pid = kind == 0 ? "3329" : "ea60";
        for (const auto& [file, text] : {std::pair{QStringLiteral("/idVendor"), vid}, std::pair{QStringLiteral("/idProduct"), pid}}) {
            QDir().mkpath(d);
            QFile f(d + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text + "\n");
        }
        QDir().mkpath(d + "/1-1:1.0/ttyUSB0/tty/ttyUSB0");
        if (!QFileInfo::exists(devices() + "/ttyUSB0")) {
            QFile f(devices() + "/ttyUSB0");   // a port of no unit: the tree alone decides
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    void Unplug()
    {
        QDir(root() + "/bus/usb/devices/1-1").removeRecursively();
        QFile::remove(devices() + "/ttyUSB0");
    }
    void Open()
    {
        if (page)
            page->close();
        page = std::make_unique<FrmGpsHardwareConfig>();
        page->SetPortSearch(root(), devices());
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }
    QString Text(const char* name) { return page->findChild<QLabel*>(name)->text(); }
    bool Shown(const char* name) { return !page->findChild<QWidget*>(name)->isHidden(); }
    // Types into a box as the operator does and leaves it.
    QString Type(int box, const QString& keys)
    {
        QLineEdit* e = page->Box(box);
        e->setFocus();
        QApplication::processEvents();
        e->selectAll();
        QTest::keyClicks(e, keys);
        const QString typed = e->text();
        page->Box(box == 0 ? 1 : 0)->setFocus();
        QApplication::processEvents();
        return typed;
    }
};

TEST_F(GpsHardwareConfigTest, PortAndLampFollowThePlugAndTheUnplug)
{
    Open();
    EXPECT_EQ(Text("lblInfo_1"), QStringLiteral("未接続"));
    EXPECT_EQ(page->LampColour(), QColor(255, 0, 0));

    Plug(0);
    // A device change reported to the page looks again 100 ms later.
    NotifyDeviceChange();
    EXPECT_TRUE(page->DeviceCheck().isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text("lblInfo_1") == QStringLiteral("COM1"); }, 3000));
    EXPECT_EQ(page->LampColour(), QColor(0, 255, 0));
    EXPECT_FALSE(page->DeviceCheck().isActive());

    // Losing the port with the details toggle off leaves the unit buttons as they are.
    Unplug();
    page->StartDeviceCheckTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text("lblInfo_1") == QStringLiteral("未接続"); }, 3000));
    EXPECT_EQ(page->LampColour(), QColor(255, 0, 0));
    EXPECT_TRUE(page->Button(2)->isEnabled());
    EXPECT_TRUE(page->Button(3)->isEnabled());
    // With the details toggle on, no port disables them; finding one again with the toggle off
    // enables them.
    page->ToggleDetails();
    EXPECT_FALSE(page->Button(2)->isEnabled());
    EXPECT_FALSE(page->Button(3)->isEnabled());
    page->ToggleDetails();
    Plug(0);
    page->RunDeviceCheck();
    EXPECT_TRUE(page->Button(2)->isEnabled());
    EXPECT_TRUE(page->Button(3)->isEnabled());
}

TEST_F(GpsHardwareConfigTest, KindDependentControlsAndTooltips)
{
    Plug(0);
    Open();
    const char* gpsOnly[] = {"chkGSensor", "chkBuzzer", "chkSleep", "chkPower", "cmdSet_7", "cmdSet_8",
                             "cmdSet_10", "cmdSet_11", "cmdSet_12", "cmdSet_21"};
    for (const char* n : gpsOnly)
        EXPECT_FALSE(Shown(n)) << n;
    EXPECT_FALSE(Shown("cboMode"));
    EXPECT_FALSE(Shown("cboTankBuzzer"));
    EXPECT_FALSE(Shown("FrVolume"));
    EXPECT_FALSE(Shown("chkDGPSMode"));
    EXPECT_FALSE(Shown("cmdSet_30"));   // GPS-tool mode only
    EXPECT_EQ(page->Box(0)->toolTip(), QStringLiteral("速度超過 判定速度 (0～255km/h)"));

    // The right click with Shift, Ctrl and Alt on "接続ポート"; without all three nothing happens.
    auto* port = page->findChild<QLabel*>("lblInfo_0");
    QTest::mouseClick(port, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(page->HiddenDisplayToggle());
    QTest::mouseClick(port, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(page->HiddenDisplayToggle());
    for (const char* n : gpsOnly)
        EXPECT_TRUE(Shown(n)) << n;
    EXPECT_FALSE(Shown("cboMode"));

    // The tank logger replaces the GPS logger: the next check shows its lists instead.
    Plug(1);
    page->RunDeviceCheck();
    EXPECT_EQ(TheConfig().GpsLoggerConfig.LoggerKind, 1);
    for (const char* n : gpsOnly)
        EXPECT_FALSE(Shown(n)) << n;
    EXPECT_TRUE(Shown("cboMode"));
    EXPECT_TRUE(Shown("cboTankBuzzer"));
    EXPECT_EQ(page->Box(0)->toolTip(), QStringLiteral("速度超過 判定速度 (1～255km/h)"));
    EXPECT_EQ(page->Box(3)->toolTip(), QStringLiteral("アイドリング 判定秒数 (0～999秒)"));

    // And back: the GPS logger's controls again, both lists hidden.
    Plug(0);
    page->RunDeviceCheck();
    for (const char* n : gpsOnly)
        EXPECT_TRUE(Shown(n)) << n;
    EXPECT_FALSE(Shown("cboMode"));
    EXPECT_FALSE(Shown("cboTankBuzzer"));

    // The slot flips it off again, as the gesture does.
    page->ToggleHiddenDisplay();
    for (const char* n : gpsOnly)
        EXPECT_FALSE(Shown(n)) << n;
}

TEST_F(GpsHardwareConfigTest, BoxesAcceptTheirKindsRangesOnly)
{
    const struct {
        int kind, box;
        const char* keys;
        const char* typed;   // what the box shows while typing
        bool accepted;
    } cases[] = {
        {0, 1, "700", "700", false}, {0, 1, "600", "600", true},  {0, 0, "255", "255", true},
        {0, 0, "256", "256", false}, {0, 5, "11", "11", false},   {1, 0, "0", "0", false},
        {1, 8, "0", "0", false},     {1, 5, "100", "100", false}, {1, 5, "99", "99", true},
        {1, 3, "700", "700", true},  {1, 1, "700", "700", false}, {1, 0, "255", "255", true},
        {0, 2, "1a2", "12", true},   {0, 3, "1234", "123", true}, {0, 4, "-5", "5", true},
    };
    for (const auto& c : cases) {
        TheConfig().GpsLoggerConfig.LoggerKind = qint16(c.kind);
        Open();   // no port: the kind stays as set
        // A first refused entry empties the box, since nothing was accepted yet.
        const QString typed = Type(c.box, QString::fromLatin1(c.keys));
        EXPECT_EQ(typed, QString::fromLatin1(c.typed)) << c.kind << "/" << c.box << " " << c.keys;
        EXPECT_EQ(page->Box(c.box)->text(), c.accepted ? QString::fromLatin1(c.typed) : QString())
            << c.kind << "/" << c.box << " " << c.keys;
    }
}

TEST_F(GpsHardwareConfigTest, RefusedEntryBringsBackTheLastAcceptedText)
{
    Open();
    EXPECT_EQ(Type(1, QStringLiteral("45")), QStringLiteral("45"));
    EXPECT_EQ(page->Box(1)->text(), QStringLiteral("45"));
    Type(1, QStringLiteral("700"));
    EXPECT_EQ(page->Box(1)->text(), QStringLiteral("45"));
    // Values the page is given are not accepted entries.
    UnitPageValues v = page->PageValues();
    v.Edit[1] = QStringLiteral("30");
    page->SetPageValues(v);
    Type(1, QStringLiteral("999"));
    EXPECT_EQ(page->Box(1)->text(), QStringLiteral("45"));

    // "ビープ音なし" exists in GPS-tool mode only and puts 0 into every box without making it
    // an accepted entry.
    TheConfig().GpsToolMode = true;
    Open();
    ASSERT_TRUE(Shown("cmdSet_30"));
    Type(1, QStringLiteral("45"));
    QTest::mouseClick(page->Button(30), Qt::LeftButton);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(page->Box(i)->text(), QStringLiteral("0")) << i;
    Type(1, QStringLiteral("700"));
    EXPECT_EQ(page->Box(1)->text(), QStringLiteral("45"));
}

class GpsHardwareUnitTest : public GpsHardwareConfigTest {
protected:
    SimulatedGpsLogger unit;
    // The program's pauses let the unit take up what was sent; here a pause gives the terminal
    // a moment to pass the bytes on and then waits until the unit has handled all of them, so
    // a position line in flight when the output stops is flushed rather than read as the
    // reply, however loaded the machine.
    ScopedLoggerPause pause{[this](int ms) {
        QThread::msleep(qMin(ms, 10));
        unit.Journal();
    }};

    void SetUp() override
    {
        GpsHardwareConfigTest::SetUp();
        ASSERT_TRUE(unit.LinkAs(devices()));
        Plug(0);
    }
    void TearDown() override
    {
        GpsHardwareConfigTest::TearDown();
        unit.Unplug();
    }
};

TEST_F(GpsHardwareUnitTest, DetailsToggleShowsTheModelLine)
{
    const struct {
        const char* release;
        const char* build;
        const char* model;
        const char* line;
        bool buttons;
    } cases[] = {
        {"AXN_1.30-B_1.3_C01", "0401", "LX-K7300V",
         "Model [LX-K7300V]  Firmware [AXN_1.30-B_1.3_C01]  Ver.0401 (01.04)", true},
        {"AXN_1.30-B_1.3_C01", "0005", "LX-K7300V", "Model [LX-K7300V]  Firmware [AXN_1.30-B_1.3_C01]  Ver.0005 (00.09)", true},
        {"AXN_1.50", "0103", "LX-K7300", "Model [LX-K7300]  Firmware [AXN_1.50]  Ver.0103 (01.03)", true},
        {"AXN_2.00", "0401", "LX-K7300V", "Model [LX-K7300V]  Firmware [AXN_2.00]  Ver.0401 (99.99)", true},
        {"AXN_1.50", "0103", "LX-8000", "Model [LX-8000]  Firmware [AXN_1.50]  Ver.0103", false},
    };
    Open();
    ASSERT_EQ(Text("lblInfo_1"), QStringLiteral("COM1"));
    for (const auto& c : cases) {
        unit.SetFirmware(QString::fromLatin1(c.release), QString::fromLatin1(c.build), QString::fromLatin1(c.model));
        QTest::mouseDClick(page->findChild<QLabel*>("lblInfo_2"), Qt::LeftButton);
        ASSERT_TRUE(page->DetailsToggle());
        EXPECT_EQ(Text("lblInfo_3"), QString::fromLatin1(c.line));
        EXPECT_EQ(page->Button(2)->isEnabled(), c.buttons) << c.model;
        EXPECT_EQ(page->Button(3)->isEnabled(), c.buttons) << c.model;
        EXPECT_TRUE(Shown("cmdSet_7"));
        EXPECT_TRUE(Shown("cmdSet_21"));
        // The unit's output runs again after the question (the simulated unit takes it up on its own
        // thread, so it may show a moment later).
        EXPECT_TRUE(QTest::qWaitFor([&] { return unit.Snapshot().NmeaOutput; }, 3000));
        page->ToggleDetails();
        EXPECT_FALSE(page->DetailsToggle());
        EXPECT_FALSE(Shown("cmdSet_7"));
        EXPECT_FALSE(Shown("cmdSet_21"));
    }
}

TEST_F(GpsHardwareUnitTest, ReadAndWriteThroughThePage)
{
    unit.SetUnitSettings({1, 0, 1, 120, 5, 4, 200, 12, 3, 14, 4}, 0, 20);
    Open();
    page->cmdSet_Click(2);
    ASSERT_EQ(dialogs->messages().value(0), QStringLiteral("取得完了しました。")) << dialogs->messages().join('|').toStdString();
    const QStringList expected = {"120", "5", "4", "200", "12", "3", "14", "4", "20"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(page->Box(i)->text(), expected[i]) << i;
    EXPECT_TRUE(page->findChild<QCheckBox*>("chkGSensor")->isChecked());
    EXPECT_FALSE(page->findChild<QCheckBox*>("chkBuzzer")->isChecked());
    EXPECT_TRUE(page->findChild<QCheckBox*>("chkSleep")->isChecked());
    EXPECT_FALSE(page->findChild<QCheckBox*>("chkPower")->isChecked());
    EXPECT_TRUE(page->isEnabled());
    // The simulated unit takes the restart up on its own thread, so it may show a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return unit.Snapshot().NmeaOutput; }, 3000));

    // New values typed into the page go to the unit.
    Type(0, QStringLiteral("90"));
    Type(3, QStringLiteral("150"));
    Type(8, QStringLiteral("9"));
    page->findChild<QCheckBox*>("chkPower")->setChecked(true);
    dialogs->entries.clear();
    page->cmdSet_Click(3);
    ASSERT_EQ(dialogs->messages().value(0), QStringLiteral("設定完了しました。")) << dialogs->messages().join('|').toStdString();
    const SimulatedGpsLogger::State s = unit.Snapshot();
    EXPECT_EQ(s.Unit, (QList<int>{1, 0, 1, 90, 5, 4, 150, 12, 3, 14, 4}));
    EXPECT_EQ(s.PowerLock, 1);
    EXPECT_EQ(s.DeadZone, 9);
    EXPECT_TRUE(s.NmeaOutput);
    EXPECT_TRUE(page->isEnabled());
}

// Records the enabled state a widget takes on each change.
class EnabledLog : public QObject {
public:
    explicit EnabledLog(QWidget* w) : w_(w) { w->installEventFilter(this); }
    QList<bool> states;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == w_ && event->type() == QEvent::EnabledChange)
            states << w_->isEnabled();
        return false;
    }

private:
    QWidget* w_;
};

TEST_F(GpsHardwareUnitTest, PageIsDisabledDuringACommandAndTheFrameDuringTheDump)
{
    QWidget frame;
    QWidget tree;
    WindowRegistry::Register(QStringLiteral("frmSettingMDI"), &frame);
    WindowRegistry::Register(QStringLiteral("frmAdminMenu"), &tree);
    Open();
    EnabledLog pageLog(page.get());
    EnabledLog frameLog(&frame);
    EnabledLog treeLog(&tree);

    page->cmdSet_Click(2);
    EXPECT_EQ(dialogs->messages().value(0), QStringLiteral("取得完了しました。"));
    EXPECT_EQ(pageLog.states.value(0, true), false);
    EXPECT_TRUE(page->isEnabled());
    EXPECT_TRUE(frameLog.states.isEmpty());

    // The receive test holds the settings frame and its tree too.
    pageLog.states.clear();
    page->ToggleHiddenDisplay();
    page->cmdSet_Click(7);
    EXPECT_EQ(frameLog.states, (QList<bool>{false, true}));
    EXPECT_EQ(treeLog.states, (QList<bool>{false, true}));
    EXPECT_EQ(pageLog.states.value(0, true), false);
    EXPECT_TRUE(page->isEnabled());
    // The simulated unit takes the restart up on its own thread, so it may show a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return unit.Snapshot().NmeaOutput; }, 3000));
    EXPECT_FALSE(page->CommunicationBusy());
}

TEST_F(GpsHardwareUnitTest, NoUnitSendsNothingAndEnablesThePageAgain)
{
    Open();
    Unplug();
    page->RunDeviceCheck();
    const int before = unit.Journal().size();
    page->cmdSet_Click(2);
    EXPECT_EQ(dialogs->messages().value(0), QStringLiteral("GPSが接続されていないか、GPSの電源が入っていません"));
    EXPECT_EQ(unit.Journal().size(), before);
    EXPECT_TRUE(page->isEnabled());
}

TEST_F(GpsHardwareUnitTest, ColdStartGestureAsksFirst)
{
    Open();
    page->ToggleHiddenDisplay();
    // No: nothing is sent.
    dialogs->yesNoAnswers = {false};
    QTest::mouseClick(page->Button(10), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(unit.Snapshot().ColdStarts, 0);
    // A plain click does nothing either; the slot runs it as the gesture does.
    QTest::mouseClick(page->Button(10), Qt::LeftButton);
    EXPECT_EQ(unit.Snapshot().ColdStarts, 0);
    dialogs->yesNoAnswers = {true};
    page->cmdSet_Gesture(10);
    EXPECT_EQ(unit.Snapshot().ColdStarts, 1) << dialogs->messages().join('|').toStdString() << " / " << unit.Journal().join(';').toStdString();
    // The simulated unit takes the restart up on its own thread, so it may show a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return unit.Snapshot().NmeaOutput; }, 3000));
    EXPECT_TRUE(page->isEnabled());
}

TEST_F(GpsHardwareConfigTest, TankReadAndWriteMapTheLists)
{
    SimulatedTankLogger unit;
    ScopedLoggerPause pause{[](int) {}};
    ASSERT_TRUE(unit.LinkAs(devices()));
    Plug(1);
    unit.SetSettings({"80", "3", "5", "300", "2", "15", "2", "15", "15", "0", "1"});
    Open();
    ASSERT_EQ(TheConfig().GpsLoggerConfig.LoggerKind, 1);
    page->cmdSet_Click(2);
    ASSERT_EQ(dialogs->messages().value(0), QStringLiteral("取得完了しました。")) << dialogs->messages().join('|').toStdString();
    const QStringList expected = {"80", "3", "5", "300", "15", "2", "15", "2", "15"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(page->Box(i)->text(), expected[i]) << i;
    EXPECT_EQ(page->findChild<QComboBox*>("cboTankBuzzer")->currentIndex(), 0);
    EXPECT_EQ(page->findChild<QComboBox*>("cboMode")->currentIndex(), 1);
    EXPECT_TRUE(page->findChild<QCheckBox*>("chkGSensor")->isChecked());
    EXPECT_FALSE(page->findChild<QCheckBox*>("chkSleep")->isChecked());
    EXPECT_TRUE(page->findChild<QCheckBox*>("chkPower")->isChecked());

    page->ToggleHiddenDisplay();
    page->findChild<QComboBox*>("cboTankBuzzer")->setCurrentIndex(1);
    page->findChild<QComboBox*>("cboMode")->setCurrentIndex(0);
    dialogs->entries.clear();
    page->cmdSet_Click(3);
    ASSERT_EQ(dialogs->messages().value(0), QStringLiteral("設定完了しました。")) << dialogs->messages().join('|').toStdString();
    const QStringList stored = unit.Settings();
    ASSERT_EQ(stored.size(), 11);
    EXPECT_EQ(stored.mid(9), (QStringList{"1", "0"}));
    EXPECT_TRUE(page->isEnabled());
    unit.Unplug();
}

} // namespace
