#pragma once
// The chart's companion windows besides printing (summaries, spectrum, colours, the event
// legend, option names, the three search dialogs), known to the window registry by their form
// names; the colour page also to the settings window.
void RegisterChartCompanionForms();
