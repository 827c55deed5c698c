#pragma once
// Makes the template editor "frmTemplate" a page of the settings window. Called once at start-up.
void RegisterMasterTemplatePages();
