#pragma once
// What the main window shows around the chart, as plain texts: the time labels, the values at
// the cursor with the acceleration bars, the status words and the driver entry, the statistics
// of a marked section and (GPS-logger model) of the visible span, and the time the route map's
// trace marker is sent to. Captions left untouched by a model are empty optionals.
#include "trip/PointReadout.h"
#include "trip/SectionStats.h"
#include "trip/TripData.h"

#include <QString>
#include <array>
#include <optional>

// TimeLeft, TimeQuater, TimeCenter, Time3Quater, TimeRight: the seconds at 0, 1/4, 1/2, 3/4
// and 1 of the span from the left edge, rounded (halves to even), as "hh:mm:ss".
std::array<QString, 5> ChartTimeLabels(double scaleLeft, qint32 span);

// The cursor's date-time on the page: the page's date and the cursor time; 24 hours or more
// reads as the first second of the following day.
QDateTime CursorDateTime(const OpDataPage& page, qint32 second);

struct AccelerationBars {
    int ProgBarAcc = 0;
    int ProgBarDec = 0;
    QString lblAcc = QStringLiteral("0");
    QString lblDec = QStringLiteral("0");
    bool AccRed = false;   // red from 75 %, else the readout text colour
    bool DecRed = false;
};
// The bars of a signed speed change against the limit; none when the limit is not above 0.
std::optional<AccelerationBars> AccelerationBarsFor(qint32 change, qint32 limit);

// The driver list entry to select for driver slot `slot` with `count` entries; -1 for none.
int DriverListEntry(int slot, int count);

struct CursorReadouts {
    QString CurTime;
    bool Filled = false;   // false: no trip, or a trip being opened; only CurTime is set
    QString SpeedDisp, DistDisp, txtOverDist;
    std::optional<QString> RevDisp, MileageDsp, AccFlowDsp;
    std::array<std::optional<QString>, 4> lblTempVal;
    std::optional<QString> lblGX, lblGY, lblGZ;
    std::optional<AccelerationBars> Bars;
    QString StatusText;
    int DriverSlot = 0;
};

struct CursorReadoutSettings {
    PointSettings Point;
    qint32 SpeedLimit = 30;   // the bars' 100 %
    static CursorReadoutSettings FromConfig();
};

CursorReadouts CursorReadoutsAt(const GeneralData& header, const OpDataPageArray& pages, qint32 second,
                                bool isOpening, const CursorReadoutSettings& settings);

struct SectionCaptions {
    QString txtSectAvgSpeed, lblSectRev, txtSectMileage, txtSectDist, txtSectFlow, txtEneLoss;
};
// A time typed "hh:nn:ss" on the page's date.
QDateTime SectionTime(const OpDataPage& page, const QString& hms);
// The section's captions. An end before the start gives the reversed section; a section that
// cannot be computed shows "--" throughout.
SectionCaptions SectionCaptionsFor(const GeneralData& header, const OpDataPageArray& pages, QDateTime start,
                                   QDateTime end, double baseSpeed = SectionBaseSpeed());

// GPS-logger model: average speed, distance and wave value of the visible span, shown in
// RevDisp, AccFlowDsp and MileageDsp.
struct SpanCaptions {
    QString RevDisp, AccFlowDsp, MileageDsp;
};
SpanCaptions SpanCaptionsFor(const GeneralData& header, const OpDataPageArray& pages, const OpDataPage& page,
                             const QString& timeLeft, const QString& timeRight,
                             double baseSpeed = SectionBaseSpeed());
