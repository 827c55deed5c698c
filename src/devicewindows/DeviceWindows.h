#pragma once
// Makes this library's windows loadable by form name (WindowRegistry::Load): the unit preset
// viewer "frmDrvPref". Called once at start-up.
void RegisterDeviceWindowForms();
