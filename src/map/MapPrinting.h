#pragma once
// The route map's two prints. "印刷" composes one page: a heading band with the readouts at
// the cursor (one trip) or the legend of the compared trips, the speed-band legend, the map
// as shown, the speed strip with its cursor, a snapshot of an open search dialog and the
// scale texts at the foot; all placed in a user scale taken from the pictures' own sizes.
// "選択印刷" prints the map alone, north up at the view's centre and scale, true to the scale
// on paper. Both draw with QPainter on the printer the report printer set-up prepared.
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <functional>

class QPrinter;
class MapView;

// The page's user scale and the positions derived from it (see MapPrintGeometry()).
struct MapPrintGeometry {
    bool Portrait = true;
    double r = 0;         // portrait: width ÷ height of the page; landscape: height ÷ width
    int k = 2;            // 2 portrait, 1 landscape
    double W = 0;         // strip width when the strip is shown, else map width
    int U = 0;            // W rounded
    int c = 0;            // height unit of the heading
    double ScaleWidth = 0;    // the page's user-scale extent
    double ScaleHeight = 0;
    int b = 0;            // heading band height, top of the map
    int S = 0;            // top of the strip
    int H = 0;            // text line of the heading fields
};

// pageWidthTwips/pageHeightTwips: the page in twips (taken as whole numbers); map and strip:
// the pictures' sizes; strip ignored unless stripShown.
MapPrintGeometry ComputeMapPrintGeometry(bool portrait, double pageWidthTwips, double pageHeightTwips, QSize map,
                                         bool stripShown, QSize strip);

// What "印刷" puts on its page, as the window hands it over.
struct MapPrintPage {
    QImage Map;
    bool StripShown = false;
    QImage Strip;
    // The strip's cursor line in the strip's own scale (0..ScaleWidth across, 0..ScaleHeight).
    bool CursorVisible = false;
    double CursorX1 = 0, CursorY1 = 0, CursorY2 = 0;
    double StripScaleWidth = 1, StripScaleHeight = 1;
    // A snapshot of the open search dialog (null: none) and where it stands against the map
    // window (screen x of both and the window's width).
    QImage Dialog;
    int DialogLeft = 0, WindowLeft = 0, WindowWidth = 1;
    // Heading: with at most one trip the readouts; with 2..15 trips the legend.
    int TripCount = 0;
    QString Day, Time, Speed, Wave;
    std::array<QColor, 16> TripColors{};    // 1..TripCount
    std::array<QString, 16> TripIds;        // 1..TripCount
    bool BikeBands = false;
    std::array<QColor, 6> BandColors{};
    QString MapScaleText, TimeScaleText;
};

// The six speed-band legend texts of the printed page.
QStringList PrintBandTexts(bool bikeBands);

// Prints the page on `printer` (its orientation and page size as the set-up left them). A
// failure once drawing has begun aborts the job: a file output is removed and a printer job
// cancelled, so no half page remains. afterDrawingBegan runs after the first drawing and
// lets a test break the job there. True when the page went out.
bool PrintRouteMapPage(QPrinter& printer, const MapPrintPage& page,
                       const std::function<void()>& afterDrawingBegan = {});

// Prints the map alone on `printer`, north up at the view's centre and scale, so that one
// millimetre on paper is the scale's denominator in millimetres on the ground; the view's
// rotation is put back afterwards. Same failure rule as above.
bool PrintSelectedMap(QPrinter& printer, MapView& map, const std::function<void()>& afterDrawingBegan = {});

// Run by the route map's two print commands once drawing has begun; tests set it to break a
// job there. Empty by default.
std::function<void()>& MapPrintInterruption();
