#pragma once
// The map library's windows, registered with the window registry by the program at start-up.

// "frmDataMap", the route map window, and "frmSelectMap", the place picker.
void RegisterMapWindowForms();
