// A GPS logger's whole 16 MB flash (256 sectors) written full, about 465,000 records with
// satellite counts: the largest image a logger can hand over.
#pragma once

#include "devices/WholeFlashImage.h"
#include "fixtures/LoggerGenerator.h"

inline constexpr int kFullFlashSectors = 256;

inline loggergen::FlashImage FullFlashImage()
{
    const int perSector = (kMtkSectorSize - kMtkSectorHeaderSize) / MtkRecordSize(kMtkFormatSatellites);
    loggergen::Script script;
    script.at(loggergen::JapanTime(2024, 3, 4, 0, 0, 0));
    // A drive round a square block by block, so that the positions stay on land.
    for (int cycle = 0; int(script.Points.size()) < kFullFlashSectors * perSector; ++cycle) {
        const double heading = (cycle % 4) * 90;
        script.drive(60, 0, 50, heading).drive(600, 50, 50, heading).drive(60, 50, 0, heading).stop(60);
    }
    script.Points.resize(size_t(kFullFlashSectors) * perSector);
    return loggergen::WriteFlashImage(script, {0, kFullFlashSectors});
}
