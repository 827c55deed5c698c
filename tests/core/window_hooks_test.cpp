// Hooked controls and windows: text boxes without a context menu, wheel notches handed to the
// list's owner, the deaf combo box, device notices and the main window's size guard.
#include "core/GlobalConfig.h"
#include "coregui/WindowHooks.h"
#include "coregui/WindowRegistry.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Keeps the notch counts in the order they arrive, so a test sees both how many calls came and
// what each carried.
struct ScrollOwner : QWidget, ListScrollOwner {
    QList<int> notches;
    void ListScroll(int n) override { notches << n; }
};

struct DeviceWindow : QWidget, DeviceCheckOwner {
    DeviceWindow()
    {
        // Short and single-shot. The device test reads the interval back as 100, so a notice must
        // start the timer without changing its interval.
        tmDeviceCheck.setInterval(100);
        tmDeviceCheck.setSingleShot(true);
    }
    void StartDeviceCheckTimer() override
    {
        // Counted apart from the timer: a second start() only restarts a running QTimer, so a
        // doubled notice would not show in the timer itself.
        ++starts;
        tmDeviceCheck.start();
    }
    QTimer tmDeviceCheck;
    int starts = 0;
};

struct RecordingLineEdit : QLineEdit {
    int menus = 0;
    // Does not call the base class, so no real menu opens during the test; the count tells whether
    // the event got past the hook.
    void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
};

struct RecordingCombo : QComboBox {
    QList<int> keys;
    void keyPressEvent(QKeyEvent* e) override
    {
        // Noted before the base class acts on it. The key is still passed on, so one that slips
        // past the hook can also move the selection.
        keys << e->key();
        QComboBox::keyPressEvent(e);
    }
};

// Delta is the vertical angle, 120 for one notch, negative towards the user. sendEvent delivers at
// once and through the event filters, so the result can be checked on the next line.
void wheel(QWidget* target, int delta)
{
    QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
}

class WindowHooksTest : public ::testing::Test {
protected:
    // The registry, port lister, guard and configuration are global and outlive a test. They are
    // reset here because the registry was given windows local to the test body, and the lister
    // captures a local list by reference.
    void TearDown() override
    {
        WindowRegistry::Reset();
        SetDevicePortLister(nullptr);
        TheMinSizeGuard() = MinSizeGuard();
        TheConfig().MainResize = false;
    }
};

} // namespace

TEST_F(WindowHooksTest, WheelDistanceToNotches)
{
    // Division by 120 that drops the rest towards zero: 359 gives 2, and -60 gives 0, not -1.
    const std::pair<int, int> cases[] = {{120, 1}, {-120, -1}, {-240, -2}, {60, 0}, {-60, 0}, {0, 0}, {359, 2}, {-360, -3}};
    for (auto [delta, notches] : cases)
        EXPECT_EQ(WheelNotches(delta), notches) << delta;
}

