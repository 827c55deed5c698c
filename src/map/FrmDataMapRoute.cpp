// The route map window's map content: the trip's route by speed band and a click on it, the
// map scale, the vehicle arrow with its readouts and locus, the whole-route fit, and the
// window's side of the replay and of following the main window's chart.
#include "map/FrmDataMap.h"

#include "ui_FrmDataMap.h"

#include "core/Coordinates.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "map/MapTables.h"
#include "map/TruckMarker.h"
#include "platformgui/MapView.h"

#include <QLabel>
#include <cmath>

namespace {

// Route positions are whole thousandths of a minute, and 60 minutes times 1000 makes 60000 to a
// degree: 8370000 becomes 139.5.
double Degrees(qint32 milliMinutes)
{
    return milliMinutes / 60000.0;
}

// The inverse of Degrees, rounded to the nearest unit and not cut off, so 139.5 gives 8370000
// again. A full 180 degrees is 10800000, well within 32 bits.
qint32 MilliMinutes(double degrees)
{
    return qint32(std::llround(degrees * 60000.0));
}

}   // namespace

// ---- Route ---------------------------------------------------------------------------------

void FrmDataMap::DrawTripRoute()
{
    try {
        // The section highlight has a layer of its own, so it can be cleared and drawn again
        // without touching the route figures or their indexes.
        amSectionRoot_->clearFigure();
        // Overlays go in before the lines: they then lie under the route, and their padding in
        // drawnRoute_ comes before the entries of the lines.
        DrawPlaceOverlays();
        RouteOptions options = RouteOptions::FromConfig();
        // A section's date sits in the label's "Tag" property and its time in the label's text;
        // the two are joined here. While the end is still unmarked the text does not give a time
        // and no section is passed on.
        if (ui_->picChart->sectionShown()) {
            const auto start = ParseDateTimeText(ui_->txtSecTimeStart->property("Tag").toString() + QLatin1Char(' ')
                                                 + ui_->txtSecTimeStart->text());
            const auto end = ParseDateTimeText(ui_->txtSecTimeEnd->property("Tag").toString() + QLatin1Char(' ')
                                               + ui_->txtSecTimeEnd->text());
            if (start && end)
                options.Section = std::make_pair(*start, *end);
        }
        const TripRoute route = BuildTripRoute(TheTrip(), options);
        const bool wideHit = TheConfig().MapConfig.MapVersion == 2;
        for (const RoutePolyline& line : route.Lines) {
            auto fig = std::make_shared<MapFigure>(MapFigureType::Polyline);
            for (const RouteVertex& v : line.Points)
                fig->addPoint(Degrees(v.Longitude), Degrees(v.Latitude));
            fig->setPenWidth(line.PenWidth);
            fig->setShowScale(0);
            fig->setPenColor(line.Color);
            fig->setTag(line.Tag);
            if (wideHit)
                fig->setMouseHitCheckWidth(6);
            amRoot_->addFigure(fig);
            // Pushed together with addFigure, so that a figure's index on the map is also its
            // index in drawnRoute_; amRoot_FigClick depends on this.
            drawnRoute_.push_back(line);
        }
        DrawSection(route);
        DrawKairiMarks();
    } catch (...) {
    }
}

void FrmDataMap::DrawSection(const TripRoute& route)
{
    // This only adds to the section layer. Callers clear it first, or an earlier highlight would
    // stay on the map.
    if (route.Section.Points.empty())
        return;
    auto fig = std::make_shared<MapFigure>(MapFigureType::Polyline);
    for (const RouteVertex& v : route.Section.Points)
        fig->addPoint(Degrees(v.Longitude), Degrees(v.Latitude));
    fig->setPenColor(route.Section.Color);
    fig->setPenWidth(route.Section.PenWidth);
    fig->setShowScale(0);
    amSectionRoot_->addFigure(fig);
}

