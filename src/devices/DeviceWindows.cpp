/*
 * Registers the factory that builds a FrmDrvPref window for the name "frmDrvPref".
 */
#include "devices/DeviceWindows.h"

#include "coregui/WindowRegistry.h"
#include "devices/FrmDrvPref.h"

void RegisterDeviceWindowForms()
{
    WindowRegistry::RegisterFactory(QStringLiteral("frmDrvPref"),
                                    [](QWidget* parent) -> QWidget* { return new FrmDrvPref(parent); });
}
