// The chart's pointer and keys: the key table with its gates, keys that reach the chart from
// any control of the window, the section keys, the road-category keys over their hooks, the
// two chart menus and a search dialog that holds the cursor.
#include "chart/chart_test_pages.h"
#include "chart/GraphPlaneWidget.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ChartKeys.h"
#include "mainwindow/ChartTripView.h"
#include "mainwindow/MainScreen.h"
#include "open_route_map_standin.h"

#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QTest>
#include <QAction>
#include <QPushButton>
#include <QStatusBar>
#include <QLabel>

namespace {

// Checks the key table without a window: each row copies the base state, changes at most one field
// and asks ChartKeyFor what a single key would do. An arrow steps 10 seconds, 100 with Shift and
// 10 again with Shift and Ctrl. A step that would leave the shown range is refused, not cut short
// at the edge.
TEST(ChartKeyTable, StepsAndGates)
{
    // A page of 7200 samples from 08:00, the cursor at 08:01:40, the chart at 1 hour from 08:00.
    ChartKeyState base;
    base.TripOpen = true;
    // Times are seconds of the day: 28900 is 8 × 3600 + 100, so a Shift step to the left lands
    // exactly on ScaleLeft, 28800, which still counts as inside.
    base.CursorSecond = 28900;
    base.ScaleLeft = 28800;
    // The extra 6.25 seconds are the margin to the right of the hour and put the edge at 32406.25.
    // That is why a step from 32396 to 32406 is accepted and one from 32397 to 32407 is not.
    base.ScaleWidth = 3600 + 6.25;
    base.PointerOnChart = true;
    base.PageStartSecond = 28800;
    // The samples cover 28800 to 35999, because 28800 + 7200 is one past the last. S is therefore
    // accepted at 35999 and refused at 36000 and at 28799.
    base.PageSamples = 7200;
    using A = ChartKeyAction;
    struct Case {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Mods;
        std::function<void(ChartKeyState&)> Change;
        A Action;
        // The expected cursor second. In rows that expect None it is filler and goes unchecked.
        qint32 Second;
    };
    // Rows without a change still need something to call, because invoking an empty std::function
    // throws.
    const auto none = [](ChartKeyState&) {};
    // The gates differ by key. S, E and H need the pointer on the chart, while W works without it;
    // a search dialog stops S but lets E through; a logger trip stops H, W and C. The "shift left"
    // row also carries KeypadModifier, which must not hide the Shift beside it: 28900 - 100 =
    // 28800.
    const Case cases[] = {
        {"right", Qt::Key_Right, {}, none, A::MoveCursor, 28910},
        {"left", Qt::Key_Left, {}, none, A::MoveCursor, 28890},
        {"shift right", Qt::Key_Right, Qt::ShiftModifier, none, A::MoveCursor, 29000},
        {"shift left", Qt::Key_Left, Qt::ShiftModifier | Qt::KeypadModifier, none, A::MoveCursor, 28800},
        {"shift ctrl right", Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, none, A::MoveCursor, 28910},
        {"left of the range", Qt::Key_Left, Qt::ShiftModifier, [](ChartKeyState& s) { s.CursorSecond = 28850; }, A::None, 28850},
        {"into the margin", Qt::Key_Right, {}, [](ChartKeyState& s) { s.CursorSecond = 32396; }, A::MoveCursor, 32406},
        {"beyond the margin", Qt::Key_Right, {}, [](ChartKeyState& s) { s.CursorSecond = 32397; }, A::None, 32397},
        {"S", Qt::Key_S, {}, none, A::OpenSection, 28900},
        {"S off the chart", Qt::Key_S, {}, [](ChartKeyState& s) { s.PointerOnChart = false; }, A::None, 28900},
        {"S before the first sample", Qt::Key_S, {}, [](ChartKeyState& s) { s.CursorSecond = 28799; }, A::None, 28799},
        {"S after the last sample", Qt::Key_S, {}, [](ChartKeyState& s) { s.CursorSecond = 36000; }, A::None, 36000},
        {"S on the last sample", Qt::Key_S, {}, [](ChartKeyState& s) { s.CursorSecond = 35999; }, A::OpenSection, 35999},
        {"S with a search dialog", Qt::Key_S, {}, [](ChartKeyState& s) { s.SearchDialogLoaded = true; }, A::None, 28900},
        {"E", Qt::Key_E, {}, none, A::CloseSection, 28900},
        {"E off the chart", Qt::Key_E, {}, [](ChartKeyState& s) { s.PointerOnChart = false; }, A::None, 28900},
        {"E with a search dialog", Qt::Key_E, {}, [](ChartKeyState& s) { s.SearchDialogLoaded = true; }, A::CloseSection, 28900},
        {"H", Qt::Key_H, {}, none, A::MarkRoadPoint, 28900},
        {"H off the chart", Qt::Key_H, {}, [](ChartKeyState& s) { s.PointerOnChart = false; }, A::None, 28900},
        {"H on a logger trip", Qt::Key_H, {}, [](ChartKeyState& s) { s.LoggerTrip = true; }, A::None, 28900},
        {"W off the chart", Qt::Key_W, {}, [](ChartKeyState& s) { s.PointerOnChart = false; }, A::WriteRoadPoints, 28900},
        {"W on a logger trip", Qt::Key_W, {}, [](ChartKeyState& s) { s.LoggerTrip = true; }, A::None, 28900},
        {"C", Qt::Key_C, {}, none, A::ClearRoadPoints, 28900},
        {"C on a logger trip", Qt::Key_C, {}, [](ChartKeyState& s) { s.LoggerTrip = true; }, A::None, 28900},
        {"Esc", Qt::Key_Escape, {}, none, A::ClearSection, 28900},
        {"other key", Qt::Key_X, {}, none, A::None, 28900},
        {"no trip", Qt::Key_Right, {}, [](ChartKeyState& s) { s.TripOpen = false; }, A::None, 0},
    };
    for (const Case& c : cases) {
        ChartKeyState s = base;
        c.Change(s);
        const ChartKeyStep step = ChartKeyFor(c.Key, c.Mods, s);
        EXPECT_EQ(step.Action, c.Action) << c.Name;
        if (step.Action != A::None) {
            EXPECT_EQ(step.Second, c.Second) << c.Name;
        }
    }
}

// Shows a real MainScreen with one day page loaded and the cursor at 28900, so the tests can send
// keys and mouse events to its controls. Trip, configuration, hooks and window registry outlive a
// single test, so SetUp and TearDown between them put these back.
class ChartKeysTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        // Must come before the window is built: Plane() later casts the window's chart to
        // ChartTripView without a check.
        InstallChartTripView();
        screen_ = std::make_unique<MainScreen>();
        screen_->resize(1000, 700);
        // Page 1 is replaced by one that starts at 08:00, second 28800, with a sample for each of
        // the next 7200 seconds. The seconds used in the tests refer to this page.
        TripRecords t = ChartTestTrip(1, 7200);
        t.OpDataPages[1] = ChartTestPage(QDateTime(QDate(2026, 7, 1), QTime(8, 0)), 7200, 1);
        TheTrip() = t;
        screen_->show();
        // If the window is not exposed, the ASSERT keeps the test body from running, since its
        // pointer and focus steps need a window on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
        screen_->Chart().LoadDayPage(true, true);
        screen_->GraphPlane_MouseMove(28900);
    }
    void TearDown() override
    {
        // The hooks go first. Their lambdas capture locals of the test body by reference, and
        // those locals are already gone when TearDown runs.
        SetRoadCategoryKeyHooks({});
        MainScreen::SetPopupHook({});
        // The window is destroyed before the registry and the trip are cleared, so it does not
        // outlive the data it shows.
        screen_.reset();
        MainScreen::SetChartViewFactory({});
        WindowRegistry::Reset();
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }
    QWidget* Plane() { return static_cast<ChartTripView&>(screen_->Chart()).Plane(); }
    double Cursor() { return screen_->Chart().CursorSecond(); }
    // Reads the "text" property by object name, so labels, edits and buttons can be asked alike.
    // The name must exist, because the result of findChild is used without a null check.
    QString text(const char* name) { return screen_->findChild<QObject*>(QLatin1String(name))->property("text").toString(); }
    // Puts the mouse pointer on or off the chart; the cursor line then goes back to `second`
    // (the platform may report the pointer's move to the chart).
    void PointerOnChart(bool on, qint32 second)
    {
        QCursor::setPos(on ? Plane()->mapToGlobal(Plane()->rect().center()) : Plane()->mapToGlobal(QPoint(-300, -300)));
        // Moves already queued have to be handled before the cursor line is set; handled later,
        // they would overwrite `second`.
        QCoreApplication::processEvents();
        screen_->GraphPlane_MouseMove(second);
    }

    // Records the message boxes and answers yes/no questions from a prepared list. Declared before
    // screen_, it is also destroyed after it.
    ScopedDialogService dialogs_;
    std::unique_ptr<MainScreen> screen_;
};