void FrmDataMap::amRoot_FigClick(int figureIndex, double lon, double lat)
{
    try {
        // The acceleration points get the click first, since that mode does not need the single
        // loaded trip that the rest of this method asks for.
        if (AccDecPointClick(figureIndex, lon, lat))
            return;
        if (!singleTrip_ || TheConfig().MultiTripSelection.CountCopy > 1 || !TripLoaded())
            return;
        const std::shared_ptr<MapFigure> fig = amRoot_->figList(figureIndex);
        // The range check also drops figures that were added without an entry in drawnRoute_, such
        // as deviation marks.
        if (!fig || fig->type() != MapFigureType::Polyline || figureIndex >= int(drawnRoute_.size()))
            return;
        if (!fig->tag().contains(QLatin1Char(',')))
            return;
        const RoutePolyline& line = drawnRoute_[size_t(figureIndex)];
        // The blank entries that stand for place overlays have no points and end here.
        if (line.Points.empty())
            return;
        // The vertex drawn nearest to the click, and the position it was drawn from.
        const RouteVertex& v = line.Points[size_t(NearestRouteVertex(line, MilliMinutes(lat), MilliMinutes(lon)))];
        const TripRecords& trip = TheTrip();
        // Pages count from 1, so page 0 is refused as well as one past the last.
        if (v.Page < 1 || v.Page > Ubound(trip.OpDataPages))
            return;
        // Seconds on a page count from 1: second 1 is PageStart itself and second 3601 is one hour
        // later, hence the s - 1 below.
        const qsizetype s = PositionFirstSecond(trip.General, v.Position);
        const QDateTime t = trip.OpDataPages[size_t(v.Page)].PageStart.addSecs(s - 1);
        SetCursol(t);
        // Mind the argument order: ViewPointData takes the page first, ViewTruckPosition the
        // sample first. Both are integers, so the compiler would not notice a swap.
        ViewPointData(v.Page, s);
        ViewTruckPosition(s, v.Page);
    } catch (...) {
    }
}

// ---- Map scale ---------------------------------------------------------------------------

void FrmDataMap::mnuScale_Click(int index)
{
    try {
        if (index < 0 || index >= kMapScaleCount)
            return;
        // The ticks are set by hand to act as a single choice: all are cleared, then the chosen
        // one is set.
        for (int i = 0; i < ScaleCount; ++i)
            Action(QStringLiteral("mnuScale_%1").arg(i))->setChecked(false);
        Action(QStringLiteral("mnuScale_%1").arg(index))->setChecked(true);
        // A ready window whose map is hidden (while the whole route is fitted) keeps its scale.
        if (!InitEndFlg || !amMap_->isHidden())
            amMap_->setMapScale(index);
        // Moving the bar signals a change of value. The guard reads OFF for just that call, and
        // the catch puts ON back so that an exception cannot leave it off.
        scaleGuard_ = QStringLiteral("OFF");
        ui_->VScroll1->setValue(index);
        scaleGuard_ = QStringLiteral("ON");
        sbMapScale_->setText(MapScaleStatusText(index));
        // Must follow the scale change, because the arrow length is worked out from the map's
        // current scale.
        ResizeTruckArrows();
        // Circle marks take the new scale's radius while the deviation search is open.
        if (WindowRegistry::Find(QStringLiteral("DialogKairi")) && TheConfig().MapConfig.MapVersion == 1) {
            // Cleared first because the redraw only adds figures.
            ClearAmRoot();
            ViewRootObjectKairiTop();
        }
    } catch (...) {
        scaleGuard_ = QStringLiteral("ON");
    }
}

// ---- Marker, locus, readouts ---------------------------------------------------------------

void FrmDataMap::ViewPointData(qsizetype page, qsizetype sample)
{
    if (!TripLoaded())
        return;
    const MarkerPointTexts t = MarkerReadouts(TheTrip(), page, sample, TheConfig().PreferenceConfig.EcoLimit);
    // An empty day means there is nothing to show for this sample; the labels then keep their
    // previous texts.
    if (t.Day.isEmpty())
        return;
    ui_->lblDay->setText(t.Day);
    ui_->lblTime->setText(t.Time);
    ui_->lblSpeed->setText(t.Speed);
    ui_->lblWave->setText(t.Wave);
}

