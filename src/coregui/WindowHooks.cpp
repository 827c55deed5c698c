/*
 * Hooks controls so that one shared event filter can swallow some of their input, and keeps a
 * watch on the serial ports while a device window is hooked. Hooking records the widget in a
 * shared table; the filter looks up each event's receiver there and decides by its kind. Wheel
 * turns over a hooked list go to the window last named as wheel target. The port watcher starts
 * and stops with the device windows in the table, and a changed port list is passed on to the
 * windows that check devices. The main window's size limits share the same state.
 */
#include "coregui/WindowHooks.h"

#include "core/GlobalConfig.h"
#include "coregui/WindowRegistry.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSerialPortInfo>
#include <QSet>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Only these windows scroll their lists with a bar of their own.
const QStringList kWheelTargets = {QStringLiteral("DataOpen"), QStringLiteral("frmSupportBatch"),
                                   QStringLiteral("frmRptRealAndIdealSpeed")};

// The kind is a HookKind value; -1 stands for no hook. The saved bar policy matters for list views
// only.
struct HookEntry {
    int kind = -1;
    // The widget whose events are filtered besides the control (the viewport of a scroll
    // area, which receives its wheel and context-menu events).
    QPointer<QWidget> viewport;
    const QObject* viewportKey = nullptr;   // stays valid as a key after the viewport is gone
    Qt::ScrollBarPolicy previousBarPolicy = Qt::ScrollBarAsNeeded;
};

// Returning true swallows the event before the widget sees it, false lets it through.
class HookFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The table's keys are raw pointers, so an entry has to leave it no later than its widget's
// destruction. `watcher` is non-null exactly while ports are polled.
struct HookState {
    QHash<const QWidget*, HookEntry> hooked;
    QHash<const QObject*, const QWidget*> viewportOwner;   // viewport → hooked control
    QString wheelTarget;
    HookFilter* filter = nullptr;
    QPointer<QWidget> guardedWindow;
    MinSizeGuard guard;
    DevicePortLister lister;
    QStringList lastPorts;
    QTimer* watcher = nullptr;
};

HookState& state()
{
    static HookState s;
    return s;
}

HookFilter* filter()
{
    HookState& s = state();
    if (!s.filter)
        s.filter = new HookFilter;
    return s.filter;
}

// A lister that has been set replaces the system query, and its result is compared as it comes, so
// it must keep a steady order.
QStringList currentPorts()
{
    HookState& s = state();
    if (s.lister)
        return s.lister();
    // Ids and serial number are part of the entry, so another device under the same port name
    // counts as a change. A port "ttyUSB0" with neither reads "ttyUSB0|0|0|".
    QStringList ports;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
        ports << QStringLiteral("%1|%2|%3|%4")
                     .arg(p.portName())
                     .arg(p.hasVendorIdentifier() ? p.vendorIdentifier() : 0)
                     .arg(p.hasProductIdentifier() ? p.productIdentifier() : 0)
                     .arg(p.serialNumber());
    // Sorted, because the same ports listed in another order would otherwise look like a change.
    ports.sort();
    return ports;
}

bool anyDeviceWindow()
{
    for (const HookEntry& e : std::as_const(state().hooked))
        if (e.kind == static_cast<int>(HookKind::DeviceUnnamed) || e.kind == static_cast<int>(HookKind::DeviceNamed))
            return true;
    return false;
}

// To be called after every change to the table; calling it again without a change does nothing.
void updateWatcher()
{
    HookState& s = state();
    const bool wanted = anyDeviceWindow();
    if (wanted && !s.watcher) {
        // The starting list is taken before the first tick, so ports already present are not
        // reported as new.
        s.lastPorts = currentPorts();
        s.watcher = new QTimer;
        s.watcher->setInterval(1000);
        QObject::connect(s.watcher, &QTimer::timeout, [] { PollDeviceChanges(); });
        s.watcher->start();
    } else if (!wanted && s.watcher) {
        s.watcher->stop();
        delete s.watcher;
        s.watcher = nullptr;
    }
}

// Uses the pointer as a key only, because it also runs while the widget is being destroyed. An
// unknown widget is ignored.
void forget(const QWidget* widget)
{
    HookState& s = state();
    auto it = s.hooked.find(widget);
    if (it == s.hooked.end())
        return;
    if (it->viewportKey)
        s.viewportOwner.remove(it->viewportKey);
    s.hooked.erase(it);
    updateWatcher();
}

