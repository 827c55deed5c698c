/*
 * Registers factories in two places: the two windows go to WindowRegistry and are built with an
 * owner, while the settings page goes to RegisterSettingsPage and is built with a parent.
 * Registering creates no window; each factory call makes a new one.
 */
#include "settingspages/SettingsWindows.h"

#include "settings/AdminMenuNodes.h"
#include "settingspages/FrmIniFileCopy.h"
#include "settingspages/FrmMaintenanceLogon.h"
#include "settingspages/FrmSettingMDI.h"

#include "coregui/WindowRegistry.h"

void RegisterSettingsWindowForms()
{
    WindowRegistry::RegisterFactory(QStringLiteral("frmSettingMDI"),
                                    [](QWidget* owner) -> QWidget* { return new FrmSettingMDI(owner); });
    WindowRegistry::RegisterFactory(QStringLiteral("frmMaintenanceLogon"),
                                    [](QWidget* owner) -> QWidget* { return new FrmMaintenanceLogon(owner); });
    RegisterSettingsPage(QStringLiteral("frmIniFileCopy"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmIniFileCopy(parent); });
}
