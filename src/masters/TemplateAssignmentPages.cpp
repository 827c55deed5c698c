/*
 * Connects the template assignment pages to their hosts: two page factories go to the settings
 * window, and ChooseDefaultTemplate goes to the editor's hook, so the editor needs no include of
 * the dialog's code.
 */
#include "masters/TemplateAssignmentPages.h"

#include "masters/FrmSaveCriterionHistory.h"
#include "masters/FrmSaveTemplateTrucks.h"
#include "masters/FrmSelectTemplate.h"
#include "masters/TemplateEditorHooks.h"
#include "settings/AdminMenuNodes.h"

void RegisterMasterTemplateAssignmentPages()
{
    RegisterSettingsPage(QStringLiteral("frmSaveTemplateTrucks"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmSaveTemplateTrucks(parent); });
    RegisterSettingsPage(QStringLiteral("frmSaveCriterionHistory"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmSaveCriterionHistory(parent); });
    SetDefaultTemplateChooser(&ChooseDefaultTemplate);
}
