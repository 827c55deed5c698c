/*
 * Keeps one unowned pointer to the main window, null until it is set.
 */
#include "core/MainScreenInterface.h"

namespace {
MainScreenInterface* g_mainScreen = nullptr;
}

MainScreenInterface* TheMainScreen()
{
    return g_mainScreen;
}

void SetTheMainScreen(MainScreenInterface* screen)
{
    g_mainScreen = screen;
}