// Callers check for an existing entry first: hooking a list twice would save the hidden bar as its
// previous policy, and unhooking could not bring the bar back.
bool registerHook(QWidget* widget, int kind, QWidget* viewport = nullptr)
{
    HookState& s = state();
    HookEntry entry;
    entry.kind = kind;
    entry.viewport = viewport;
    entry.viewportKey = viewport;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget); area && kind == static_cast<int>(HookKind::ListView)) {
        entry.previousBarPolicy = area->verticalScrollBarPolicy();
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    s.hooked.insert(widget, entry);
    widget->installEventFilter(filter());
    if (viewport) {
        s.viewportOwner.insert(viewport, widget);
        viewport->installEventFilter(filter());
    }
    // A destroyed widget can no longer be unhooked by its window: forget it by itself.
    QObject::connect(widget, &QObject::destroyed, filter(), [widget] { forget(widget); });
    return true;
}

// The viewport table is asked first, since a viewport is a widget too but has no entry of its own.
// Gives -1 for anything not hooked.
int kindOf(const QObject* watched, const QWidget** control)
{
    HookState& s = state();
    const QWidget* w = nullptr;
    if (auto it = s.viewportOwner.constFind(watched); it != s.viewportOwner.constEnd())
        w = it.value();
    else if (watched->isWidgetType())
        w = static_cast<const QWidget*>(watched);
    auto it = w ? s.hooked.constFind(w) : s.hooked.constEnd();
    if (it == s.hooked.constEnd())
        return -1;
    if (control)
        *control = w;
    return it->kind;
}

bool HookFilter::eventFilter(QObject* watched, QEvent* event)
{
    const int kind = kindOf(watched, nullptr);
    switch (event->type()) {
    case QEvent::ContextMenu:
        return kind == static_cast<int>(HookKind::TextBox);
    case QEvent::KeyPress:
        if (kind == static_cast<int>(HookKind::ComboBox)) {
            // Tab and Enter go on (focus moves, the default button answers); so does Esc,
            // which the combo passes to its window's Cancel without changing itself.
            const int key = static_cast<QKeyEvent*>(event)->key();
            return !(key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter
                     || key == Qt::Key_Escape);
        }
        return false;
    case QEvent::Wheel:
        // The list never scrolls by itself: the turn is swallowed even when the target is not in
        // the list above or its window is not found.
        if (kind == static_cast<int>(HookKind::ListView)) {
            const int notches = WheelNotches(static_cast<QWheelEvent*>(event)->angleDelta().y());
            const QString target = state().wheelTarget;
            if (kWheelTargets.contains(target, Qt::CaseInsensitive))
                if (auto* owner = WindowRegistry::FindAs<ListScrollOwner>(target))
                    owner->ListScroll(notches);
            return true;
        }
        // Swallowed so that the wheel cannot change the combo's selection.
        return kind == static_cast<int>(HookKind::ComboBox);
    default:
        return false;
    }
}

} // namespace

// 240 gives 2, -120 gives -1 and 100 gives 0; 40000 wraps to -25536 and gives -212.
int WheelNotches(int delta)
{
    // The distance travels as a signed 16-bit word; C++ division drops the fraction.
    return static_cast<qint16>(delta) / 120;
}

// The wheel target is one name for all hooked lists: the last non-empty one wins, even when the
// control itself is then refused as null or already hooked.
bool HookControl(QWidget* control, const QString& ownerName)
{
    if (!ownerName.isEmpty())
        state().wheelTarget = ownerName;
    if (!control || state().hooked.contains(control))
        return false;
    if (qobject_cast<QLineEdit*>(control))
        return registerHook(control, static_cast<int>(HookKind::TextBox));
    if (auto* text = qobject_cast<QPlainTextEdit*>(control))
        return registerHook(control, static_cast<int>(HookKind::TextBox), text->viewport());
    if (auto* text = qobject_cast<QTextEdit*>(control))
        return registerHook(control, static_cast<int>(HookKind::TextBox), text->viewport());
    if (auto* view = qobject_cast<QAbstractItemView*>(control))
        return registerHook(control, static_cast<int>(HookKind::ListView), view->viewport());
    if (qobject_cast<QComboBox*>(control))
        return registerHook(control, static_cast<int>(HookKind::ComboBox));
    return false;
}

