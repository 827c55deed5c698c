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
// windows, whatever the window manager still does with an early request. These two narrow
// windows go without the desktop's frame, whose buttons would leave their titles "…", and show
// their titles whole in strips of their own.
TEST_F(WindowPlacementTest, CompactViewReturnWindowCoversNoTitle)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(StartOnEmptyDb(db));
    Action("menMin2")->trigger();
    QWidget* zoom = WindowRegistry::Find(QStringLiteral("frmZoom"));
    QWidget* readouts = WindowRegistry::Find(QStringLiteral("frmSepDisp"));
    QWidget* section = WindowRegistry::Find(QStringLiteral("frmSepSectDisp"));
    ASSERT_TRUE(Settled(zoom));
    ASSERT_TRUE(ShownUnframed(readouts));
    ASSERT_TRUE(ShownUnframed(section));
    ASSERT_TRUE(Settled(screen_.data()));
    for (QWidget* w : {readouts, section}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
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
