// The route map window's place layers, place overlays, deviation marks and compared-trip
// legend: the window-side half of PlaceLayers, PlaceOverlays, DeviationMarks and
// MultiTripLegend.
#include "map/FrmDataMap.h"

#include "ui_FrmDataMap.h"

#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "map/DeviationMarks.h"
#include "map/MultiTripLegend.h"
#include "map/PlaceOverlays.h"
#include "platformgui/MapView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// Private drag format. LegendEvent writes the payload as "name,index", for example "lblMulti,3",
// and splits it again on the drop; a drag without this format is not accepted at DragEnter.
const QString kLegendMime = QStringLiteral("application/x-zz-legend-label");

// "lblMulti_3" → ("lblMulti", 3); an empty name for other objects.
std::pair<QString, int> LegendLabelOf(const QObject* o)
{
    const QString name = o ? o->objectName() : QString();
    // The underscore belongs to both bases, so "lblMultiT_3" cannot match "lblMulti_", and it is
    // cut off again from the name that is returned.
    for (const char* base : {"lblMultiT_", "lblMulti_"}) {
        const QString b = QLatin1String(base);
        if (name.startsWith(b)) {
            bool ok = false;
            const int index = name.mid(b.size()).toInt(&ok);
            // A tail that is not a number, as in "lblMulti_x", falls through to the empty name and
            // -1, which LegendEvent takes as "not a legend label".
            if (ok)
                return {b.left(b.size() - 1), index};
        }
    }
    return {QString(), -1};
}

} // namespace

// ---- Place lists and layers ----------------------------------------------------------------

void FrmDataMap::LoadPlaceLists()
{
    // Assigned first because it replaces the whole object: an icon folder or address callback set
    // before this line would be lost.
    placeLayers_ = PlaceLayers(amMap_);
    placeLayers_.IconFolder = ProgramFolder();
    // The main screen is looked up at each call instead of being captured, so the callback holds
    // no pointer to it; without a main screen it reports "not found" and leaves the caller's text
    // alone.
    placeLayers_.Address = [](int32_t latitude, int32_t longitude, QString* address) {
        MainScreenInterface* main = TheMainScreen();
        QString text;
        const bool found = main && main->GetAddress(latitude, longitude, text);
        if (found && address)
            *address = text;
        return found;
    };
    const GlobalConfig& config = TheConfig();
    DbConnection& db = TheDb();
    // A failing query leaves its list empty; the map shows without those places.
    LoadPlaces(db, placeLayers_.MapPlaces);
    // Both lists go back to one blank entry whether or not their setting is on, so a reload with
    // the setting off keeps none of the places loaded earlier.
    NonEvalPlaces.assign(1, PlaceData());
    if (config.PreferenceConfig.HihyoukaCircle == 1)
        LoadNonEvalPlaces(db, NonEvalPlaces);
    StopPlaces.assign(1, PlaceData());
    if (config.UseTemporarilyStop)
        LoadTempStopPlaces(db, StopPlaces);
}

void FrmDataMap::ShowPlaceLayer(int kind)
{
    placeLayers_.ShowPlaceLayer(kind, TheTrip(), PlaceLayerOptions::FromConfig());
}

void FrmDataMap::DeletePlaceLayer(int kind)
{
    placeLayers_.DeletePlaceLayer(kind);
}

// ---- Figures under and over the route ------------------------------------------------------

void FrmDataMap::DrawPlaceOverlays()
{
    const GlobalConfig& config = TheConfig();
    // Compared trips share one set of circles: the first trip drawn puts them down.
    const int count = config.MultiTripSelection.CountCopy;
    // With three trips compared, only the pass whose MultiTripIndex is 3 goes on; the other passes
    // leave before they add figures or padding.
    if (count > 1 && config.MultiTripIndex != count)
        return;
    // Taken before drawing, so the padding after the catch also covers figures added before an
    // exception. If four overlay figures go onto an empty layer, drawnRoute_ gets four blank
    // entries and the first route line has index 4 in both.
    const int before = amRoot_->getFigureCount();
    try {
        if (config.PreferenceConfig.HihyoukaCircle == 1)
            DrawNonEvalCircles(*amRoot_, NonEvalPlaces, config.PreferenceConfig.DeadZoneRadius);
        if (config.UseTemporarilyStop)
            DrawStopPlaceMarks(*amRoot_, StopPlaces);
    } catch (...) {
    }
    // The route's clicks find their drawn line by figure index: the overlays hold places.
    for (int i = before; i < amRoot_->getFigureCount(); ++i)
        drawnRoute_.push_back(RoutePolyline{});
    amMap_->refreshDraw();
}

