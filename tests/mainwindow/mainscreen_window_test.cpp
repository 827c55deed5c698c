// The main window itself: the load sequence on a real database in both models, its public
// members against a recording chart view, the appliers, and shutdown.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ChartViewBase.h"
#include "mainwindow/MainScreen.h"
#include "support/TestDb.h"
#include "trip/TripData.h"

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QStatusBar>
#include <QScrollBar>
#include <QTest>

namespace {

// Looks a widget or action up by object name at any depth below the window. EXPECT is used because
// the ASSERT macros work only in functions returning void; the name in the message tells which
// lookup failed.
template <class T = QWidget>
T* Child(MainScreen& s, const char* name)
{
    T* c = s.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}
QLabel* Label(MainScreen& s, const char* name) { return Child<QLabel>(s, name); }
QAction* Action(MainScreen& s, const char* name) { return Child<QAction>(s, name); }

// An invisible menu entry cannot be enabled in Qt, so the enabled flag counts only where shown.
void ExpectStates(MainScreen& s, const ControlStates& expected)
{
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const ControlState actual = s.StateOf(it.key());
        EXPECT_EQ(actual.Visible, it->Visible) << it.key().toStdString();
        if (it->Visible) {
            EXPECT_EQ(actual.Enabled, it->Enabled) << it.key().toStdString();
        }
    }
}

// A single log for the process, returned by reference. The window owns its chart view, so tests
// read the calls here instead of holding the view; they clear it before the step they examine.
QStringList& ChartLog()
{
    static QStringList log;
    return log;
}

// The base view's behaviour, with every call written down.
class RecordingChart : public ChartViewBase {
public:
    using ChartViewBase::ChartViewBase;
    // The entry is written before the base method runs, so calls the base makes in turn appear
    // after it in the log.
    void ClearTripView() override { ChartLog() << "ClearTripView"; ChartViewBase::ClearTripView(); }
    void LoadDayPage(bool first, bool reset) override
    {
        // The flags are logged as digits, so two false arguments read "LoadDayPage(0,0)".
        ChartLog() << QStringLiteral("LoadDayPage(%1,%2)").arg(first).arg(reset);
        ChartViewBase::LoadDayPage(first, reset);
    }
    void RedrawChart() override { ChartLog() << "RedrawChart"; ChartViewBase::RedrawChart(); }
    // This override, LayoutSpeedScale, EnsureBbTemplate and ShowCompactWindows record the call
    // without passing it on to the base; the others do both.
    void ApplyChartColors() override { ChartLog() << "ApplyChartColors"; }
    void LayoutSpeedScale() override { ChartLog() << "LayoutSpeedScale"; }
    void LoadTenkoQuestions() override { ChartLog() << "LoadTenkoQuestions"; ChartViewBase::LoadTenkoQuestions(); }
    void EnsureBbTemplate() override { ChartLog() << "EnsureBbTemplate"; }
    void TimeScaleClick(int i) override { ChartLog() << QStringLiteral("TimeScaleClick(%1)").arg(i); ChartViewBase::TimeScaleClick(i); }
    void PointerMove(int s) override { ChartLog() << QStringLiteral("PointerMove(%1)").arg(s); ChartViewBase::PointerMove(s); }
    void ShowCompactWindows(bool show) override { ChartLog() << QStringLiteral("ShowCompactWindows(%1)").arg(show); }
    void ScrollChanged(int v) override { ChartLog() << QStringLiteral("ScrollChanged(%1)").arg(v); ChartViewBase::ScrollChanged(v); }
};

