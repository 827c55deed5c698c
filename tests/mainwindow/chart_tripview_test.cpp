// The chart view inside the main window: a trip's first page shown at 24 hours with its
// captions and picture, the cursor readouts, a scale change around the cursor, a marked
// section, a page move and the cleared view. ZZ_CHART_SHOTS=<folder> also writes the window
// and the plane as PNG files for a look by eye.
#include "chart_test_pages.h"
#include "core/ChartColors.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "core/WindowRegistry.h"
#include "mainwindow/ChartTripView.h"
#include "mainwindow/GraphPlaneWidget.h"
#include "mainwindow/MainScreen.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>

namespace {

class ChartTripViewTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        const auto& table = ChartColorSlots();
        for (size_t i = 0; i < table.size(); ++i)
            TheConfig().ColorConfig.ChartColors[i] = table[i].Default;
        TheConfig().PreferenceConfig.SpeedLimit = 30;
        TheConfig().PreferenceConfig.UnitTime = 2;
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        InstallChartTripView();
        screen_ = std::make_unique<MainScreen>();
        for (const char* name : {"menViewData_0", "menViewData_1", "menViewEventData", "menViewTempData_0"})
            if (QAction* a = screen_->findChild<QAction*>(QLatin1String(name)))
                a->setChecked(true);
        screen_->resize(1000, 700);
    }
    void TearDown() override
    {
        screen_.reset();
        MainScreen::SetChartViewFactory({});
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }
    QString text(const char* name) const
    {
        const QObject* o = screen_->findChild<QObject*>(QLatin1String(name));
        EXPECT_NE(o, nullptr) << name;
        return o ? o->property("text").toString() : QString();
    }
    ChartTripView& view() { return static_cast<ChartTripView&>(screen_->Chart()); }
    void shoot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZZ_CHART_SHOTS");
        if (folder.isEmpty())
            return;
        screen_->grab().save(folder + QStringLiteral("/") + name + QStringLiteral("_window.png"));
        view().Plane()->grabPlane().save(folder + QStringLiteral("/") + name + QStringLiteral("_plane.png"));
    }

    ScopedDialogService dialogs_;
    std::unique_ptr<MainScreen> screen_;
};

TEST_F(ChartTripViewTest, OpenPageCursorScaleSectionPageAndClear)
{
    TripRecords t = ChartTestTrip(1);
    t.General.RegNumber = QStringLiteral("品川100あ1");
    t.General.Drivers[0] = {201, 0, QString(), QStringLiteral("運転 太郎")};
    t.OpDataPages.push_back(ChartTestPage(QDateTime(QDate(2026, 7, 2), QTime(0, 0)), 7200, 1));
    for (size_t i = 30001; i <= 50000; ++i)
        t.OpDataPages[1].RoadStrip[i] = 1;
    screen_->show();
    // As the open command does: clear the view, load the trip, show its first page.
    view().ClearTripView();
    TheTrip() = t;
    view().LoadDayPage(true, true);
    EXPECT_EQ(text("PageNo"), QStringLiteral("1"));
    EXPECT_EQ(text("RecDate"), QStringLiteral("2026/07/01"));
    EXPECT_EQ(text("txtTruckNo"), QStringLiteral("品川100あ1"));
    EXPECT_EQ(text("TimeScale"), QStringLiteral("24 Hours"));
    EXPECT_EQ(text("TimeRight"), QStringLiteral("24:00:00"));
    EXPECT_EQ(text("lblFlowScale_7"), QStringLiteral("40"));
    EXPECT_EQ(screen_->findChild<QComboBox*>(QStringLiteral("lstDriver"))->currentText(), QStringLiteral("運転 太郎"));
    const QImage& picture = view().Plane()->picture();
    ASSERT_FALSE(picture.isNull());
    const QSize size = picture.size();
    const ChartGeometry& g = view().Plane()->chartGeometry();
    EXPECT_EQ(picture.pixelColor(int(PixelX(g, size, 40000)), int(PixelY(g, size, 3))), QColor(0, 255, 0));
    EXPECT_EQ(picture.pixelColor(int(PixelX(g, size, 70000)), int(PixelY(g, size, 3))), QColor(0, 0, 255));

    view().PointerMove(36000);
    EXPECT_EQ(text("CurTime"), QStringLiteral("10:00:00"));
    EXPECT_EQ(text("SpeedDisp"), QStringLiteral("50"));
    EXPECT_EQ(text("RevDisp"), QStringLiteral("1400"));
    EXPECT_TRUE(view().Plane()->cursorVisible());
    EXPECT_DOUBLE_EQ(view().CursorSecond(), 36000);

    // 1 hour around the cursor; the redraw hides the cursor and empties the readouts.
    screen_->mnuTimeScale_Click(5);
    EXPECT_DOUBLE_EQ(view().ScaleLeft(), 34200);
    EXPECT_EQ(text("TimeLeft"), QStringLiteral("09:30:00"));
    EXPECT_EQ(text("TimeScale"), QStringLiteral("1 Hour"));
    EXPECT_EQ(screen_->findChild<QScrollBar*>(QStringLiteral("HScroll1"))->value(), 570);
    EXPECT_FALSE(view().Plane()->cursorVisible());
    EXPECT_TRUE(text("SpeedDisp").isEmpty());

    view().StartSection(35000);
    view().PointerMove(36800);
    EXPECT_TRUE(text("txtSectAvgSpeed").isEmpty());   // open selection: no statistics
    view().EndSection(36800);
    EXPECT_EQ(text("txtSecTimeStart"), QStringLiteral("09:43:20"));
    EXPECT_EQ(text("txtSecTimeEnd"), QStringLiteral("10:13:20"));
    EXPECT_EQ(text("txtSectAvgSpeed"), QStringLiteral("50"));
    EXPECT_EQ(text("txtSectFlow"), QStringLiteral("1.800"));
    shoot(QStringLiteral("chart_1hour_section"));

    // Next page: its captions; the scale stays.
    view().MovePage(1);
    EXPECT_EQ(text("PageNo"), QStringLiteral("2"));
    EXPECT_EQ(text("RecEnd"), QStringLiteral("01:59:59"));
    EXPECT_EQ(text("TimeScale"), QStringLiteral("1 Hour"));
    EXPECT_FALSE(view().Plane()->sectionVisible());

    view().ClearTripView();
    EXPECT_EQ(text("RecDate"), QStringLiteral("9999/99/99"));
    EXPECT_TRUE(text("PageNo").isEmpty());
    EXPECT_EQ(TheTrip().General.ID, 0);
    // Without a trip a scale change does nothing.
    screen_->mnuTimeScale_Click(0);
    EXPECT_EQ(text("TimeScale"), QStringLiteral("1 Hour"));
}

} // namespace