// A figure of -1 adds a new arrow, and any other index moves that arrow, or adds one if the index
// holds none. With locus set, the map is not recentred and no address is looked up.
void FrmDataMap::DrawTruckMarker(qsizetype page, qsizetype position, int figure, bool locus)
{
    const TripRecords& trip = TheTrip();
    // at() throws for a page out of range. ViewTruckPosition catches that, while ShowReplaySecond
    // passes it on to its caller.
    const OpDataPage& pg = trip.OpDataPages.at(size_t(page));
    if (position < 1 || position > Ubound(pg.Latitude) || position > Ubound(pg.Longitude))
        return;
    const double lon = Degrees(pg.Longitude[size_t(position)]);
    const double lat = Degrees(pg.Latitude[size_t(position)]);
    // The direction list may be shorter than the positions; a sample without a direction is drawn
    // with 0.
    const qint16 dir = position <= Ubound(pg.Direction) ? pg.Direction[size_t(position)] : qint16(0);
    const MarkerHeading heading = MarkerHeadingOf(dir);
    const int length = ArrowLengthFor(amMap_->mapScale());
    // The arrow has two points: point 0 is the vehicle's position, and point 1 is the tail, found
    // by going the arrow's length away from it in metres.
    const auto [east, north] = ArrowTailOffsets(heading.Bearing10, length);
    double tailLon = lon, tailLat = lat;
    OffsetMetres(lon, lat, east, north, &tailLon, &tailLat);
    std::shared_ptr<MapFigure> fig = figure >= 0 ? amTruck_->figList(figure) : nullptr;
    if (!fig) {
        fig = std::make_shared<MapFigure>(MapFigureType::Arrow);
        fig->setArrowType(3);
        fig->setArrowAngle(15);
        fig->setArrowDir(2);
        fig->setArrowUnitType(1);
        fig->setPenWidth(0);
        fig->setShowScale(0);
        fig->setArrowLength(length);
        fig->addPoint(lon, lat);
        fig->addPoint(tailLon, tailLat);
        fig->setPenColor(heading.Color());
        fig->setBrushColor(heading.Color());
        // The bearing is stored as text in the tag because ResizeTruckArrows needs it later to
        // place the tail for another scale.
        fig->setTag(QString::number(heading.Bearing10));
        amTruck_->addFigure(fig);
    } else {
        fig->setPoint(0, lon, lat);
        fig->setPoint(1, tailLon, tailLat);
        fig->setArrowLength(length);
        fig->setTag(QString::number(heading.Bearing10));
        fig->setPenColor(heading.Color());
        fig->setBrushColor(heading.Color());
    }
    if (!locus) {
        amMap_->jumpMap(lon, lat, amMap_->mapScale(), MapDirection);
        QString address;
        MainScreenInterface* main = TheMainScreen();
        if (ui_->mnuViewAddress->isChecked() && main
            && main->GetAddress(pg.Latitude[size_t(position)], pg.Longitude[size_t(position)], address))
            sbAddress_->setText(QStringLiteral("住所 :") + address);
    }
}

