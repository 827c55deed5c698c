/*
 * Registers one factory for each page under its form name. Each builds a new widget under the
 * parent it is handed and ignores the integer, so no page exists until its factory runs.
 */
#include "settingspages/InstallationPages.h"

#include "settings/AdminMenuNodes.h"
#include "settingspages/FrmAdminBaseConfig.h"
#include "settingspages/FrmCtrl.h"
#include "settingspages/FrmTemporarilyStopSet.h"

void RegisterInstallationPages()
{
    RegisterSettingsPage(QStringLiteral("frmAdminBaseConfig"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmAdminBaseConfig(parent); });
    RegisterSettingsPage(QStringLiteral("frmCtrl"), [](QWidget* parent, int) -> QWidget* { return new FrmCtrl(parent); });
    RegisterSettingsPage(QStringLiteral("frmTemporarilyStopSet"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmTemporarilyStopSet(parent); });
}
