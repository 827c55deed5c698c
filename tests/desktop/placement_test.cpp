// Small windows placed beside what they belong to, under a real window manager at the screen
// size the test runs with (ctest runs it at two sizes): the event colour legend beside the chart
// and clear of the main window's title, menus and toolbar, and left uncovered when the compact
// view ends; the compact view's return window over no window's title. Every frame lies inside
// the screen.
#include "desktop_fixture.h"

#include "coregui/WindowHelpers.h"

#include <QLabel>
#include <QMenuBar>
#include <QToolBar>

using xcbwin::Describe;
using xcbwin::ScreenSize;
using xcbwin::Settled;

namespace {

// A window's title bar, as the window manager draws it above the window, or the title strip of
// its own that a window without the desktop's frame shows at its top.
QRect TitleBar(const QWidget* w)
{
    if (const auto* own = w->findChild<QLabel*>(QStringLiteral("lblCaption")))
        return QRect(own->mapToGlobal(QPoint(0, 0)), own->size());
    const QRect frame = w->frameGeometry();
    return QRect(frame.left(), frame.top(), frame.width(), w->geometry().top() - frame.top());
}

// A window shown without the desktop's frame, once it lies where it stays.
bool ShownUnframed(QWidget* w)
{
    if (!w || !QTest::qWaitForWindowExposed(w))
        return false;
    static_cast<void>(QTest::qWaitFor([&] { return AvailableScreenArea(w).contains(w->frameGeometry()); }, 5000));
    QTest::qWait(200);
    return true;
}

using WindowPlacementTest = DesktopWindowsTest;

} // namespace

// 表示 → 凡例: a click meant for the menus must still reach them.
TEST_F(WindowPlacementTest, LegendOpensBesideTheChartClearOfTheMenus)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(StartOnEmptyDb(db));
    Action("menColorSample")->trigger();
    QWidget* legend = WindowRegistry::Find(QStringLiteral("frmColorSample"));
    ASSERT_TRUE(Settled(legend));

    const QRect frame = legend->frameGeometry();
    const QRect area = AvailableScreenArea(legend);
    EXPECT_TRUE(area.contains(frame)) << Describe(frame) << " on " << Describe(area);
    // The main window's title bar, menus and toolbar, down to the toolbar's bottom edge.
    auto* toolbar = Child<QToolBar>(screen_.data(), QStringLiteral("Toolbar1"));
    ASSERT_NE(toolbar, nullptr);
    const QRect top(screen_->frameGeometry().topLeft(),
                    QPoint(screen_->frameGeometry().right(), toolbar->mapToGlobal(toolbar->rect().bottomLeft()).y()));
    EXPECT_FALSE(frame.intersects(top)) << "the legend " << Describe(frame) << " lies over the menus " << Describe(top)
                                        << " on " << ScreenSize();
    QWidget* chart = Child<QWidget>(screen_.data(), QStringLiteral("Frame5"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(frame.top(), chart->mapToGlobal(QPoint(0, 0)).y()) << "level with the chart's top";

    // A second 凡例 brings the same window to the front, where it is.
    Action("menColorSample")->trigger();
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmColorSample")), legend);
    EXPECT_EQ(legend->frameGeometry(), frame);
}

// 表示 → 縮小表示: the return window (通常表示) stays on top of everything, so it must lie over no
// title bar: neither the main window's nor those of 走行データ and 区間データ, nor over these two
// windows, whatever the window manager still does with an early request. These narrow windows,
// the return window too, go without the desktop's frame, whose buttons would leave their titles
// "…", and show their titles whole in strips of their own.
TEST_F(WindowPlacementTest, CompactViewReturnWindowCoversNoTitle)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(StartOnEmptyDb(db));
    Action("menMin2")->trigger();
    QWidget* zoom = WindowRegistry::Find(QStringLiteral("frmZoom"));
    QWidget* readouts = WindowRegistry::Find(QStringLiteral("frmSepDisp"));
    QWidget* section = WindowRegistry::Find(QStringLiteral("frmSepSectDisp"));
    ASSERT_TRUE(ShownUnframed(zoom));
    ASSERT_TRUE(ShownUnframed(readouts));
    ASSERT_TRUE(ShownUnframed(section));
    ASSERT_TRUE(Settled(screen_.data()));
    for (QWidget* w : {readouts, section}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        // A loaded machine's window manager may still be mapping it.
        for (int i = 0; i < 100 && w->frameGeometry() != w->geometry(); ++i)
            QTest::qWait(50);
        EXPECT_EQ(w->frameGeometry(), w->geometry()) << "framed by the window manager";
        const auto* caption = w->findChild<QLabel*>(QStringLiteral("lblCaption"));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), w->windowTitle());
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
        EXPECT_EQ(caption->mapTo(w, QPoint(0, 0)).y(), 1) << "at the top, inside the border";
    }

    const QRect frame = zoom->frameGeometry();
    const QRect area = AvailableScreenArea(zoom);
    EXPECT_TRUE(area.contains(frame)) << Describe(frame) << " on " << Describe(area);
    for (QWidget* w : {static_cast<QWidget*>(screen_.data()), readouts, section})
        EXPECT_FALSE(frame.intersects(TitleBar(w))) << "通常表示 " << Describe(frame) << " over the title of "
                                                    << w->windowTitle().toStdString() << " " << Describe(TitleBar(w))
                                                    << " on " << ScreenSize();
    for (QWidget* w : {readouts, section})
        EXPECT_FALSE(frame.intersects(w->frameGeometry())) << "通常表示 " << Describe(frame) << " over "
                                                           << w->windowTitle().toStdString() << " "
                                                           << Describe(w->frameGeometry()) << " on " << ScreenSize();
    auto* menus = screen_->menuBar();
    const QRect menuBar(menus->mapToGlobal(QPoint(0, 0)), menus->size());
    EXPECT_FALSE(frame.intersects(menuBar)) << "over the main window's menus";

    Action("menMin2")->trigger();
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmZoom")), nullptr);
}