void FrmDataMap::ViewTruckPosition(qsizetype sample, qsizetype page)
{
    try {
        if (!TripLoaded())
            return;
        const TripRecords& trip = TheTrip();
        const bool locus = replay_.ViewMode == 1;
        // Colours an arrow that is no longer the newest of the locus; an index without a figure is
        // ignored.
        auto blue = [this](int index) {
            if (auto f = amTruck_->figList(index)) {
                f->setPenColor(QColor(0, 0, 255));
                f->setBrushColor(QColor(0, 0, 255));
            }
        };
        for (const TruckMark& m : TruckMarksFor(trip, sample, page, locus, LocusSpan)) {
            const int n = amTruck_->getFigureCount();
            int figure = -1;
            // Outside the locus the newest arrow is moved, so one arrow follows the vehicle. In
            // the locus every mark adds an arrow and the one before it turns blue.
            if (n > 0) {
                if (locus)
                    blue(n - 1);
                else
                    figure = n - 1;
            }
            DrawTruckMarker(m.Page, m.Position, figure, locus);
            ViewPointData(m.Page, m.Sample);
        }
        // The loop leaves its last arrow in the heading colour, so it is turned blue here. With
        // three marks, arrows 0 to 2 end up blue and the trip's last position is added as arrow 3
        // in its heading colour.
        if (locus) {
            if (amTruck_->getFigureCount() > 0)
                blue(amTruck_->getFigureCount() - 1);
            const TruckMark last = LastTruckMark(trip);
            // Page 0 means the trip has no last mark to draw.
            if (last.Page > 0) {
                DrawTruckMarker(last.Page, last.Position, -1, true);
                ViewPointData(last.Page, last.Sample);
            }
        }
    } catch (...) {
    }
}

void FrmDataMap::ResizeTruckArrows()
{
    // The scale can be set before the vehicle layer exists.
    if (!amTruck_)
        return;
    const int length = ArrowLengthFor(amMap_->mapScale());
    for (int i = 0; i < amTruck_->getFigureCount(); ++i) {
        const auto fig = amTruck_->figList(i);
        if (!fig || fig->type() != MapFigureType::Arrow)
            continue;
        const auto [east, north] = ArrowTailOffsets(int(std::nearbyint(fig->tag().toDouble())), length);
        double lon = 0, lat = 0;
        // Point 0, the vehicle's position, stays fixed; only the tail moves, so the arrow keeps
        // its place and bearing at every scale.
        OffsetMetres(fig->pointX(0), fig->pointY(0), east, north, &lon, &lat);
        fig->setArrowLength(length);
        fig->setPoint(1, lon, lat);
    }
    amMap_->refreshDraw();
}

void FrmDataMap::ViewLocus()
{
    if (!TripLoaded())
        return;
    try {
        // Cleared in both directions: the locus starts without the single arrow, and switching it
        // off removes the whole trail.
        amTruck_->clearFigure();
        if (ui_->tbLocus->isChecked()) {
            replay_.ViewMode = 1;
            // ViewMode must be 1 before ViewTruckPosition runs, since that is what makes it draw a
            // trail instead of moving one arrow.
            replay_.EnableSyncTimer(false);
            amMap_->hide();
            ViewTruckPosition(0, 0);
            // True leaves the showing of the map to this method, which does it after the catch so
            // that a failure cannot leave the map hidden.
            FitMapToRoute(true);
        } else {
            replay_.ViewMode = 0;
        }
    } catch (...) {
    }
    if (amMap_->isHidden())
        amMap_->show();
}