TEST_F(ChartKeysTest, KeysReachTheChartFromAnyControlAndMarkASection)
{
    ASSERT_EQ(Cursor(), 28900);
    EXPECT_EQ(text("CurTime"), QStringLiteral("08:01:40"));
    QComboBox* drivers = screen_->findChild<QComboBox*>(QStringLiteral("lstDriver"));
    drivers->setFocus();
    QTest::keyClick(drivers, Qt::Key_Right);
    EXPECT_EQ(Cursor(), 28910);
    QTest::keyClick(drivers, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Cursor(), 29010);
    // Ctrl turns the Shift step back into a 10-second one: 29010 becomes 29000, which is 28800 +
    // 200 or 08:03:20.
    QTest::keyClick(screen_->findChild<QPushButton*>(QStringLiteral("cmdRedraw")), Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Cursor(), 29000);
    EXPECT_EQ(text("CurTime"), QStringLiteral("08:03:20"));

    // S and E only with the pointer over the chart.
    PointerOnChart(false, 29000);
    QTest::keyClick(screen_.get(), Qt::Key_S);
    EXPECT_TRUE(text("txtSecTimeStart").isEmpty());
    PointerOnChart(true, 29000);
    QTest::keyClick(drivers, Qt::Key_S);
    EXPECT_EQ(text("txtSecTimeStart"), QStringLiteral("08:03:20"));
    // One Shift step moves the cursor from 29000 to 29100, so the section ends at 08:05:00, 100
    // seconds after its start. The average speed is expected once both ends are set.
    QTest::keyClick(drivers, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(drivers, Qt::Key_E);
    EXPECT_EQ(text("txtSecTimeEnd"), QStringLiteral("08:05:00"));
    EXPECT_FALSE(text("txtSectAvgSpeed").isEmpty());
    QTest::keyClick(drivers, Qt::Key_Escape);
    EXPECT_TRUE(text("txtSecTimeStart").isEmpty());
    EXPECT_TRUE(text("txtSectAvgSpeed").isEmpty());
}

TEST_F(ChartKeysTest, RoadCategoryKeysOverTheirHooks)
{
    QStringList calls;
    // Stands in for the editor's list of points: MakeRoadCategoryEvent raises it, MarkedPointCount
    // reports it, and the second half of the test sets it by hand.
    int marked = 0;
    RoadCategoryKeyHooks hooks;
    // The category code travels through the reference parameter. The 24 set here must turn up in
    // the Make call that follows, together with the cursor second and page 1.
    hooks.AddRoadCategoryPoint = [&](qint32 second, int& code) {
        calls << QStringLiteral("Add(%1)").arg(second);
        code = 24;
        return true;
    };
    hooks.MakeRoadCategoryEvent = [&](qint32 second, qint32 page, int code) {
        calls << QStringLiteral("Make(%1,%2,%3)").arg(second).arg(page).arg(code);
        ++marked;
    };
    // W decides by this count: with 0 it does nothing, with 3 it reports that a motorway has no
    // end point, and with 2 it asks before writing.
    hooks.MarkedPointCount = [&] { return marked; };
    hooks.DeleteRoadCategories = [&](bool clear) {
        calls << QStringLiteral("Delete(%1)").arg(clear);
        return true;
    };
    hooks.WriteRoadCategories = [&] {
        calls << QStringLiteral("Write");
        return true;
    };
    SetRoadCategoryKeyHooks(hooks);
    // H needs the pointer over the chart, so it is placed there before the keys are sent.
    PointerOnChart(true, 28900);

    QTest::keyClick(screen_.get(), Qt::Key_W);   // nothing marked
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(screen_.get(), Qt::Key_H);
    QTest::keyClick(screen_.get(), Qt::Key_W);
    // Three presses of H give three Add/Make pairs. No Write follows, because neither the W at
    // count 0 nor the one at count 3 gets that far.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("Add(28900)"), QStringLiteral("Make(28900,1,24)"), QStringLiteral("Add(28900)"),
                                  QStringLiteral("Make(28900,1,24)"), QStringLiteral("Add(28900)"),
                                  QStringLiteral("Make(28900,1,24)")}));
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("道路区分設定エラー"));
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("高速道路の終点が設定されていません。"));

    calls.clear();
    dialogs_->entries.clear();
    marked = 2;
    // The answers are used in order: no to the first W, yes to the second W, yes to C. Three
    // questions therefore lead to one Write and one Delete.
    dialogs_->yesNoAnswers = {false, true, true};
    QTest::keyClick(screen_.get(), Qt::Key_W);   // declined
    QTest::keyClick(screen_.get(), Qt::Key_W);
    QTest::keyClick(screen_.get(), Qt::Key_C);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("Write"), QStringLiteral("Delete(1)")}));
    ASSERT_EQ(dialogs_->entries.size(), 3);
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("道路区分を書き込みます。よろしいですか？"));
    EXPECT_EQ(dialogs_->entries[2].text, QStringLiteral("道路区分を全て消去します。よろしいですか？"));

    // A GPS-logger trip ignores the three keys.
    calls.clear();
    dialogs_->entries.clear();
    // This value makes the trip a logger trip. The pointer is still over the chart, so it is the
    // trip and not the pointer that stops H.
    TheTrip().General.flgOrvane = 100;
    for (auto key : {Qt::Key_H, Qt::Key_W, Qt::Key_C})
        QTest::keyClick(screen_.get(), key);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(dialogs_->entries.isEmpty());
}