TEST_F(WindowHooksTest, WheelOverHookedListGoesToTheOwnersListScroll)
{
    ScrollOwner owner;
    WindowRegistry::Register(QStringLiteral("DataOpen"), &owner);
    owner.resize(200, 200);
    // A local child declared after its parent is destroyed first and leaves the parent's child
    // list, so the owner does not delete it again.
    QListWidget list(&owner);
    list.setGeometry(0, 0, 200, 200);
    owner.show();
    // Far more rows than 200 pixels can show; with a list that fits, the checks for a scroll value
    // of 0 would prove nothing.
    for (int i = 0; i < 200; ++i)
        list.addItem(QString::number(i));
    const Qt::ScrollBarPolicy before = list.verticalScrollBarPolicy();

    ASSERT_TRUE(HookControl(&list, QStringLiteral("DataOpen")));
    EXPECT_EQ(HookedKind(&list), static_cast<int>(HookKind::ListView));
    EXPECT_EQ(WheelTargetName(), QStringLiteral("DataOpen"));
    EXPECT_EQ(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Sent to the viewport, where a scroll area gets its wheel events. The half notch of 60 still
    // reaches the owner, as 0.
    for (int delta : {120, -240, 60})
        wheel(list.viewport(), delta);
    EXPECT_EQ(owner.notches, (QList<int>{1, -2, 0}));
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);   // the list itself did not scroll

    // Another owner name that is not a wheel target: notches are dropped, still not scrolled.
    ScrollOwner stranger;
    WindowRegistry::Register(QStringLiteral("frmOther"), &stranger);
    // No control is hooked here, but the name still becomes the wheel target. The stranger is
    // registered and can take notches, so they are dropped because of its name alone.
    HookControl(nullptr, QStringLiteral("frmOther"));
    wheel(list.viewport(), -120);
    EXPECT_TRUE(stranger.notches.isEmpty());
    EXPECT_EQ(owner.notches.size(), 3);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);

    EXPECT_FALSE(HookControl(&list, QStringLiteral("DataOpen")));   // hooked once only
    ASSERT_TRUE(UnhookControl(&list));
    EXPECT_EQ(list.verticalScrollBarPolicy(), before);
    EXPECT_FALSE(UnhookControl(&list));
    QCoreApplication::processEvents();   // the list lays out its items
    ASSERT_GT(list.verticalScrollBar()->maximum(), 0);
    // Towards the user, because the list stands at 0 and a notch the other way could not move it.
    wheel(list.viewport(), -120);
    EXPECT_EQ(owner.notches.size(), 3);
    EXPECT_GT(list.verticalScrollBar()->value(), 0);   // unhooked, it scrolls by itself again
}

TEST_F(WindowHooksTest, TextBoxShowsNoContextMenuButStillTypes)
{
    RecordingLineEdit box;
    ASSERT_TRUE(HookControl(&box));
    EXPECT_EQ(HookedKind(&box), static_cast<int>(HookKind::TextBox));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), box.mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(&box, &menu);
    EXPECT_EQ(box.menus, 0);
    QTest::keyClicks(&box, QStringLiteral("abc"));
    EXPECT_EQ(box.text(), QStringLiteral("abc"));

    // The same event now reaches the box, which shows that the 0 above came from the hook.
    UnhookControl(&box);
    QCoreApplication::sendEvent(&box, &menu);
    EXPECT_EQ(box.menus, 1);
}

TEST_F(WindowHooksTest, ComboIgnoresKeysAndWheelButTabAndEnter)
{
    RecordingCombo combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    // Neither the first nor the last item, so that both Up and Down would have somewhere to go.
    combo.setCurrentIndex(1);
    ASSERT_TRUE(HookControl(&combo));
    EXPECT_EQ(HookedKind(&combo), static_cast<int>(HookKind::ComboBox));
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_C, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(&combo, key);
    wheel(&combo, -120);
    EXPECT_EQ(combo.currentIndex(), 1);
    // The index alone would not do, since Down followed by Up ends where it began; the recorded
    // keys show that only these three got through.
    EXPECT_EQ(combo.keys, (QList<int>{Qt::Key_Tab, Qt::Key_Return, Qt::Key_Enter}));

    // The same keys move an unhooked combo: the test would notice a hook that does nothing.
    UnhookControl(&combo);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentIndex(), 2);
}

TEST_F(WindowHooksTest, OtherControlsAreLeftAlone)
{
    QPushButton button;
    EXPECT_FALSE(HookControl(&button));
    EXPECT_EQ(HookedKind(&button), -1);
    EXPECT_FALSE(HookControl(nullptr));
    EXPECT_FALSE(UnhookWindow(&button));
}