// Runs a real MainScreen whose chart view is a RecordingChart. SetUp resets the shared state and
// installs the factory, the test prepares configuration, settings or trip, and Screen() then
// builds the window on first use.
class MainScreenTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        // Configuration and trip are process-wide objects, so both start from their defaults here.
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        ChartLog().clear();
        // Has to be installed before Screen() builds the window, which takes its chart view from
        // this factory.
        MainScreen::SetChartViewFactory([](MainScreen& s) { return std::make_unique<RecordingChart>(s); });
    }
    void TearDown() override
    {
        // The window goes first, while the factory, the connection and the trip it works with
        // still exist.
        screen_.reset();
        // An empty factory removes the recording chart, so it does not carry over to other tests
        // in the process.
        MainScreen::SetChartViewFactory({});
        TheDb().close();
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }
    // Opens the program's connection on a fresh test database.
    void Connect(TestDb& db)
    {
        ZZ_REQUIRE_TEST_DB(db);
        // A failed assertion ends Connect but not the calling test. Tests that run FormLoad call
        // Connect before it.
        ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        TheConfig().LoginInfo.DBEngine = 1;
    }
    // Built lazily so that a test can set up configuration and settings first. Later calls return
    // the same window until screen_ is reset.
    MainScreen& Screen()
    {
        if (!screen_) {
            screen_ = std::make_unique<MainScreen>();
            // The name matters twice: another name puts the test-version mark in the title, and
            // with ".exe" added it is the argument given to the exit program.
            screen_->SetProgramName(QStringLiteral("zizodazuda"));
        }
        return *screen_;
    }
    // A trip of three calendar days from 2024-05-01 08:00, on page 1.
    static void LoadThreeDayTrip()
    {
        TripRecords& trip = TheTrip();
        trip.General.ID = 7;
        trip.General.StartTime = QDateTime(QDate(2024, 5, 1), QTime(8, 0));
        // Day pages are numbered from 1, so four entries hold three days and entry 0 stays unused.
        trip.OpDataPages.resize(4);
        for (int p = 1; p <= 3; ++p) {
            // The first page begins at the trip's start, 08:00, the other two at midnight; all
            // three end at 23:59:59.
            trip.OpDataPages[p].PageStart = QDateTime(QDate(2024, 5, p), p == 1 ? QTime(8, 0) : QTime(0, 0));
            trip.OpDataPages[p].PageEnd = QDateTime(QDate(2024, 5, p), QTime(23, 59, 59));
        }
        trip.General.CurrentPage = 1;
        // 86400 seconds is a whole day, the 24-hour scale.
        TheConfig().VisibleSpan = 86400;
    }
    // Declared before screen_, so it is constructed earlier and destroyed later than the window.
    ScopedDialogService dialogs_;
    std::unique_ptr<MainScreen> screen_;
};

} // namespace