// Without hooks of its own the window uses its road-category editor: H asks there.
TEST_F(ChartKeysTest, RoadCategoryKeysReachTheEditor)
{
    PointerOnChart(true, 28900);
    dialogs_->yesNoAnswers = {false};
    QTest::keyClick(screen_.get(), Qt::Key_H);
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].kind, QStringLiteral("yesno"));
    EXPECT_TRUE(dialogs_->entries[0].text.endsWith(QStringLiteral("として登録しますか？")))
        << dialogs_->entries[0].text.toStdString();
    // Declined: nothing is marked, so W does nothing.
    QTest::keyClick(screen_.get(), Qt::Key_W);
    // The count stays at the single question from H: W with nothing marked neither asks nor
    // reports an error.
    EXPECT_EQ(dialogs_->entries.size(), 1);
}

// Page buttons: nothing before the first page or after the last; at 12 hours the next day shows
// its morning, the previous day its evening.
TEST_F(ChartKeysTest, PageButtonsAtTwelveHours)
{
    TripRecords t = ChartTestTrip(1, 100);
    // Page 1 runs from 08:00 to midnight, 16 × 3600 = 57600 samples. Page 2 is a full day of 86400
    // and page 3 a single hour.
    t.OpDataPages[1] = ChartTestPage(QDateTime(QDate(2026, 7, 1), QTime(8, 0)), 57600, 1);
    t.OpDataPages.push_back(ChartTestPage(QDateTime(QDate(2026, 7, 2), QTime(0, 0)), 86400, 1));
    t.OpDataPages.push_back(ChartTestPage(QDateTime(QDate(2026, 7, 3), QTime(0, 0)), 3600, 1));
    TheTrip() = t;
    screen_->Chart().LoadDayPage(true, true);
    screen_->GraphPlane_MouseMove(28900);
    // Entry 1 is the 12-hour scale. Half of it before the cursor at 08:01:40 would be 02:01:40;
    // the chart is expected to start at the full minute, 02:02:00.
    screen_->mnuTimeScale_Click(1);
    QPushButton* previous = screen_->findChild<QPushButton*>(QStringLiteral("cmdMovePage_0"));
    QPushButton* next = screen_->findChild<QPushButton*>(QStringLiteral("cmdMovePage_1"));
    ASSERT_EQ(text("TimeLeft"), QStringLiteral("02:02:00"));
    struct Step {
        QPushButton* Button;
        const char* Page;
        const char* Left;
    };
    // The first click and the fourth meet the ends of the trip and must leave page and left edge
    // as they were. Going back, page 1 starts at 12:00:00 and not at its earlier 02:02:00.
    const Step steps[] = {{previous, "1", "02:02:00"}, {next, "2", "00:00:00"}, {next, "3", "00:00:00"},
                          {next, "3", "00:00:00"},     {previous, "2", "12:00:00"}, {previous, "1", "12:00:00"}};
    int n = 0;
    for (const Step& s : steps) {
        s.Button->click();
        EXPECT_EQ(text("PageNo"), QLatin1String(s.Page)) << n;
        EXPECT_EQ(text("TimeLeft"), QLatin1String(s.Left)) << n++;
        EXPECT_EQ(text("TimeScale"), QStringLiteral("12 Hours"));
        EXPECT_TRUE(screen_->isEnabled());
    }
}

