#pragma once
// Makes the general page "frmAdminBaseConfig", the daily-report page "frmCtrl" and the
// stop-sign check page "frmTemporarilyStopSet" pages of the settings window. Called once at start-up.
void RegisterInstallationPages();