TEST_F(MainScreenTest, LoadOnGpsLoggerDatabase)
{
    TestDb db;
    Connect(db);
    // Mode 2 covers both vehicle kinds: it gives the double name in the title and lets start-up
    // write the motorcycle wave defaults checked below.
    TheConfig().BBMode = 2;
    SaveIniSetting("Vantelo", "Login", "DispEventEngine", "5");
    MainScreen& s = Screen();
    ASSERT_TRUE(s.FormLoad());

    // The test never sets the model; FormLoad works it out from the connected database.
    EXPECT_EQ(TheConfig().LoginInfo.SystemModel, 1);
    EXPECT_TRUE(s.windowTitle().contains(" [MIRELKA & MIRELKA for BB]")) << s.windowTitle().toStdString();
    EXPECT_FALSE(s.windowTitle().contains("テスト版"));
    EXPECT_EQ(TheMainScreen(), &s);
    EXPECT_EQ(WindowRegistry::Find("MainScreen"), &s);
    // Start-up order: the template, colours and questions inside the initialisation, the
    // empty trip view at its end, then the speed scale of the GPS-logger model.
    ASSERT_GE(ChartLog().size(), 5);
    // Only the first five entries are compared, so chart calls later in the load do not matter
    // here.
    EXPECT_EQ(ChartLog().mid(0, 5), QStringList({"EnsureBbTemplate", "ApplyChartColors", "LoadTenkoQuestions",
                                                 "ClearTripView", "LayoutSpeedScale"}));
    // Settings normalised before the configuration was loaded from them.
    EXPECT_TRUE(TheConfig().DispEventEngine);
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "DispEventEngine"), "1");
    EXPECT_EQ(GetIniSetting("Vantelo", "WaveDLL", "SpeedSpan"), "10");
    EXPECT_TRUE(QFile::exists(common_.path() + "/QUORBA/QUORBA.INI"));
    EXPECT_EQ(TheConfig().VisibleSpan, 86400);
    EXPECT_EQ(TheConfig().SampleStep, 60);
    EXPECT_TRUE(Action(s, "mnuTimeScale_0")->isChecked());

    // Every control of the table as the table computes it for this installation.
    const ControlStates expected = StartupControlStates(s.CurrentControlInputs());
    ExpectStates(s, expected);
    // The comparison above uses the table for both sides of the start-up state, so these two fixed
    // values pin down the result independently of it.
    EXPECT_TRUE(s.StateOf("cmdExec_0").Visible);
    EXPECT_FALSE(s.StateOf("menInput_0").Visible);

    // The panels of the GPS-logger model.
    EXPECT_EQ(Label(s, "lblTSelRev")->text(), "指定区間");
    EXPECT_EQ(Label(s, "lblTSelRev")->frameShape(), QFrame::Box);
    EXPECT_EQ(Label(s, "lblTSelRev")->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    EXPECT_EQ(Label(s, "lblTTemp_0")->text(), "位置情報");
    EXPECT_EQ(Label(s, "lblTTemp_1")->text(), "緯度：");
    EXPECT_EQ(Label(s, "lblTMil")->text(), "区間波状");
    EXPECT_EQ(Label(s, "lblTFlow")->text(), "区間距離");
    EXPECT_EQ(Label(s, "lblTRev")->text(), "平均速度");
    EXPECT_EQ(Label(s, "lblRevUnit")->text(), "Km/h");
    // isHidden is asked because the window has not been shown: isVisible would be false for all
    // its children, while isHidden is true for those hidden explicitly.
    for (QWidget* w : QList<QWidget*>{Child(s, "lblTTemp_3"), Child(s, "lblTempVal_2"), Child(s, "lblTGsensor_0"), Child(s, "lblGX"), Child(s, "lblGTempUnit"),
                                      Child(s, "lblTempScale_1"), Child(s, "lblRevScale_7"), Child(s, "lblFlowScale_1"), Child(s, "lblMilScale_3"),
                                      Child(s, "lblGsenScale_5"), Child(s, "Label16_5"), Child(s, "lblSectRev"), Child(s, "txtSectMileage"), Child(s, "txtSectFlow")})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_FALSE(Child(s, "lblSpeedScale_1")->isHidden());
    // Index 0 means the label was moved to the top of the section panel's layout.
    EXPECT_EQ(Child(s, "frSectionData")->layout()->indexOf(Label(s, "lblTSelRev")), 0);
}

TEST_F(MainScreenTest, LoadOnClassicDatabaseWithFixedWindow)
{
    TestDb db;
    Connect(db);
    // Without these three tables the same database is recognised as the classic model.
    for (const char* table : {"DeliveryResults", "HighwayDistance", "SupplyFuel"})
        ASSERT_TRUE(TheDb().execute(QStringLiteral("DROP TABLE %1").arg(table))) << table;
    // Written as settings and not into TheConfig(), because FormLoad fills the configuration from
    // the store.
    SaveIniSetting("Vantelo", "Login", "MainResize", "False");
    SaveIniSetting("Vantelo", "FlashData", "NaviFlg", "1");
    MainScreen& s = Screen();
    // Replaces the name given by Screen(). It must happen before FormLoad, which builds the title.
    s.SetProgramName(QStringLiteral("zizodazudax"));
    ASSERT_TRUE(s.FormLoad());

    EXPECT_EQ(TheConfig().LoginInfo.SystemModel, 0);
    EXPECT_EQ(s.windowTitle(), "ロダミナ [テスト版] [5階層]");
    // No template step nor speed scale in the classic model; the fixed window redraws once.
    EXPECT_EQ(ChartLog(), QStringList({"ApplyChartColors", "LoadTenkoQuestions", "ClearTripView", "RedrawChart"}));
    EXPECT_FALSE(Child<QStatusBar>(s, "StatusBar1")->isEnabled());
    // Equal minimum and maximum sizes are what makes a Qt window impossible to resize.
    EXPECT_EQ(s.minimumSize(), s.maximumSize());
    EXPECT_EQ(Label(s, "lblTSelRev")->text(), "平均回転");
    EXPECT_EQ(Label(s, "lblTTemp_0")->text(), "温度");
    EXPECT_FALSE(Child(s, "lblTempScale_1")->isHidden());
    const ControlStates expected = StartupControlStates(s.CurrentControlInputs());
    ExpectStates(s, expected);
    EXPECT_TRUE(s.StateOf("menInput_1").Visible);
    EXPECT_FALSE(s.StateOf("cmdExec_0").Visible);

    // The base-configuration applier follows the switch without a restart.
    TheConfig().PreferenceConfig.NaviFlg = false;
    // The applier reads the configuration object; the stored NaviFlg is still "1" at this point.
    s.ApplyBaseConfig();
    EXPECT_EQ(s.StateOf("menInput_1"), (ControlState{false, false}));
    EXPECT_EQ(s.StateOf("Toolbar1/ReadNaviData"), (ControlState{false, false}));
    TheConfig().PreferenceConfig.NaviFlg = true;
    s.ApplyBaseConfig();
    EXPECT_EQ(s.StateOf("menInput_1"), (ControlState{true, true}));
}

