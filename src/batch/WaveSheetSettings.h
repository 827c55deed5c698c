#pragma once
// The wave ranking's sheet settings as the custom tabulation dialog keeps them
// (Vantelo/Ranking): which keys fill which box depends on the installation's vehicle kinds
// (BBMode 0 standard vehicles, 1 business motorcycles, 2 both).
#include "core/BatchCondition.h"

#include <QString>
#include <array>

struct WaveSheetBoxes {
    // txtEdit(0) to txtEdit(4): safety, normal, unit distance, motorcycle safety, motorcycle normal.
    std::array<QString, 5> Text;
    bool BackColor = true;
    bool AddLine = true;
    bool TaniKyoriAcc = true;
    bool TaniKyoriDeAcc = true;
};

WaveSheetBoxes ReadWaveSheetSettings(qint32 bbMode);
// Writes the zone keys of the vehicle kinds the installation knows, then the unit distance and
// the four flags, whether or not their boxes are enabled.
void WriteWaveSheetSettings(qint32 bbMode, const BatchWaveSheetOptions& options);
// The boxes as numbers, in the record the ranking reads.
BatchWaveSheetOptions WaveSheetOptionsOf(const WaveSheetBoxes& boxes);
// A box's text as a number: cut at a NUL, trimmed; anything not a number reads as 0.
qint32 BoxNumber(const QString& text);
