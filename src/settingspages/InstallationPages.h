#pragma once
// Makes the general page "frmAdminBaseConfig" and the stop-sign check page
// "frmTemporarilyStopSet" pages of the settings window. Called once at start-up.
void RegisterInstallationPages();
