/*
 * Hands the settings window a factory that builds a new FrmTemplate under the given parent.
 */
#include "masters/MasterTemplatePages.h"

#include "masters/FrmTemplate.h"
#include "settings/AdminMenuNodes.h"

void RegisterMasterTemplatePages()
{
    RegisterSettingsPage(QStringLiteral("frmTemplate"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmTemplate(parent); });
}
