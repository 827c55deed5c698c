#pragma once
// Makes the vehicle template assignment page "frmSaveTemplateTrucks" (tree node 73) and the
// criteria history page "frmSaveCriterionHistory" (node 74) pages of the settings window, and
// gives the template editor its default-template dialog. Called once at start-up.
void RegisterMasterTemplateAssignmentPages();
