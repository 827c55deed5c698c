#pragma once
// Makes the forms of the window libraries loadable by form name (WindowRegistry::Load).
// Called once at start-up, before the first window opens.
void RegisterMainWindowForms();
// Creates, loads and shows the main window; false when its load ended the program.
bool OpenMainScreen();