// The switch needs the right button, Shift, Ctrl and Alt together, and caption 1. Each of the
// first three calls breaks one of these conditions and must leave the flag off.
TEST_F(ChartKeysTest, HiddenGBaselineSwitch)
{
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    QWidget* frontBack = screen_->findChild<QWidget*>(QStringLiteral("lblTGsensor_1"));
    ASSERT_NE(frontBack, nullptr);
    // Other buttons, other modifiers and the other captions do nothing.
    screen_->lblTGsensor_MouseDown(1, Qt::LeftButton, all);
    screen_->lblTGsensor_MouseDown(1, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    screen_->lblTGsensor_MouseDown(0, Qt::RightButton, all);
    EXPECT_FALSE(TheTrip().General.ShowGBaseline);
    // A real click on the label shows that the event reaches the handler, which the other steps
    // call directly.
    QTest::mouseClick(frontBack, Qt::RightButton, all);
    EXPECT_TRUE(TheTrip().General.ShowGBaseline);
    EXPECT_EQ(dialogs_->messages(), QStringList(QStringLiteral("Gセンサ　生データ　&　基準線")));
    // Switching off says nothing.
    screen_->lblTGsensor_MouseDown(1, Qt::RightButton, all);
    EXPECT_FALSE(TheTrip().General.ShowGBaseline);
    EXPECT_EQ(dialogs_->messages().size(), 1);
}

TEST_F(ChartKeysTest, PointerMenusSearchDialogHoldAndMapTrace)
{
    QStringList menus;
    // Notes the name of each menu about to pop up. The middle button adds none, so the list ends
    // with two names.
    MainScreen::SetPopupHook([&menus](QMenu* m) { menus << m->objectName(); });
    QTest::mouseClick(Plane(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseClick(Plane(), Qt::RightButton, {}, QPoint(100, 100));
    QTest::mouseClick(Plane(), Qt::MiddleButton, {}, QPoint(100, 100));
    EXPECT_EQ(menus, (QStringList{QStringLiteral("mnuTimeZoom"), QStringLiteral("menDisp")}));

    // The pointer over the plane moves the cursor to (about) the second under it.
    QTest::mouseMove(Plane(), QPoint(Plane()->width() / 2, 50));
    const double moved = Cursor();
    EXPECT_NEAR(moved, static_cast<GraphPlaneWidget*>(Plane())->secondAt(Plane()->width() / 2), 1000);

    // A search dialog holds the cursor until its tag lets one move through.
    QWidget kairi;
    // The window looks for the dialog under this name. The widget lives on the stack, so it has to
    // be unregistered before the test ends.
    WindowRegistry::Register(QStringLiteral("DialogKairi"), &kairi);
    screen_->GraphPlane_MouseMove(30000);
    EXPECT_EQ(Cursor(), moved);
    // The tag is a pass for one move: the move to 30000 goes through and empties it again.
    kairi.setProperty("Tag", QStringLiteral("1"));
    screen_->GraphPlane_MouseMove(30000);
    EXPECT_EQ(Cursor(), 30000);
    EXPECT_TRUE(kairi.property("Tag").toString().isEmpty());
    WindowRegistry::Unregister(QStringLiteral("DialogKairi"));

    // The route map's trace follows while it traces.
    RecordingRouteMap* made = nullptr;
    RegisterRecordingRouteMap(&made);
    WindowRegistry::Load(RouteMapFormName(), screen_.get());
    ASSERT_NE(made, nullptr);
    screen_->GraphPlane_MouseMove(30000);
    EXPECT_EQ(made->Calls.last(), QStringLiteral("SetTracePosition(2026/07/01 08:20:00)"));
    // An empty tag ends the tracing. The cursor then moves to a new second, so a map that still
    // followed would have recorded a call.
    made->Tag.clear();
    const int calls = int(made->Calls.size());
    screen_->GraphPlane_MouseMove(30010);
    EXPECT_EQ(made->Calls.size(), calls);

    // A scale chosen from the menu moves the map's strip too; one set from outside does not.
    made->Calls.clear();
    // The centre date has to reach the map before the scale. The cursor is at 30010, 08:20:10,
    // while the date expected is 08:20:00.
    screen_->mnuTimeScale_Click(5);
    EXPECT_EQ(made->Calls, (QStringList{QStringLiteral("SetMainCenterDate(2026/07/01 08:20:00)"), QStringLiteral("SetTimeScale(5)")}));
    made->Calls.clear();
    screen_->SetTimeScale(6);
    EXPECT_TRUE(made->Calls.filter(QStringLiteral("SetTimeScale")).isEmpty());
}

} // namespace