TEST_F(WindowHooksTest, DeviceChangeStartsTheSubscribersTimerOncePerChange)
{
    QStringList ports{QStringLiteral("ttyS0")};
    // Captured by reference: changing the list below is the plugging or unplugging that the next
    // poll finds.
    SetDevicePortLister([&] { return ports; });

    QWidget mainWindow;
    DeviceWindow tool;
    DeviceWindow import;
    ASSERT_TRUE(HookDeviceWindow(&mainWindow, QStringLiteral("MainScreen")));
    EXPECT_TRUE(DeviceWatcherActive());
    EXPECT_EQ(HookedKind(&mainWindow), static_cast<int>(HookKind::DeviceNamed));

    // The logger tool window is not loaded: a change reaches nobody.
    ports << QStringLiteral("ttyUSB0");
    EXPECT_TRUE(PollDeviceChanges());
    EXPECT_EQ(tool.starts, 0);

    // Loaded and hooked itself (kind 1, as the main window): one change, one start.
    WindowRegistry::Register(QStringLiteral("frmGpsHardwareConfig"), &tool);
    ASSERT_TRUE(HookDeviceWindow(&tool, QStringLiteral("frmGpsHardwareConfig")));
    // A port that goes away is a change too. The main window and the tool are both hooked by now,
    // yet the tool's timer is started once, not twice.
    ports.removeAll(QStringLiteral("ttyUSB0"));
    EXPECT_TRUE(PollDeviceChanges());
    EXPECT_EQ(tool.starts, 1);
    EXPECT_TRUE(tool.tmDeviceCheck.isActive());
    EXPECT_EQ(tool.tmDeviceCheck.interval(), 100);
    EXPECT_FALSE(PollDeviceChanges());   // nothing changed since
    EXPECT_EQ(tool.starts, 1);

    // The import window hooks itself without a name (kind 0) and gets its own notice.
    WindowRegistry::Register(QStringLiteral("frmFNaviData"), &import);
    ASSERT_TRUE(HookDeviceWindow(&import, QString()));
    EXPECT_EQ(HookedKind(&import), static_cast<int>(HookKind::DeviceUnnamed));
    ports << QStringLiteral("ttyACM0");
    EXPECT_TRUE(PollDeviceChanges());
    // The tool has seen the removal and this new port, the import window only the new port.
    EXPECT_EQ(tool.starts, 2);
    EXPECT_EQ(import.starts, 1);

    // Unhooked while the windows still exist; with the three gone the watcher stops.
    for (QWidget* w : {static_cast<QWidget*>(&import), static_cast<QWidget*>(&tool), &mainWindow})
        EXPECT_TRUE(UnhookWindow(w));
    EXPECT_FALSE(DeviceWatcherActive());
}

TEST_F(WindowHooksTest, SizeGuardKeepsTheMainWindowAtLeastOrExactlyItsDesignedSize)
{
    QWidget main;
    main.resize(500, 400);
    SetMainWindowForGuard(&main);
    TheMinSizeGuard().MinWidth = 500;
    TheMinSizeGuard().MinHeight = 400;

    // With MainResize on, the designed size is only a lower limit: 300x600 becomes 500x600, and
    // 800x900 stays.
    TheConfig().MainResize = true;
    SetMinSizeGuardEnabled(true);
    main.resize(300, 600);
    EXPECT_EQ(main.size(), QSize(500, 600));   // each direction on its own
    main.resize(800, 900);
    EXPECT_EQ(main.size(), QSize(800, 900));

    TheConfig().MainResize = false;
    // Applies the changed setting to the window as it stands, so 800x900 goes back to 500x400
    // without a new resize. With MainResize off the size is exact, and larger is refused as well.
    ApplyMinSizeGuard();
    EXPECT_EQ(main.size(), QSize(500, 400));
    main.resize(800, 900);
    EXPECT_EQ(main.size(), QSize(500, 400));

    // Hooking a device window turns the guard off.
    QWidget logger;
    HookDeviceWindow(&logger, QStringLiteral("frmGpsHardwareConfig"));
    EXPECT_FALSE(TheMinSizeGuard().Enabled);
    // MainResize is still off, so only the disabled guard explains that 200x100 is kept.
    main.resize(200, 100);
    EXPECT_EQ(main.size(), QSize(200, 100));
    UnhookWindow(&logger);
    // The main window is local to this test, so the guard is told to let go of it before it is
    // destroyed.
    SetMainWindowForGuard(nullptr);
}
