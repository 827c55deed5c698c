#pragma once
// Which colour slot colours which control of the chart frame and the readouts: the frame and
// picture backgrounds, the time and page labels, the scale labels, the readout titles and
// captions (whose three middle captions take other slots in the GPS-logger model) and the
// section captions. Applied in table order; -1 leaves that side alone.
#include <QString>
#include <vector>

struct ChartColorAssignment {
    QString Control;   // object name ("lblTempVal_0" for element 0 of an array)
    int Fore = -1;
    int Back = -1;
};

std::vector<ChartColorAssignment> ChartColorAssignments(int systemModel);
