#pragma once
// Handing a file or folder to the desktop's program for it (the shell's "Open"), through
// xdg-open. Starting xdg-open proves nothing: where no program is registered for the type it
// ends at once with a failure status ("no method available"). So the caller waits for its answer.
#include <QString>

// True when the desktop took the file: xdg-open ended with status 0, or is still running after
// answerMs (on a desktop without its own launcher it runs the program in its place; it is then
// left running). False when xdg-open is missing, cannot start or ends with a failure status.
// While waiting, the event loop runs without user input, so windows repaint but nothing can be
// clicked.
bool OpenWithDesktopProgram(const QString& path, int answerMs = 5000);