TEST_F(MainScreenTest, AppliersOfTheGpsLoggerModel)
{
    MainScreen& s = Screen();
    // There is no database and no FormLoad in this test, so the model and map version are set by
    // hand before the appliers run.
    TheConfig().LoginInfo.SystemModel = 1;
    TheConfig().MapConfig.MapVersion = 2;
    SaveIniSetting("Gavrel", "ReptSection", "EditRept", "0");
    s.ApplyGavrel();
    EXPECT_EQ(s.StateOf("cmdExec_2"), (ControlState{false, false}));
    SaveIniSetting("Gavrel", "ReptSection", "EditRept", "1");
    // EditRept is read again on each call, so the changed setting takes effect in the same window.
    s.ApplyGavrel();
    EXPECT_EQ(s.StateOf("cmdExec_2"), (ControlState{true, true}));

    TheConfig().PreferenceConfig.SpeedLimit = 45;
    s.ApplyPreference();
    // The speed limit becomes the upper end of both the acceleration and the deceleration bar.
    EXPECT_EQ(Child<QProgressBar>(s, "ProgBarAcc")->maximum(), 45);
    EXPECT_EQ(Child<QProgressBar>(s, "ProgBarDec")->maximum(), 45);

    ChartLog().clear();
    s.ApplyColorConfig();
    // Colours must be in place before the redraw, or the chart would be painted with the old ones.
    EXPECT_EQ(ChartLog(), QStringList({"ApplyChartColors", "RedrawChart"}));
}

TEST_F(MainScreenTest, SetCursolAtOneHourScale)
{
    MainScreen& s = Screen();
    LoadThreeDayTrip();
    // Index 5 is the one-hour scale, 3600 visible seconds.
    s.SetTimeScale(5);
    ASSERT_EQ(TheConfig().VisibleSpan, 3600);
    // The view is centred on the cursor and kept inside the day: 10:00 is second 36000, less 1800
    // gives 34200. For 00:10 the result would be negative and becomes 0; for 23:50 it would be
    // 84000 and is held at 86400 - 3600 = 82800.
    struct {
        QTime time;
        double left, cursor;
        const char* caption;
    } cases[] = {{QTime(0, 10), 0, 600, "00:10:00"},
                 {QTime(23, 50), 82800, 85800, "23:50:00"},
                 {QTime(10, 0), 34200, 36000, "10:00:00"}};
    for (const auto& c : cases) {
        s.SetCursol(QDateTime(QDate(2024, 5, 1), c.time));
        EXPECT_EQ(s.Chart().ScaleLeft(), c.left) << c.caption;
        EXPECT_EQ(s.Chart().CursorSecond(), c.cursor) << c.caption;
        EXPECT_EQ(Label(s, "CurTime")->text(), c.caption);
        EXPECT_EQ(TheTrip().General.CurrentPage, 1);
    }
    // Combines the date of the current page with the time of the last case in the loop.
    EXPECT_EQ(s.CursolTime(), "2024/05/01 10:00:00");
}