void FrmDataMap::FitMapToRoute(bool keepVisible)
{
    GeneralData& g = TheTrip().General;
    const GlobalConfig& config = TheConfig();
    if (config.MultiTripSelection.CountCopy > 1) {
        // g refers to the current trip's own data, so the range of the compared trips is written
        // into it and stays there after the fit.
        g.LatitudeRange = config.MultiTripSelection.LatitudeRange;
        g.LongitudeRange = config.MultiTripSelection.LongitudeRange;
    } else if (!TripLoaded()) {
        // Leaves before the map is hidden, so there is nothing to undo.
        return;
    }
    if (!keepVisible)
        amMap_->hide();
    const int s0 = amMap_->mapScale();
    try {
        const auto toDeg = [](double dms) { return DmsToMilliMinutes(dms) / 60000.0; };
        // Entries 1 and 2 are opposite limits in either order, hence the min and max; entry 0 is
        // the point the map is centred on.
        const double y1 = std::min(toDeg(g.LatitudeRange[1]), toDeg(g.LatitudeRange[2]));
        const double y2 = std::max(toDeg(g.LatitudeRange[1]), toDeg(g.LatitudeRange[2]));
        const double x1 = std::min(toDeg(g.LongitudeRange[1]), toDeg(g.LongitudeRange[2]));
        const double x2 = std::max(toDeg(g.LongitudeRange[1]), toDeg(g.LongitudeRange[2]));
        // The search starts at the highest scale index and goes down one at a time until the whole
        // range lies inside the view. Index 0 is taken even if the range does not fit, which also
        // ends the loop.
        amMap_->jumpMap(toDeg(g.LongitudeRange[0]), toDeg(g.LatitudeRange[0]), ScaleCount - 1, MapDirection);
        while (true) {
            const MapView::ViewRect r = amMap_->getViewRect();
            if ((y1 >= r.y1 && y2 <= r.y2 && x1 >= r.x1 && x2 <= r.x2) || amMap_->mapScale() == 0)
                break;
            amMap_->setMapScale(amMap_->mapScale() - 1);
        }
        // The map already has the new scale; this call brings the menu ticks, the scroll bar, the
        // status text and the arrows into line with it.
        if (amMap_->mapScale() != s0)
            mnuScale_Click(amMap_->mapScale());
    } catch (...) {
        if (amMap_->mapScale() != s0) {
            // Set directly because mnuScale_Click does not change the scale of a hidden map once
            // the window is ready.
            amMap_->setMapScale(s0);
            mnuScale_Click(s0);
        }
    }
    if (!keepVisible)
        amMap_->show();
}

// ---- Replay and following ------------------------------------------------------------------

void FrmDataMap::SetTracePosition(const QDateTime& when)
{
    // A hit of the acceleration search moves the chart: the strip's marked section goes.
    if (QWidget* find = WindowRegistry::Find(QStringLiteral("DialogFind")))
        if (find->property("Tag").toString().toDouble() > 0)
            ClearSectionRange();
    // Follow comes after the section has been cleared, so the chart does not move under a section
    // marked for its old position.
    replay_.Follow(when);
}

void FrmDataMap::SetReplayButton(const QString& caption, const QString& tip)
{
    ui_->tbTraceStart->setText(caption);
    ui_->tbTraceStart->setToolTip(tip);
}

void FrmDataMap::EnableMapMenu(bool enabled)
{
    ui_->mnuCtrl->setEnabled(enabled);
    ui_->menuScroll->setEnabled(enabled);
    for (const QString& key : RouteMapToolbarKeys()) {
        // These five actions are left out of the switch and keep whatever state they have.
        if (key == QLatin1String("tbMstPlace") || key == QLatin1String("tbEventPlace") || key == QLatin1String("tbAlertPlace")
            || key == QLatin1String("tbTraceStart") || key == QLatin1String("tbTraceStop"))
            continue;
        if (QAction* a = Action(key))
            a->setEnabled(enabled);
    }
}

bool FrmDataMap::ReplayTripLoaded() const { return TripLoaded(); }

void FrmDataMap::ShowReplaySecond(qsizetype page, qsizetype position, qsizetype second)
{
    // The replay moves figure 0 and adds an arrow only when the layer is empty, so no trail builds
    // up.
    DrawTruckMarker(page, position, amTruck_->getFigureCount() == 0 ? -1 : 0, false);
    ViewPointData(page, second);
    // Seconds count from 1, so second 1 puts the cursor exactly on PageStart.
    SetCursol(TheTrip().OpDataPages[size_t(page)].PageStart.addSecs(second - 1));
}

void FrmDataMap::ShowFollowedSecond(qsizetype second, const QDateTime& at)
{
    ViewTruckPosition(second, 0);
    SetCursol(at);
}

void FrmDataMap::EndLocus()
{
    // Unticking the button does not remove the arrows, so the layer is emptied as well.
    // replay_.ViewMode is not changed here.
    ui_->tbLocus->setChecked(false);
    amTruck_->clearFigure();
}

void FrmDataMap::StartTrace() { replay_.Start(); }

void FrmDataMap::StopTrace() { replay_.Stop(); }
