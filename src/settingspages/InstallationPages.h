#pragma once
// Makes the stop-sign check page "frmTemporarilyStopSet" a page of the settings window.
// Called once at start-up.
void RegisterInstallationPages();
