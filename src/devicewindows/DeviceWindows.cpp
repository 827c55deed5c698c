/*
 * Gives the window registry a factory that creates a new preset viewer under the caller's parent
 * on each call.
 */
#include "devicewindows/DeviceWindows.h"

#include "coregui/WindowRegistry.h"
#include "devicewindows/FrmDrvPref.h"

void RegisterDeviceWindowForms()
{
    WindowRegistry::RegisterFactory(QStringLiteral("frmDrvPref"),
                                    [](QWidget* parent) -> QWidget* { return new FrmDrvPref(parent); });
}
