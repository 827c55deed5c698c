#include "masters/MasterTemplatePages.h"

#include "masters/FrmTemplate.h"
#include "settingspages/AdminMenuNodes.h"

void RegisterMasterTemplatePages()
{
    RegisterSettingsPage(QStringLiteral("frmTemplate"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmTemplate(parent); });
}
