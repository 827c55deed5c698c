#pragma once
// The chart companion windows known to the window registry by their form names.
void RegisterChartWindowForms();
