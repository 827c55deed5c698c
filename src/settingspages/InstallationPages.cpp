#include "settingspages/InstallationPages.h"

#include "settingspages/AdminMenuNodes.h"
#include "settingspages/FrmTemporarilyStopSet.h"

void RegisterInstallationPages()
{
    RegisterSettingsPage(QStringLiteral("frmTemporarilyStopSet"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmTemporarilyStopSet(parent); });
}
