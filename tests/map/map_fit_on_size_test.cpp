// A fit asked for before the map view has its size waits until the view is shown, follows the
// window's resizes while the view stays where it left it, and is given up once the map moved.
#include "map/MapFitOnSize.h"
#include "platformgui/MapView.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Window {
    Window()
    {
        auto* layout = new QVBoxLayout(&top);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new MapView(&top);
        view->setMapDir(QStringLiteral("/nonexistent"));
        layout->addWidget(view);
        fit = new MapFitOnSize(view);
        top.resize(640, 480);
    }
    // A fit as the map window's: the scale follows the view's width; counts its runs.
    void ask()
    {
        fit->request([this] {
            ++runs;
            sizes.push_back(view->size());
            view->jumpMap(139.7, 35.7, view->width() / 100, 0);
        });
    }
    QWidget top;
    MapView* view = nullptr;
    MapFitOnSize* fit = nullptr;
    int runs = 0;
    std::vector<QSize> sizes;
};

} // namespace

TEST(MapFitOnSize, WaitsForTheShownViewAndFollowsResizesUntilTheMapMoves)
{
    Window w;
    w.ask();
    EXPECT_EQ(w.runs, 0) << "fitted against a view that is not laid out";
    w.top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.top));
    ASSERT_GE(w.runs, 1);
    EXPECT_EQ(w.sizes.back(), QSize(640, 480));
    EXPECT_EQ(w.view->mapScale(), 6);

    // The window manager's resize of the new window: fitted again to the new size.
    w.top.resize(900, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.sizes.back(), QSize(900, 500));
    EXPECT_EQ(w.view->mapScale(), 9);

    // The operator pans: the map stays where it was put, and the fit is done with.
    w.view->setCenterX(139.0);
    const int runs = w.runs;
    w.top.resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.runs, runs);
    EXPECT_EQ(w.view->centerX(), 139.0);
    EXPECT_FALSE(w.fit->pending());
}

TEST(MapFitOnSize, ShownViewFitsAtOnceAndADroppedFitNeverRuns)
{
    Window w;
    w.top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.top));
    w.ask();
    EXPECT_EQ(w.runs, 1);

    Window hidden;
    hidden.ask();
    hidden.fit->drop();
    hidden.top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden.top));
    EXPECT_EQ(hidden.runs, 0);
}
