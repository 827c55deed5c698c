// Which window lies above which, as the window manager stacks them (openbox on the program's own
// X display, under-window-manager.sh): a window the main window owns stays above it when the
// main window is raised, and nothing of a trip's load stays over the daily report that the trip
// list's 日報 opens. The stacking order and the owner are read from the X server itself.
#include "desktop_fixture.h"

#include "mainwindow/FrmSplash.h"

#include <QLabel>
#include <QLineEdit>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <vector>

using xcbwin::Above;
using xcbwin::Level;
using xcbwin::OwnerOf;
using xcbwin::Xcb;

namespace {

// Framed, and also in the window manager's stacking order.
bool WaitFramed(QWidget* w)
{
    return QTest::qWaitFor([w] { return xcbwin::IsFramed(w) && Level(w) >= 0; }, 10000);
}

// The splash banners on the screen.
int ShownSplashes()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<FrmSplash*>(w) && w->isVisible())
            ++n;
    return n;
}

// The scripted answers, also counting the banners on the screen whenever a message shows.
class SplashCountingDialogs : public ScriptedDialogService {
public:
    QList<int> SplashesAtMessage;
    void message(DialogIcon icon, const QString& title, const QString& text) override
    {
        SplashesAtMessage << ShownSplashes();
        ScriptedDialogService::message(icon, title, text);
    }
};

class OwnedWindowsTest : public DesktopWindowsTest {
protected:
    void StartFramed(TestDb& db)
    {
        ASSERT_NO_FATAL_FAILURE(Start(db));
        ASSERT_TRUE(WaitFramed(screen_.data())) << "no window manager frames the windows";
    }
    // The trip's row in the list, then its 日報 button.
    void OpenWithDailyReport()
    {
        WithTripList([this](DataOpen& list) {
            SelectTrip(list);
            QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("cmdExec_1")), Qt::LeftButton);
        });
        ASSERT_EQ(TheTrip().General.ID, tripId_);
    }
};

} // namespace

// GPS-logger model: the daily report's print preview is the top window of the program while it
// is open, with no banner of the load left on the screen.
TEST_F(OwnedWindowsTest, DailyReportPreviewOpensWithNoBannerOverIt)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(ImportLogger(db));
    ASSERT_NO_FATAL_FAILURE(StartFramed(db));
    ASSERT_EQ(TheConfig().LoginInfo.SystemModel, 1);

    bool seen = false;
    int splashes = -1;
    bool onTop = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (seen || !preview || preview->windowTitle() != QStringLiteral("印刷プレビュー"))
            return;
        seen = true;
        watch.stop();
        if (WaitFramed(preview)) {
            // Give the window manager a moment to stack whatever else is still being shown.
            QTest::qWait(200);
            splashes = ShownSplashes();
            onTop = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != preview && w->isVisible() && !Above(preview, w) && Level(w) >= 0)
                    onTop = false;
        }
        preview->reject();
    });
    watch.start();
    ASSERT_NO_FATAL_FAILURE(OpenWithDailyReport());
    ASSERT_TRUE(seen) << "no print preview";
    EXPECT_EQ(splashes, 0) << "the banner is still shown over the report";
    EXPECT_TRUE(onTop) << "a window of the program lies over the report's preview";
}

// Classic model: the report is the outside program's; its message that the program is missing
// shows with no banner beside it.
TEST_F(OwnedWindowsTest, AutoReportMessageShowsWithNoBanner)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(ImportCard(db));
    ASSERT_NO_FATAL_FAILURE(StartFramed(db));
    ASSERT_EQ(TheConfig().LoginInfo.SystemModel, 0);

    auto counting = std::make_unique<SplashCountingDialogs>();
    SplashCountingDialogs* dialogs = counting.get();
    std::unique_ptr<DialogService> previous = SetDialogService(std::move(counting));
    OpenWithDailyReport();
    const QStringList messages = dialogs->messages();
    const QList<int> splashes = dialogs->SplashesAtMessage;
    SetDialogService(std::move(previous));
    ASSERT_EQ(messages.size(), 1);
    ASSERT_TRUE(messages.front().startsWith(QStringLiteral("自動日報[Gavrel.EXE]がインストールされていません。")))
        << messages.front().toStdString();
    EXPECT_EQ(splashes, QList<int>{0}) << "the banner stands beside the message";
}

// ツール → 設定: the settings window is the main window's own. The main window, disabled, does
// not follow the pointer, and raised (as a click on it raises it) it comes up with the settings
// window still above it.
TEST_F(OwnedWindowsTest, SettingsWindowStaysAboveTheDisabledMainWindow)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(ImportLogger(db));
    ASSERT_NO_FATAL_FAILURE(StartFramed(db));
    ASSERT_NO_FATAL_FAILURE(OpenTrip());
    auto* clock = Child<QLabel>(screen_.data(), QStringLiteral("CurTime"));
    ASSERT_NE(clock, nullptr);
    const QString before = clock->text();

    OpenSettings();
    QWidget* settings = WindowRegistry::Find(QStringLiteral("frmSettingMDI"));
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(WaitFramed(settings));
    EXPECT_FALSE(screen_->isEnabled());
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_EQ(OwnerOf(settings), xcb_window_t(screen_->winId()));

    // The pointer across the chart moves no cursor.
    QWidget* plane = Child<QWidget>(screen_.data(), QStringLiteral("GraphPlane"));
    ASSERT_NE(plane, nullptr);
    for (int x : {plane->width() / 4, plane->width() / 2, plane->width() * 3 / 4})
        QTest::mouseMove(plane, QPoint(x, plane->height() / 2));
    EXPECT_EQ(clock->text(), before);

    // Another window of the desktop over both, then the main window raised: once it is above
    // that window, the settings window must be above it.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(300, 200);
    other.show();
    ASSERT_TRUE(WaitFramed(&other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Above(&other, settings); }));
    screen_->raise();
    screen_->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Above(screen_.data(), &other); })) << "the main window was not raised";
    EXPECT_TRUE(Above(settings, screen_.data())) << "the settings window went behind the main window";

    settings->close();
    EXPECT_TRUE(screen_->isEnabled());
}
