#pragma once
// Registers the trip maintenance forms (entry forms, correction) with the window registry, so
// that the trip list, the import windows and the main window open them by name, and the
// roll-call question page "点呼" with the settings window.
void RegisterTripListForms();