TEST_F(MainScreenTest, SetCursolBetweenDayPages)
{
    MainScreen& s = Screen();
    LoadThreeDayTrip();
    // At 24 hours a move within the shown page does not redraw.
    s.SetCursol(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    // 09:00 is 9 x 3600 = 32400 seconds into the day.
    EXPECT_EQ(ChartLog(), QStringList({"PointerMove(32400)"}));

    ChartLog().clear();
    s.SetCursol(QDateTime(QDate(2024, 5, 3), QTime(12, 0, 5)));
    EXPECT_EQ(TheTrip().General.CurrentPage, 3);
    // The new page is loaded before the redraw and the cursor is placed last, at 12 x 3600 + 5 =
    // 43205.
    EXPECT_EQ(ChartLog(), QStringList({"LoadDayPage(0,0)", "RedrawChart", "PointerMove(43205)"}));
    EXPECT_EQ(Label(s, "RecDate")->text(), "2024/05/03");
    EXPECT_EQ(s.CursolTime(), "2024/05/03 12:00:05");

    // At a zoomed scale the same time of day on another page redraws, though the bar stays.
    s.SetTimeScale(5);
    // Sets the starting point for the next move: page 3 at noon, with the scroll bar at 43200 -
    // 1800 = 41400. Noon on page 2 needs the same bar position, so the redraw cannot come from the
    // bar changing.
    s.SetCursol(QDateTime(QDate(2024, 5, 3), QTime(12, 0)));
    ChartLog().clear();
    s.SetCursol(QDateTime(QDate(2024, 5, 2), QTime(12, 0)));
    EXPECT_EQ(ChartLog(), QStringList({"LoadDayPage(0,0)", "RedrawChart", "PointerMove(43200)"}));

    // Outside the trip's days nothing changes.
    for (const QDateTime& outside : {QDateTime(QDate(2024, 4, 30), QTime(12, 0)), QDateTime(QDate(2024, 5, 4), QTime(0, 0))}) {
        ChartLog().clear();
        // The second time, midnight on 4 May, lies one second past the end of the last page, so it
        // tests the boundary itself.
        s.SetCursol(outside);
        EXPECT_TRUE(ChartLog().isEmpty()) << outside.toString().toStdString();
        EXPECT_EQ(TheTrip().General.CurrentPage, 2);
    }
}

TEST_F(MainScreenTest, MembersWithoutTripAndCheckMarks)
{
    MainScreen& s = Screen();
    // SetUp left an empty trip, so there is no cursor time to report and moving the cursor must
    // not reach the chart.
    EXPECT_EQ(s.CursolTime(), QString());
    s.SetCursol(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    EXPECT_TRUE(ChartLog().isEmpty());

    s.SelectTraceWindow(1);
    EXPECT_TRUE(Action(s, "menGps_1")->isChecked());
    EXPECT_FALSE(Action(s, "menGps_0")->isChecked());
    // Values other than 0 and 1 are ignored and leave the current marks as they were.
    for (int mode : {2, -1}) {
        s.SelectTraceWindow(mode);
        EXPECT_TRUE(Action(s, "menGps_1")->isChecked()) << mode;
        EXPECT_FALSE(Action(s, "menGps_0")->isChecked()) << mode;
    }
    s.SelectTraceWindow(0);
    EXPECT_TRUE(Action(s, "menGps_0")->isChecked());
    EXPECT_FALSE(Action(s, "menGps_1")->isChecked());
    // Entry 0 was checked just before, so there is a mark for this call to remove.
    s.NonSelectTraceWindow();
    EXPECT_FALSE(Action(s, "menGps_0")->isChecked());

    s.ViewFftWindow(true);
    EXPECT_TRUE(Action(s, "menViewData_3")->isChecked());

    // Address look-ups: no map software, then a map without an address search answer.
    QString address, lat = "x", lon = "y";
    // The reason for a failed look-up is returned in the address text itself, next to the false
    // result.
    EXPECT_FALSE(s.GetAddress(2100000, 8100000, address));
    EXPECT_EQ(address, "地図ソフト未インストール");
    TheConfig().MapConfig.MapVersion = 2;
    EXPECT_FALSE(s.GetAddress(2100000, 8100000, address));
    EXPECT_EQ(address, "未捕捉");
    // lat and lon start with text, so this shows that a failed search empties them.
    EXPECT_FALSE(s.GetLocation(QString(), lat, lon));
    EXPECT_TRUE(lat.isEmpty() && lon.isEmpty());
}

TEST_F(MainScreenTest, SetTimeScaleKeepsTheCursorSecondAndCursorStopsAtTheEdge)
{
    MainScreen& s = Screen();
    LoadThreeDayTrip();
    // Text that is not a time counts as second 0, as the logged PointerMove(0) shows.
    Label(s, "CurTime")->setText("no time");
    s.SetTimeScale(7);
    EXPECT_TRUE(ChartLog().contains("PointerMove(0)"));
    // The flag has to be down again once SetTimeScale returns.
    EXPECT_FALSE(s.SuppressMapSync);
    Label(s, "CurTime")->setText("12:00:40");
    ChartLog().clear();
    s.SetTimeScale(9);
    EXPECT_EQ(ChartLog().first(), "TimeScaleClick(9)");
    // 12:00:40 is 12 x 3600 + 40 = 43240. The cursor second is read from the label and restored
    // after the scale change, without rounding to the minute.
    EXPECT_EQ(ChartLog().last(), "PointerMove(43240)");

    double x = s.Chart().ScaleLeft() + 5000;
    // x is passed by reference and corrected: 5000 seconds past the left edge lies outside the
    // view, so it comes back as the right edge, 60 seconds from the left.
    s.MoveChartCursor(x, true);
    EXPECT_EQ(x, s.Chart().ScaleLeft() + 60);
    // The flag shows in the frame: a line width of 2 when true, 1 when false.
    EXPECT_EQ(Child<QFrame>(s, "BoxActive")->lineWidth(), 2);
    s.MoveChartCursor(x, false);
    EXPECT_EQ(Child<QFrame>(s, "BoxActive")->lineWidth(), 1);
}

TEST_F(MainScreenTest, ShutdownWritesPlacementStartsExitProgramAndUnloadsInOrder)
{
    // A window that cannot be resized stores no placement, so this is needed for the settings
    // checked below.
    TheConfig().MainResize = true;
    const QString marker = program_.path() + "/exit-args.txt";
    QFile exitProgram(program_.path() + "/ZovedoduzeDid.exe");
    ASSERT_TRUE(exitProgram.open(QIODevice::WriteOnly));
    // A shell script that writes its arguments to the marker file, so the test can read what the
    // window passed. The first line lets Unix start it despite the .exe name.
    exitProgram.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(marker).toUtf8());
    exitProgram.close();
    // Without the execute permission the system would refuse to start the script.
    exitProgram.setPermissions(exitProgram.permissions() | QFile::ExeOwner);

    // Companion windows loaded in another order, and one window not in the list.
    QStringList closed;
    // Writes its name down when closed and then lets QWidget handle the event, so the log gives
    // the closing order.
    struct Companion : QWidget {
        QStringList* log;
        void closeEvent(QCloseEvent* e) override { *log << objectName(); QWidget::closeEvent(e); }
    };
    // Registered in an order unlike the expected one. The known windows close in a fixed sequence,
    // and DataOpen, which is not in that list, comes after them.
    const QStringList names = {"frmSettingMDI", "DataOpen", "frmDataMap", "FftForm", "frmSepDisp"};
    for (const QString& name : names) {
        auto* w = new Companion;
        w->log = &closed;
        w->setObjectName(name);
        WindowRegistry::Register(name, w);
    }

    MainScreen& s = Screen();
    s.resize(900, 640);
    s.show();
    // The negative x must be stored as MainLeft 0.
    s.move(-30, 40);
    s.close();
    EXPECT_EQ(closed, QStringList({"FftForm", "frmDataMap", "frmSepDisp", "frmSettingMDI", "DataOpen"}));
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "MainFull"), "False");
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "MainLeft"), "0");
    // Calculated from the actual width, since the window system may not grant the requested 900;
    // 900 pixels would give 13500.
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "MainWidth"), QString::number(s.width() * 15));
    // screen_ still owns the object here, so closing alone withdraws the window from the global
    // pointer and the registry.
    EXPECT_EQ(TheMainScreen(), nullptr);
    EXPECT_EQ(WindowRegistry::Find("MainScreen"), nullptr);
    // The exit program runs as a separate process, so the test waits up to ten seconds. The size
    // is checked too, because the shell creates the file before echo has written to it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && QFile(marker).size() > 0, 10000);
    QFile args(marker);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // trimmed() drops the line end that echo adds.
    EXPECT_EQ(args.readAll().trimmed(), "zizodazuda.exe");
}

