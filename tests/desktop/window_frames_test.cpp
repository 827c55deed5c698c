// Windows under a real window manager: this program runs on its own X display with openbox
// (under-window-manager.sh), so that its windows get a desktop's title bar and borders. Where a
// window goes counts its frame: the summary in the screen's top right corner and the reports'
// print preview lie wholly on the screen, title bar included. Without such a display the tests
// are skipped.
#include "chartwindows/ChartCompanionWindows.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "coregui/WorkbookPresenter.h"
#include "mainwindow/MainScreen.h"
#include "trip/TripData.h"
#include "xcb_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using xcbwin::Describe;
using xcbwin::WaitFramed;

namespace {

// True once the window's frame lies inside the area (after the window manager has moved it).
bool WaitInside(QWidget* w, const QRect& area)
{
    return QTest::qWaitFor([w, area] { return area.contains(w->frameGeometry()); }, 5000);
}

class WindowFramesTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display with a window manager: run through under-window-manager.sh";
        WindowRegistry::Reset();
        // As the program does at start-up.
        KeepWindowsOnScreen();
    }
    void TearDown() override
    {
        WindowRegistry::Reset();
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }
};

} // namespace

// 要約 opens in the top right corner: its frame's right edge on the screen's, its title bar
// below the screen's top, so that it can be dragged and closed.
TEST_F(WindowFramesTest, SummaryOpensWithItsWholeFrameInTheTopRightCorner)
{
    MainScreen screen;
    screen.show();
    ASSERT_TRUE(WaitFramed(&screen)) << "no window manager frames the windows";
    TripRecords& t = TheTrip();
    t.General.ID = 5;
    t.General.StartTime = QDateTime(QDate(2023, 4, 1), QTime(9, 0));
    t.General.EndTime = t.General.StartTime.addSecs(3600);
    t.General.CurrentPage = 1;
    t.OpDataPages.resize(2);
    t.OpDataPages[1].PageStart = t.General.StartTime;
    RegisterChartCompanionForms();
    auto* button = screen.findChild<QPushButton*>(QStringLiteral("cmdSummary"));
    ASSERT_NE(button, nullptr);
    button->setEnabled(true);   // the in-memory trip does not go through the load that enables it
    QTest::mouseClick(button, Qt::LeftButton);
    QWidget* summary = WindowRegistry::Find(QStringLiteral("SummaryForm"));
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(WaitFramed(summary));
    const QRect area = AvailableScreenArea(summary);
    WaitInside(summary, area);
    const QRect frame = summary->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << Describe(frame) << " on " << Describe(area);
    EXPECT_EQ(frame.topRight(), area.topRight()) << Describe(frame) << " on " << Describe(area);
    EXPECT_GT(summary->geometry().top(), area.top()) << "the title bar is on the screen";
}

// The print preview of the reports is made as tall as the screen lets it, title bar included.
TEST_F(WindowFramesTest, PrintPreviewFitsTheScreenWithItsFrame)
{
    Workbook book;
    book.addSheet(QStringLiteral("PrintSheet")).setValue(1, 1, QStringLiteral("運行一覧表"));
    QRect area, frame;
    bool framed = false;
    QTimer::singleShot(0, [&] {
        QWidget* preview = QApplication::activeModalWidget();
        if (!preview) {
            ADD_FAILURE() << "no preview window";
            return;
        }
        framed = WaitFramed(preview);
        area = AvailableScreenArea(preview);
        WaitInside(preview, area);
        frame = preview->frameGeometry();
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("cmdClose")), Qt::LeftButton);
    });
    QString error;
    ASSERT_TRUE(Presenter().present(book, {}, &error)) << error.toStdString();
    ASSERT_TRUE(framed);
    EXPECT_TRUE(area.contains(frame)) << Describe(frame) << " on " << Describe(area);
}