// 表示 → 縮小表示, then 凡例 beside the compact window, then 通常表示: the normal window grows back
// beside the legend, not over it, and both stay on the screen.
TEST_F(WindowPlacementTest, BackToNormalViewLeavesTheLegendUncovered)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(StartOnEmptyDb(db));
    Action("menMin2")->trigger();
    ASSERT_TRUE(ShownUnframed(WindowRegistry::Find(QStringLiteral("frmSepSectDisp"))));
    ASSERT_TRUE(Settled(screen_.data()));
    Action("menColorSample")->trigger();
    QWidget* legend = WindowRegistry::Find(QStringLiteral("frmColorSample"));
    ASSERT_TRUE(Settled(legend));
    const int legendTop = legend->frameGeometry().top();

    Action("menMin2")->trigger();
    ASSERT_FALSE(screen_->CompactView);
    ASSERT_TRUE(Settled(screen_.data()));
    ASSERT_TRUE(Settled(legend));
    const QRect area = AvailableScreenArea(legend);
    const auto apart = [&] { return !screen_->frameGeometry().intersects(legend->frameGeometry()); };
    EXPECT_TRUE(QTest::qWaitFor(apart, 3000)) << "the main window " << Describe(screen_->frameGeometry())
                                              << " covers the legend " << Describe(legend->frameGeometry())
                                              << " on " << ScreenSize();
    EXPECT_TRUE(legend->isVisible());
    EXPECT_EQ(legend->frameGeometry().top(), legendTop) << "the legend keeps its height on the screen";
    for (QWidget* w : {static_cast<QWidget*>(screen_.data()), legend})
        EXPECT_TRUE(area.contains(w->frameGeometry())) << Describe(w->frameGeometry()) << " on " << Describe(area);
}

