#pragma once
// Behaviour the standard controls lack, added to chosen windows and controls through event
// filters: text boxes without a context menu, list views whose wheel notches go to their
// owner's own scroll bar, combo boxes deaf to keys (but Tab and Enter) and to the wheel, the
// main window's minimum (or fixed) size, and device-change notices for the logger windows.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// A window that scrolls a list with a scroll bar of its own ("DataOpen", "frmSupportBatch",
// "frmRptRealAndIdealSpeed"). It registers itself in the WindowRegistry under that name.
class ListScrollOwner {
public:
    virtual ~ListScrollOwner() = default;
    // notches: wheel distance / 120, fraction dropped (positive away from the user).
    virtual void ListScroll(int notches) = 0;
};

// A window that starts its device-check timer on a device arrival or removal.
class DeviceCheckOwner {
public:
    virtual ~DeviceCheckOwner() = default;
    virtual void StartDeviceCheckTimer() = 0;
};

// Hook kinds, as the system numbers them.
enum class HookKind { DeviceUnnamed = 0, DeviceNamed = 1, TextBox = 2, ListView = 3, ComboBox = 4 };

// Hooks a control: a QLineEdit/QPlainTextEdit/QTextEdit becomes kind 2, an item view kind 3,
// a QComboBox kind 4; any other control is left alone. A non-empty ownerName becomes the
// window whose ListScroll receives the wheel notches of hooked list views.
// False when the control is missing, of another type, or already hooked (nothing changes then).
bool HookControl(QWidget* control, const QString& ownerName = QString());
// False when the control was not hooked.
bool UnhookControl(QWidget* control);
// Hooks a top-level window for device notices: with a name kind 1 (the main window and the
// logger tool window; notices go to the logger tool window "frmGpsHardwareConfig" when
// loaded), with an empty name kind 0 (the logger import window "frmFNaviData"). Also turns the
// minimum-size guard off.
// False when the window is missing or already hooked.
bool HookDeviceWindow(QWidget* window, const QString& name);
bool UnhookWindow(QWidget* window);
// The kind a widget is hooked with, or -1.
int HookedKind(const QWidget* widget);

// The window whose ListScroll receives wheel notches (the last owner name given to HookControl).
QString WheelTargetName();

// Device notices. A watcher compares the serial-port list once a second while a device
// window is hooked; every change counts as one arrival or removal, and each subscriber
// concerned is told once per change.
// The port list the watcher compares (QSerialPortInfo by default); tests install their own.
using DevicePortLister = std::function<QStringList()>;
void SetDevicePortLister(DevicePortLister lister);
// Compares the port list with the last one now, as the watcher's timer does; true on a change.
bool PollDeviceChanges();
// Tells the hooked windows of one device arrival or removal.
void NotifyDeviceChange();
// True while the watcher's timer runs (a device window is hooked).
bool DeviceWatcherActive();

// Wheel distance to notches: 120 → 1, −240 → −2, 60 → 0.
int WheelNotches(int delta);

// The main window's size guard (MinSizeGuard): with the guard enabled, the main window keeps at
// least (mainResize true) or exactly (false) its designed size.
struct MinSizeGuard {
    bool Enabled = false;
    int MinWidth = 0;
    int MinHeight = 0;
};
MinSizeGuard& TheMinSizeGuard();
// The window held by the guard (the main window, or the settings window in GPS-tool mode).
void SetMainWindowForGuard(QWidget* window);
// Applies the guard to the main window now (from the current MainResize setting): with the guard
// enabled the window cannot be made smaller than MinWidth x MinHeight (MainResize true) or is
// held at exactly that size (false); with it disabled the window sizes freely.
void ApplyMinSizeGuard();
// Sets Enabled and applies it.
void SetMinSizeGuardEnabled(bool enabled);
