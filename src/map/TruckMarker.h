#pragma once
// Where the vehicle was at one second of the opened trip and how its arrow is drawn: the
// position entry of a second, the heading and colour of the arrow, its tail, the samples a
// locus marks, and the readouts (day, time, speed, wave value) of the second.
#include "trip/TripData.h"

#include <QColor>
#include <vector>

// Position entry of second j (1-based) of a page: j \ 10 + 1 for card data (kinds 0 and 1),
// cut to the page's last position; j for the others.
qsizetype MarkerPositionIndex(const GeneralData& header, const OpDataPage& page, qsizetype second);

struct MarkerHeading {
    int Bearing10 = 0;     // tenths of a degree clockwise from north, 0..3599 on a valid fix
    bool Valid = true;     // red arrow; false: green
    QColor Color() const { return Valid ? QColor(255, 0, 0) : QColor(0, 255, 0); }
};
// A stored heading above 9999 first becomes 10000 - h; the bearing is |h| / 10 degrees.
MarkerHeading MarkerHeadingOf(qint16 direction);

// Metres east and north from the vehicle to the arrow's tail, each rounded to whole metres.
std::pair<int, int> ArrowTailOffsets(int bearing10, int length);

// A GPS-logger readout without a fix: its heading negative or 10000 and more.
bool LoggerSampleWithoutFix(const GeneralData& header, const OpDataPage& page, qsizetype second);

struct MarkerPointTexts {
    QString Day;     // "yyyy/mm/dd"
    QString Time;    // "hh:nn:ss"
    QString Speed;
    QString Wave;
};
// The readouts of second `sample` of day page `page`; empty texts outside the trip.
MarkerPointTexts MarkerReadouts(const TripRecords& trip, qsizetype page, qsizetype sample, qint32 ecoLimit);

struct TruckMark {
    qsizetype Page = 0;
    qsizetype Sample = 0;     // second of the page
    qsizetype Position = 0;   // position entry
};
// The seconds a marker call draws: the one second (page 0: `currentPage`), or with sample 0 the
// whole trip, leaving out seconds at the position last marked and, in locus mode, seconds
// while the count since the last mark is not a multiple of `locusSpan`.
std::vector<TruckMark> TruckMarksFor(const TripRecords& trip, qsizetype sample, qsizetype page, bool locus,
                                     int locusSpan);
// The last second of the trip (the locus's end mark); Page 0 when there is none.
TruckMark LastTruckMark(const TripRecords& trip);