void FrmDataMap::DrawKairiMarks()
{
    // A width of 0 switches the marks off, and compared trips get none.
    if (kairiHaba_ == 0 || TheConfig().MultiTripSelection.CountCopy > 1)
        return;
    // DrawTripRoute calls this after its lines. Marks get no entry in drawnRoute_, so after a
    // fresh draw their indexes lie past its end and amRoot_FigClick drops them with its range
    // check.
    try {
        DrawDeviationMarks(*amRoot_, TheTrip(),
                           DeviationMarkOptions::FromConfig(kairiHaba_, kairiDavidoru_, amMap_->mapScale()));
    } catch (...) {
    }
}

// ---- Deviation display ---------------------------------------------------------------------

void FrmDataMap::DrawChartKairi()
{
    // This redraws the whole strip, so it also hides the cursor line and removes a marked section.
    RedrawChartStrip();
}

void FrmDataMap::ClearAmRoot()
{
    // The figures and drawnRoute_ are matched by index and must be emptied together; clearing one
    // alone would make a click look up the wrong line.
    amRoot_->clearFigure();
    drawnRoute_.clear();
}

void FrmDataMap::ViewRootObjectKairiTop()
{
    // DrawTripRoute only adds route figures. Call ClearAmRoot first, as mnuScale_Click does, or
    // the route is put down a second time over the old one.
    DrawTripRoute();
    amMap_->refreshDraw();
}

bool FrmDataMap::IdealSpeedItemChecked() const
{
    return ui_->mnuViewData_1->isChecked();
}

void FrmDataMap::SetIdealSpeedItemChecked(bool checked)
{
    ui_->mnuViewData_1->setChecked(checked);
}

// ---- Compared trips ------------------------------------------------------------------------

void FrmDataMap::RootTop(int n)
{
    const int count = TheConfig().MultiTripSelection.CountCopy;
    if (n < 1 || n > count)
        return;
    const QString remembered = sbAddress_->text();
    sbAddress_->setText(QStringLiteral("ルート上下入替中"));
    // repaint() paints at once; a normal update would wait for the event loop, and by then the old
    // text would be back.
    sbAddress_->repaint();
    RaiseTripRoutes(*amRoot_, n, count);
    sbAddress_->setText(remembered);
    amMap_->refreshDraw();
}

void FrmDataMap::lblMulti_Click(int index)
{
    const MultiTripSelection& sel = TheConfig().MultiTripSelection;
    // Labels count from 0 and trips from 1, so label 3 reads the start texts at 4 and raises trip
    // 4. The limit of 15 keeps index + 1 within 1 to 15.
    if (sel.CountCopy < 2 || index < 0 || index >= 15)
        return;
    double lon = 0, lat = 0;
    // If either text cannot be read the map stays where it is, but the trip's route is still
    // raised.
    if (MapTextToDegrees(sel.StartLongitudeText[size_t(index + 1)], &lon)
        && MapTextToDegrees(sel.StartLatitudeText[size_t(index + 1)], &lat))
        amMap_->jumpMap(lon, lat, amMap_->mapScale(), MapDirection);
    RootTop(index + 1);
}

