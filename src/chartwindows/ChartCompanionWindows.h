#pragma once
// The chart's companion windows besides printing (summaries, spectrum, colours, option names),
// known to the window registry by their form names; the colour page also to the settings window.
void RegisterChartCompanionForms();
