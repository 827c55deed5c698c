/*
 * Registers a factory that builds the logger configuration page on demand and ignores the integer
 * argument.
 */
#include "settingspages/GpsHardwarePage.h"

#include "devicewindows/FrmGpsHardwareConfig.h"
#include "settings/AdminMenuNodes.h"

void RegisterGpsHardwarePage()
{
    RegisterSettingsPage(QStringLiteral("frmGpsHardwareConfig"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmGpsHardwareConfig(parent); });
}