TEST_F(MainScreenTest, ShutdownWritesNoPlacementWhenMinimisedOrFixed)
{
    // The first pass minimises a resizable window, the second closes a fixed one normally.
    for (bool resize : {true, false}) {
        TheConfig().MainResize = resize;
        // The window closed in the first pass is destroyed, so Screen() builds a new one under the
        // changed MainResize.
        screen_.reset();
        MainScreen& s = Screen();
        s.show();
        if (resize)
            s.setWindowState(Qt::WindowMinimized);
        s.close();
        // Both passes share one settings store, so the second check also relies on the first pass
        // having written nothing.
        EXPECT_TRUE(GetIniSetting("Vantelo", "Login", "MainWidth").isEmpty()) << resize;
        EXPECT_TRUE(GetIniSetting("Vantelo", "Login", "MainFull").isEmpty()) << resize;
    }
}

TEST_F(MainScreenTest, ResizeAndMinimise)
{
    TheConfig().MainResize = true;
    TestDb db;
    Connect(db);
    MainScreen& s = Screen();
    ASSERT_TRUE(s.FormLoad());
    s.show();
    QWidget* plane = Child(s, "GraphPlane");
    const QSize before = s.size();
    s.resize(before + QSize(200, 150));
    // The resize of a shown window may take effect only after events are processed, so the size is
    // polled.
    QTRY_COMPARE(s.size(), before + QSize(200, 150));
    // The unit scales with the plane's height: 281 pixels would give 281 / 140.5 = 2, and the
    // enlarged plane must exceed that.
    EXPECT_DOUBLE_EQ(s.ChartValueUnit, plane->height() / 140.5);
    EXPECT_GT(plane->height(), 281);
    // Fonts keep their size whatever the window's.
    EXPECT_EQ(Label(s, "CurTime")->font().pointSizeF(), s.font().pointSizeF());

    // In the compact view the satellites go with a minimised window and come back on restore.
    s.CompactView = true;
    ChartLog().clear();
    s.setWindowState(Qt::WindowMinimized);
    s.setWindowState(Qt::WindowNoState);
    // The log is filtered because changing the window state may also cause other chart calls,
    // which do not matter here.
    EXPECT_EQ(ChartLog().filter("ShowCompactWindows"), QStringList({"ShowCompactWindows(0)", "ShowCompactWindows(1)"}));
}

TEST_F(MainScreenTest, AboutOpensThroughTheRegistryAndNothingWithoutIt)
{
    MainScreen& s = Screen();
    Action(s, "menAbout")->trigger();   // no factory: nothing to show
    // Both variables are captured by reference in the factory, so they must outlive the trigger
    // below.
    int shown = 0;
    QWidget* owner = nullptr;
    WindowRegistry::RegisterFactory("frmAbout", [&](QWidget* parent) {
        auto* dialog = new QDialog(parent);
        owner = parent;
        // The zero timer fires once an event loop runs, so the dialog accepts itself after it has
        // opened. With the dialog as context, the timer is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, dialog, [dialog, &shown] { ++shown; dialog->accept(); });
        return dialog;
    });
    Action(s, "menAbout")->trigger();
    // The count is already 1 when trigger() returns, so the menu entry waits until the dialog has
    // closed.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(owner, &s);
    EXPECT_EQ(WindowRegistry::Find("frmAbout"), nullptr);   // released after it closed
}
