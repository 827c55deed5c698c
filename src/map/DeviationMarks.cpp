/*
 * Picks the seconds whose speed strays from the ideal speed by at least the set width and turns
 * them into one map figure. WalkDeviationMarks does the choosing and passes each mark to a
 * callback. FindDeviationMarks collects them in a list that DeviationMarkFigure can draw, while
 * DrawDeviationMarks fills the figure directly and adds it to the layer if it holds a mark. Both
 * routes share EmptyMarkFigure and AddMark, so the marks look the same either way.
 */
#include "map/DeviationMarks.h"

#include "core/GlobalConfig.h"
#include "map/MapTables.h"
#include "map/RouteDrawing.h"
#include "platformgui/MapView.h"

#include <algorithm>
#include <cmath>

DeviationMarkOptions DeviationMarkOptions::FromConfig(int haba, int davidoru, int mapScale)
{
    const GlobalConfig& config = TheConfig();
    // Bands and colours come from the route's own options, so marks and route agree.
    const RouteOptions route = RouteOptions::FromConfig();
    DeviationMarkOptions o;
    o.Kairi_Haba = haba;
    o.Kairi_Davidoru = davidoru;
    o.MapVersion = config.MapConfig.MapVersion;
    o.MapScale = mapScale;
    o.BikeBands = route.BikeBands;
    o.BandColors = route.BandColors;
    return o;
}

int DeviationMarkRadius(int scaleIndex)
{
    static constexpr std::array<int, 17> radius = {25600, 12800, 6400, 3200, 1600, 800, 400, 200, 100,
                                                   50,    25,    12,   6,    5,    4,   3,   2};
    // Clamped before the cast, since a negative index would turn into a huge size_t.
    return radius[size_t(std::clamp(scaleIndex, 0, 16))];
}

int SpeedDeviation(quint8 speed, double idealSpeed, int deadZone)
{
    // With a dead zone of 10, a speed of 8 gives 0 even against an ideal speed of 60.
    if (int(speed) < deadZone)
        return 0;
    // The default rounding mode takes halves to the even number.
    return int(std::nearbyint(double(speed) - idealSpeed));
}

namespace {

// Calls add(mark) for each marked second in trip order; the one walk both the list and the
// figure are made from.
template <class Add>
void WalkDeviationMarks(const TripRecords& trip, const DeviationMarkOptions& options, Add add)
{
    // A width of 0 would otherwise mark every second with a heading, as no deviation is smaller
    // than 0.
    if (options.Kairi_Haba == 0)
        return;
    const GeneralData& g = trip.General;
    if (g.flgOrvane == 90)
        return;
    // Card data hold one position per ten seconds; the route reads them the same way.
    const bool tenSeconds = g.flgOrvane < 100;
    // Lives across seconds and pages because GetSpeedBand is handed the band found before.
    int band = -1;
    for (qsizetype p = 1; p <= Ubound(trip.OpDataPages); ++p) {
        const OpDataPage& pg = trip.OpDataPages[size_t(p)];
        // The shorter array sets the limit, so neither is read past its end.
        const qsizetype lastSecond = std::min(Ubound(pg.Speed), Ubound(pg.IdealSpeed));
        const qsizetype lastPosition = std::min({Ubound(pg.Direction), Ubound(pg.Latitude), Ubound(pg.Longitude)});
        for (qsizetype i = 1; i <= lastSecond; ++i) {
            // Seconds 1 to 10 read sample 1 and second 11 reads sample 2.
            const qsizetype k = tenSeconds ? (i - 1) / 10 + 1 : i;
            // k never falls as i grows, so no later second of this page has a position either.
            if (k > lastPosition)
                break;
            if (std::abs(int(pg.Direction[size_t(k)])) > 3599)
                continue;
            const quint8 speed = pg.Speed[size_t(i)];
            // Called before the width test, so unmarked seconds carry the band forward too.
            GetSpeedBand(speed, band, options.BikeBands);
            const int d = SpeedDeviation(speed, pg.IdealSpeed[size_t(i)], options.Kairi_Davidoru);
            // The sign does not matter: with a width of 10, both +10 and -10 are marked and 9 is
            // not.
            if (std::abs(d) < options.Kairi_Haba)
                continue;
            add(DeviationMark{pg.Latitude[size_t(k)], pg.Longitude[size_t(k)], band, p, i});
        }
    }
}

// The seconds of the trip: room enough for every mark.
size_t SecondsOf(const TripRecords& trip)
{
    size_t n = 0;
    // Counts a negative Ubound as 0 before it reaches the unsigned sum.
    for (qsizetype p = 1; p <= Ubound(trip.OpDataPages); ++p)
        n += size_t(std::max<qsizetype>(0, Ubound(trip.OpDataPages[size_t(p)].Speed)));
    return n;
}

std::shared_ptr<MapFigure> EmptyMarkFigure(const DeviationMarkOptions& options)
{
    auto fig = std::make_shared<MapFigure>(MapFigureType::Marks);
    if (options.MapVersion == 1) {
        fig->setBrushHatch(1);
        fig->setPenWidth(1);
        fig->setRadius(DeviationMarkRadius(options.MapScale));
    } else {
        fig->setFontSize(14);
        fig->setDetail(QStringLiteral("●"));
        fig->setFrameVisible(false);
    }
    fig->setShowScale(0);
    return fig;
}

using BandRgb = std::array<QRgb, 6>;

// Converts the colours once, so that adding a mark is only a table lookup.
BandRgb BandRgbOf(const DeviationMarkOptions& options)
{
    BandRgb rgb{};
    for (size_t b = 0; b < 6; ++b)
        rgb[b] = options.BandColors[b].rgba();
    return rgb;
}

void AddMark(MapFigure& fig, const DeviationMark& m, const BandRgb& rgb)
{
    // The clamp keeps a band of -1 inside the table by using colour 0.
    fig.addMarkRgb(m.Longitude / 60000.0, m.Latitude / 60000.0, rgb[size_t(std::clamp(m.Band, 0, 5))]);
}

} // namespace

std::vector<DeviationMark> FindDeviationMarks(const TripRecords& trip, const DeviationMarkOptions& options)
{
    std::vector<DeviationMark> marks;
    WalkDeviationMarks(trip, options, [&marks](const DeviationMark& m) { marks.push_back(m); });
    return marks;
}

std::shared_ptr<MapFigure> DeviationMarkFigure(const std::vector<DeviationMark>& marks, const DeviationMarkOptions& options)
{
    if (marks.empty())
        return nullptr;
    auto fig = EmptyMarkFigure(options);
    fig->reserveMarks(marks.size());
    const BandRgb rgb = BandRgbOf(options);
    for (const DeviationMark& m : marks)
        AddMark(*fig, m, rgb);
    return fig;
}

qsizetype DrawDeviationMarks(MapFigureLayer& layer, const TripRecords& trip, const DeviationMarkOptions& options)
{
    // Leaves before room for the whole trip is reserved.
    if (options.Kairi_Haba == 0)
        return 0;
    // Straight into the figure: a week of logger data marks some 600,000 seconds.
    auto fig = EmptyMarkFigure(options);
    fig->reserveMarks(SecondsOf(trip));
    const BandRgb rgb = BandRgbOf(options);
    WalkDeviationMarks(trip, options, [&](const DeviationMark& m) { AddMark(*fig, m, rgb); });
    // Read before the figure is moved into the layer, after which fig is empty.
    const qsizetype n = fig->pointCount();
    if (n > 0)
        layer.addFigure(std::move(fig));
    return n;
}