// 表示 → 縮小表示 shrinks the main window by its toolbar, header, readouts and status bar, the
// chart keeping its width; 通常表示 gives back the size it had, on the screen. The return window
// has a fixed border of its own without minimise, maximise or close boxes, and its title whole.
TEST_F(WindowPlacementTest, CompactViewShrinksTheMainWindowAndGivesItsSizeBack)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(StartOnEmptyDb(db));
    const QSize normal = screen_->size();
    int hidden = 0;
    for (const char* name : {"Toolbar1", "Frame1", "frPointData", "StatusBar1"})
        hidden += Child<QWidget>(screen_.data(), QLatin1String(name))->height();
    const int chartWidth = Child<QWidget>(screen_.data(), QStringLiteral("Frame5"))->width();

    Action("menMin2")->trigger();
    QWidget* zoom = WindowRegistry::Find(QStringLiteral("frmZoom"));
    ASSERT_TRUE(ShownUnframed(zoom));
    ASSERT_TRUE(ShownUnframed(WindowRegistry::Find(QStringLiteral("frmSepSectDisp"))));
    ASSERT_TRUE(Settled(screen_.data()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->height() < normal.height() - hidden / 2; }, 3000))
        << "compact " << Describe(screen_->geometry()) << ", normal " << normal.width() << "x" << normal.height()
        << " less " << hidden << " on " << ScreenSize();
    // The rows' spacing aside, the compact height is the normal one less the hidden rows.
    EXPECT_NEAR(screen_->height(), normal.height() - hidden, 16);
    EXPECT_EQ(Child<QWidget>(screen_.data(), QStringLiteral("Frame5"))->width(), chartWidth);
    EXPECT_TRUE(AvailableScreenArea(screen_.data()).contains(screen_->frameGeometry()));

    // The return window: a border of its own, no desktop frame and so none of its boxes, and
    // its title whole in its own strip at its top.
    EXPECT_EQ(zoom->frameGeometry(), zoom->geometry()) << "framed by the window manager";
    const auto* caption = zoom->findChild<QLabel*>(QStringLiteral("lblCaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("通常表示"));
    EXPECT_EQ(zoom->windowTitle(), caption->text());
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
    EXPECT_EQ(caption->mapTo(zoom, QPoint(0, 0)).y(), 1) << "at the top, inside the border";
    EXPECT_EQ(zoom->size(), QSize(1620 / 15, 855 / 15));

    Action("menMin2")->trigger();
    ASSERT_FALSE(screen_->CompactView);
    ASSERT_TRUE(Settled(screen_.data()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->size() == normal; }, 3000))
        << Describe(screen_->geometry()) << " for " << normal.width() << "x" << normal.height() << " on " << ScreenSize();
    EXPECT_TRUE(AvailableScreenArea(screen_.data()).contains(screen_->frameGeometry()))
        << Describe(screen_->frameGeometry()) << " on " << ScreenSize();
}

// 凡例 open, then 縮小表示: the legend stays in sight, above the main window and 区間データ.
TEST_F(WindowPlacementTest, LegendStaysAboveTheCompactWindows)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(StartOnEmptyDb(db));
    Action("menColorSample")->trigger();
    QWidget* legend = WindowRegistry::Find(QStringLiteral("frmColorSample"));
    ASSERT_TRUE(Settled(legend));

    Action("menMin2")->trigger();
    QWidget* section = WindowRegistry::Find(QStringLiteral("frmSepSectDisp"));
    ASSERT_TRUE(ShownUnframed(WindowRegistry::Find(QStringLiteral("frmZoom"))));
    ASSERT_TRUE(ShownUnframed(section));
    ASSERT_TRUE(Settled(screen_.data()));
    EXPECT_TRUE(legend->isVisible());
    for (QWidget* w : {static_cast<QWidget*>(screen_.data()), section})
        EXPECT_TRUE(QTest::qWaitFor([&] { return xcbwin::Above(legend, w); }, 3000))
            << "the legend " << Describe(legend->frameGeometry()) << " lies behind " << w->windowTitle().toStdString()
            << " " << Describe(w->frameGeometry()) << " on " << ScreenSize();
    Action("menMin2")->trigger();
}
