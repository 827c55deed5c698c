// The keyboard under a real window manager, with keys and clicks given through the X server
// (real_input.h) as a user gives them: Ctrl+O opens the trip list, and while the settings window
// is open a click on the disabled main window leaves the keys with the settings window.
#include "desktop_fixture.h"
#include "real_input.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>

namespace {

bool WaitActive(QWidget* w)
{
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 5000);
}

// Records the window of every widget that receives a key press, and whether a window was
// activated.
class KeyWatcher : public QObject {
public:
    explicit KeyWatcher(QWidget* activated) : activated_(activated) { qApp->installEventFilter(this); }
    ~KeyWatcher() override { qApp->removeEventFilter(this); }
    QList<QWidget*> KeyWindows;
    bool Activated = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType())
            KeyWindows << static_cast<QWidget*>(watched)->window();
        if (event->type() == QEvent::WindowActivate && watched == activated_)
            Activated = true;
        return false;
    }

private:
    QWidget* activated_;
};

class KeyboardFocusTest : public DesktopWindowsTest {
protected:
    void SetUp() override
    {
        DesktopWindowsTest::SetUp();
        if (!IsSkipped() && !realinput::Available())
            GTEST_SKIP() << "needs an X display with a window manager and XTEST: run through under-window-manager.sh";
    }
    // The main window on an empty database of the full schema, framed and active.
    void StartActive(TestDb& db)
    {
        ASSERT_NO_FATAL_FAILURE(StartOnEmptyDb(db));
        screen_->activateWindow();
        ASSERT_TRUE(WaitActive(screen_.data()));
    }
};

} // namespace

TEST_F(KeyboardFocusTest, CtrlOOpensTheTripList)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(StartActive(db));
    QAction* open = Action("OpenMenue");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O)) << "the menu entry shows no shortcut";

    bool listed = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* list = WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen"));
        if (!list || !list->isVisible())
            return;
        listed = true;
        watch.stop();
        QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
    });
    watch.start();
    ASSERT_TRUE(realinput::Type(realinput::Letter('o'), true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed; }, 5000)) << "Ctrl+O opened nothing";
}

// ツール → 設定, then a click on the main window beside the settings window, then a key.
TEST_F(KeyboardFocusTest, SettingsWindowKeepsTheKeysAfterAClickOnTheDisabledMainWindow)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(StartActive(db));
    OpenSettings();
    QWidget* settings = WindowRegistry::Find(QStringLiteral("frmSettingMDI"));
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(xcbwin::WaitFramed(settings));
    ASSERT_TRUE(WaitActive(settings));
    ASSERT_FALSE(screen_->isEnabled());

    // A point of the main window's chart that the settings window leaves free.
    QWidget* plane = Child<QWidget>(screen_.data(), QStringLiteral("GraphPlane"));
    ASSERT_NE(plane, nullptr);
    QPoint target;
    for (int x = 10; x < plane->width(); x += 40) {
        const QPoint p = plane->mapToGlobal(QPoint(x, plane->height() / 2));
        if (!settings->frameGeometry().contains(p)) {
            target = p;
            break;
        }
    }
    ASSERT_FALSE(target.isNull()) << "the settings window covers the whole chart";

    KeyWatcher watcher(screen_.data());
    realinput::Click(target);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Activated; }, 5000))
        << "the window manager did not focus the clicked main window";
    EXPECT_TRUE(WaitActive(settings)) << "the disabled main window kept the keyboard";

    ASSERT_TRUE(realinput::Type(realinput::kDown));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.KeyWindows.isEmpty(); }, 5000)) << "the key reached no window";
    EXPECT_EQ(watcher.KeyWindows.front(), settings);

    settings->close();
    EXPECT_TRUE(screen_->isEnabled());
}
