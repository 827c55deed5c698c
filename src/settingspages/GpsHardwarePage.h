#pragma once
// Makes the logger configuration page "frmGpsHardwareConfig" (tree node 52) a page of the
// settings window. Called once at start-up.
void RegisterGpsHardwarePage();