void FrmDataMap::picFootnote2_MouseDown(const QPoint& at)
{
    std::vector<QRect> swatches;
    for (int i = 0; i < 15; ++i) {
        const auto* s = findChild<QLabel*>(QStringLiteral("spMulti_%1").arg(i));
        // A missing or hidden swatch still takes its place in the list, as an empty rectangle
        // outside the picture. Leaving it out would shift the later indexes, and a click would
        // raise the wrong trip.
        swatches.push_back(s && s->isVisible() ? s->geometry() : QRect(-10, -10, 0, 0));
    }
    const int i = LegendSwatchAt(swatches, at);
    if (i >= 0)
        RootTop(i + 1);
}

void FrmDataMap::lblMulti_DragDrop(int index, const QString& sourceName, int sourceIndex)
{
    // Text and number labels of the legend are equal as sources; a drop on a label with the same
    // index, even of the other kind, changes nothing.
    if ((sourceName != QLatin1String("lblMulti") && sourceName != QLatin1String("lblMultiT")) || sourceIndex == index)
        return;
    MultiTripSelection& sel = TheConfig().MultiTripSelection;
    if (!SwapTripColours(sel, *amRoot_, index + 1, sourceIndex + 1))
        return;
    // The swatches are painted from sel.Colors after the swap, so this must stay behind
    // SwapTripColours.
    for (int k : {index, sourceIndex})
        if (auto* swatch = findChild<QLabel*>(QStringLiteral("spMulti_%1").arg(k)))
            swatch->setStyleSheet(QStringLiteral("QLabel { background-color: %1; }")
                                      .arg(MapColorFromStored(sel.Colors[size_t(k + 1)]).name()));
    amMap_->refreshDraw();
}

bool FrmDataMap::LegendKey(int key)
{
    if (TheConfig().MultiTripSelection.CountCopy < 2)
        return false;
    // D switches what a left press on a legend label does in LegendEvent: raise that trip, or
    // start a drag that swaps colours.
    if (key == Qt::Key_D) {
        LegendDragMode = !LegendDragMode;
        return true;
    }
    if (const int n = TripNumberOfKey(key); n > 0) {
        RootTop(n);
        return true;
    }
    return false;
}

void FrmDataMap::InstallLegendFilters()
{
    ui_->picFootnote2->installEventFilter(this);
    // Labels are found by object name, so they must already exist when this runs; an absent one is
    // passed over.
    for (int i = 0; i < 15; ++i)
        for (const char* base : {"lblMulti_%1", "lblMultiT_%1"})
            if (auto* l = findChild<QLabel*>(QString::fromLatin1(base).arg(i))) {
                l->installEventFilter(this);
                l->setAcceptDrops(true);
            }
}

bool FrmDataMap::LegendEvent(QObject* watched, QEvent* event)
{
    // eventFilter asks here first. True ends the event's handling, false lets it go on to the
    // window's other handling.
    if (watched == ui_->picFootnote2) {
        if (event->type() == QEvent::MouseButtonPress) {
            picFootnote2_MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
        return false;
    }
    const auto [name, index] = LegendLabelOf(watched);
    if (index < 0)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        if (!LegendDragMode) {
            lblMulti_Click(index);
            return true;
        }
        {
            // The drag is a child of the pressed label, and the mime data belongs to the drag once
            // it is set, so neither is deleted here. exec returns only when the drag has ended.
            auto* drag = new QDrag(watched);
            auto* mime = new QMimeData;
            mime->setData(kLegendMime, QStringLiteral("%1,%2").arg(name).arg(index).toUtf8());
            drag->setMimeData(mime);
            drag->exec(Qt::MoveAction);
        }
        return true;
    case QEvent::DragEnter: {
        // Qt sends a Drop only to a widget that accepted the drag on entry.
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (e->mimeData()->hasFormat(kLegendMime))
            e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QStringList parts = QString::fromUtf8(e->mimeData()->data(kLegendMime)).split(QLatin1Char(','));
        // Anything but exactly two parts is ignored and the drop is not accepted.
        if (parts.size() == 2) {
            lblMulti_DragDrop(index, parts[0], parts[1].toInt());
            e->acceptProposedAction();
        }
        return true;
    }
    default:
        return false;
    }
}
