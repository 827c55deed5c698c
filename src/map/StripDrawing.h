#pragma once
// The speed strip under the map, on its own user scale: 90400 units across (the plot area
// from 3000 to 89400 holds the visible span), the height two margins and 140 units of speed
// (140 km/h, or 60 km/h with bike bands). The traces and the road band are computed here as
// plain segments and boxes; PaintSpeedStrip draws them with the grid and labels.
#include "trip/TripData.h"

#include <QColor>
#include <QDateTime>
#include <vector>

class QPainter;

struct StripScale {
    int Margin = 20;   // top and bottom margin
    double Factor = 1.0;
    int Height() const { return 2 * Margin + 140; }
    double ZeroY() const { return Height() - Margin; }
    double YOf(double speed) const { return ZeroY() - speed * Factor; }
};
// Margins 2295 / height (twips) x 20 rounded; factor 2.3333335 with bike bands.
StripScale MakeStripScale(int heightTwips, bool bikeBands);

struct StripSegment {
    double X0, Y0, X1, Y1;
};
struct StripBox {
    double X0, X1;
    QColor Color;
};

// Where the traces of a strip starting at `left` begin: the page and sample at the left edge
// (or the trip's first sample when the trip starts later) and its x. Page 0 when nothing is
// drawn.
struct StripStart {
    qsizetype Page = 0;
    qsizetype Sample = 0;
    double X = 0;
};
StripStart StripTraceStart(const TripRecords& trip, const QDateTime& left, int span);

// mode 0 speed, 1 ideal speed.
std::vector<StripSegment> BuildSpeedTrace(const TripRecords& trip, const QDateTime& left, int span, int mode,
                                          const StripScale& scale);
// The thin band under the top margin: red (logger) or green on the highway, blue elsewhere.
std::vector<StripBox> BuildRoadBand(const TripRecords& trip, const QDateTime& left, int span);

struct StripPaintOptions {
    QDateTime Left;            // invalid: no trip on the strip
    int Span = 86400;
    bool BikeBands = false;
    bool Speed = true;         // "速度"
    bool IdealSpeed = false;   // "理想速度"
    bool ShowDate = true;      // false with several trips
    bool DrawData = true;      // a trip is loaded and the window ready
    QColor Back, Line, Unit, Scale, SpeedColor;
};
// Paints the strip into `size` pixels: frame, grid and labels, then the road band and traces.
void PaintSpeedStrip(QPainter& painter, const QSize& size, const TripRecords& trip, const StripScale& scale,
                     const StripPaintOptions& options);
