#pragma once
// Makes the settings window, the maintenance logon and this library's settings pages
// loadable by form name (WindowRegistry::Load, the settings window's page table).
// Called once at start-up.
void RegisterSettingsWindowForms();