// Does not look at the kind before removing the entry, so it serves device windows as well as
// controls.
bool UnhookControl(QWidget* control)
{
    HookState& s = state();
    auto it = control ? s.hooked.find(control) : s.hooked.end();
    if (it == s.hooked.end())
        return false;
    control->removeEventFilter(filter());
    if (it->viewport)
        it->viewport->removeEventFilter(filter());
    if (it->kind == static_cast<int>(HookKind::ListView))
        if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
            area->setVerticalScrollBarPolicy(it->previousBarPolicy);
    // Without this, hooking the control again would leave two connections to the filter.
    QObject::disconnect(control, &QObject::destroyed, filter(), nullptr);
    // Comes last, because it erases the entry that `it` points to.
    forget(control);
    return true;
}

// Lifts the main window's size limits first, even if the window is then refused.
bool HookDeviceWindow(QWidget* window, const QString& name)
{
    SetMinSizeGuardEnabled(false);
    if (!window || state().hooked.contains(window))
        return false;
    registerHook(window, static_cast<int>(name.isEmpty() ? HookKind::DeviceUnnamed : HookKind::DeviceNamed));
    updateWatcher();
    return true;
}

bool UnhookWindow(QWidget* window)
{
    return UnhookControl(window);
}

int HookedKind(const QWidget* widget)
{
    auto it = state().hooked.constFind(widget);
    return it == state().hooked.constEnd() ? -1 : it->kind;
}

QString WheelTargetName() { return state().wheelTarget; }

// Takes a fresh list from the new source, so that changing the source is not itself reported as a
// device change.
void SetDevicePortLister(DevicePortLister lister)
{
    HookState& s = state();
    s.lister = std::move(lister);
    s.lastPorts = currentPorts();
}

bool PollDeviceChanges()
{
    HookState& s = state();
    const QStringList now = currentPorts();
    if (now == s.lastPorts)
        return false;
    // Stored before the notice goes out, so that a poll made from within it does not report the
    // same change again.
    s.lastPorts = now;
    NotifyDeviceChange();
    return true;
}

void NotifyDeviceChange()
{
    // Kind 1 windows pass the notice to the logger tool window, kind 0 to the logger import
    // window; each is told once however many hooked windows saw the change.
    QSet<QString> targets;
    for (const HookEntry& e : std::as_const(state().hooked)) {
        if (e.kind == static_cast<int>(HookKind::DeviceNamed))
            targets << QStringLiteral("frmGpsHardwareConfig");
        else if (e.kind == static_cast<int>(HookKind::DeviceUnnamed))
            targets << QStringLiteral("frmFNaviData");
    }
    // Called only after the walk over the table has ended, so a window may hook or unhook in
    // response. Three named device windows still lead to one call; a target that is not found is
    // skipped.
    for (const QString& name : std::as_const(targets))
        if (auto* owner = WindowRegistry::FindAs<DeviceCheckOwner>(name))
            owner->StartDeviceCheckTimer();
}

bool DeviceWatcherActive() { return state().watcher != nullptr; }

MinSizeGuard& TheMinSizeGuard() { return state().guard; }

// Only remembers the window; the limits reach it with the next ApplyMinSizeGuard.
void SetMainWindowForGuard(QWidget* window)
{
    state().guardedWindow = window;
}

// Guard off removes all limits; on, the configured MainResize decides between a minimum size and a
// fixed one.
void ApplyMinSizeGuard()
{
    HookState& s = state();
    QWidget* w = s.guardedWindow.data();
    if (!w)
        return;
    const MinSizeGuard& g = s.guard;
    if (!g.Enabled) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (TheConfig().MainResize) {
        // An earlier setFixedSize also set the maximum; unless that is raised again the window
        // could not grow.
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->setMinimumSize(g.MinWidth, g.MinHeight);
    } else {
        w->setFixedSize(g.MinWidth, g.MinHeight);
    }
}

void SetMinSizeGuardEnabled(bool enabled)
{
    state().guard.Enabled = enabled;
    ApplyMinSizeGuard();
}
