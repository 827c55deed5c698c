#pragma once
// Registers the master maintenance page ("frmMaster") on the settings window's tree: the
// nodes of the six masters open it with their ConfigType.
void RegisterMasterPages();
