// The route map window itself: its building and loading, colours and legend captions, the
// members the main window calls to fill, clear and lay it out, and its closing. The strip, the
// route and vehicle, the commands, the place layers and the printing are its other files.
#include "map/FrmDataMap.h"

#include "ui_FrmDataMap.h"

#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/MapColorEdit.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "map/MapFitOnSize.h"
#include "map/MapTables.h"
#include "platformgui/MapView.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

namespace {

// A degree has 60 minutes of 1000 units each: 8382000 becomes 139.7.
double Degrees(qint32 milliMinutes)
{
    return milliMinutes / 60000.0;
}

}   // namespace

// Builds the map, the layers and the status labels, then wires the commands, and runs Form_Load
// last because that already uses all of them.
FrmDataMap::FrmDataMap(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::FrmDataMap>())
{
    ui_->setupUi(this);
    setObjectName(RouteMapFormName());
    // Closing destroys the window, so a pointer kept elsewhere is invalid afterwards; closeEvent
    // takes the window out of the registry for that reason.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowRegistry::Register(RouteMapFormName(), this);

    amMap_ = new MapView(ui_->mapHolder);
    amMap_->setObjectName(QStringLiteral("amMap"));
    ui_->mapHolder->layout()->addWidget(amMap_);
    // Section, route and vehicle have a layer each, so one can be cleared while the others stay,
    // as Clear does with the vehicle.
    amSectionRoot_ = new MapFigureLayer(this);
    amSectionRoot_->setObjectName(QStringLiteral("amSectionRoot"));
    amRoot_ = new MapFigureLayer(this);
    amRoot_->setObjectName(QStringLiteral("amRoot"));
    amTruck_ = new MapFigureLayer(this);
    amTruck_->setObjectName(QStringLiteral("amTruck"));
    placeLayers_ = PlaceLayers(amMap_);
    fitOnSize_ = new MapFitOnSize(amMap_);

    // Each pair holds the address of a member, which the loop fills with its new label. The
    // address panel gets stretch 1 and takes the width the other two leave; the string_view makes
    // the test compare characters instead of pointers.
    for (auto [label, key] : {std::pair{&sbMapScale_, "sbMapScale"}, std::pair{&sbTimeScale_, "sbTimeScale"},
                              std::pair{&sbAddress_, "sbAddress"}}) {
        *label = new QLabel(this);
        (*label)->setObjectName(QLatin1String(key));
        ui_->sbInfo->addWidget(*label, key == std::string_view("sbAddress") ? 1 : 0);
    }
    sbMapScale_->setMinimumWidth(150);
    sbTimeScale_->setMinimumWidth(130);

    // The entries are found by object name, mnuScale_0 upwards, so the names in the form must run
    // without a gap up to kMapScaleCount - 1.
    for (int i = 0; i < kMapScaleCount; ++i)
        connect(Action(QStringLiteral("mnuScale_%1").arg(i)), &QAction::triggered, this, [this, i] { mnuScale_Click(i); });
    for (int i = 0; i < kTimeScaleEntries; ++i)
        connect(Action(QStringLiteral("mnuTimeScale_%1").arg(i)), &QAction::triggered, this,
                [this, i] { mnuTimeScale_Click(i); });
    for (int i = 0; i < 2; ++i)
        connect(Action(QStringLiteral("mnScroll_%1").arg(i)), &QAction::triggered, this, [this, i] {
            // The entry toggled itself; the handler decides from the state before.
            QAction* a = Action(QStringLiteral("mnScroll_%1").arg(i));
            a->setChecked(!a->isChecked());
            mnScroll_Click(i);
        });
    for (int i = 0; i < 3; ++i)
        connect(Action(QStringLiteral("mnuViewPlace_%1").arg(i)), &QAction::triggered, this, [this, i] {
            // Undoes Qt's own toggle, as for the scroll entries, so that the handler sees the
            // state before the click.
            QAction* a = Action(QStringLiteral("mnuViewPlace_%1").arg(i));
            a->setChecked(!a->isChecked());
            mnuViewPlace_Click(i);
        });
    connect(ui_->mnuViewChart, &QAction::triggered, this, [this] {
        // The menu entry has already toggled itself; this puts the earlier state back for the
        // handler.
        ui_->mnuViewChart->setChecked(!ui_->mnuViewChart->isChecked());
        mnuViewChart_Click();
    });
    connect(ui_->mnuViewData_0, &QAction::triggered, this, [this] { RedrawChartStrip(); });
    connect(ui_->mnuViewData_1, &QAction::triggered, this, [this] { RedrawChartStrip(); });
    connect(ui_->mnuViewData_2, &QAction::triggered, this, [this] {
        MainScreenInterface* main = TheMainScreen();
        const auto t = CursorTime();
        if (!main || !t)
            return;
        main->SetCursol(*t);
        main->ExecPlayer(QStringLiteral("pickTime"));
    });
    connect(ui_->mnuViewAddress, &QAction::triggered, this, [this](bool on) {
        if (MainScreenInterface* main = TheMainScreen())
            main->SelectTraceWindow(on ? 1 : 0);
        // An address found earlier must not stay on show after the mode changes.
        sbAddress_->clear();
    });
    connect(ui_->mnuDetailRoad, &QAction::triggered, this, [this](bool on) { amMap_->setDetailedRoadMap(on ? 1 : 0); });
    connect(ui_->mnuMapColor, &QAction::triggered, this, [this] {
        // The dialog works on a copy, so cancelling leaves the map's colours as they were.
        MapColors colors = amMap_->colors();
        if (!EditMapColors(colors))
            return;
        amMap_->setColors(colors);
        // The folder may not exist before the first save, so it is made ahead of writing the table
        // that Form_Load reads.
        QDir().mkpath(QFileInfo(ColorTablePath()).absolutePath());
        amMap_->saveAMTable(ColorTablePath());
    });
    connect(ui_->mnuPrint, &QAction::triggered, this, [this] { mnuPrint_Click(); });
    connect(ui_->mnuSelectPrint, &QAction::triggered, this, [this] { mnuSelectPrint_Click(); });
    connect(ui_->mnuClose, &QAction::triggered, this, [this] { close(); });
    connect(ui_->mnuQuit, &QAction::triggered, this, [] {
        if (MainScreenInterface* main = TheMainScreen())
            main->Quit();
    });
    for (const QString& key : RouteMapToolbarKeys()) {
        if (QAction* a = Action(key))
            connect(a, &QAction::triggered, this, [this, key] { tbMenu_ButtonClick(key); });
    }
    // While the guard is "OFF" the slider can be changed from code without running the scale
    // command.
    connect(ui_->VScroll1, &QScrollBar::valueChanged, this, [this](int v) {
        if (scaleGuard_ != QLatin1String("OFF"))
            mnuScale_Click(v);
    });
    connect(ui_->scChartScroll, &QScrollBar::valueChanged, this, &FrmDataMap::scChartScroll_Change);
    connect(ui_->cmdCloseGraph, &QToolButton::clicked, this, [this] {
        ui_->mnuViewChart->setChecked(!ui_->mnuViewChart->isChecked());
        mnuViewChart_Click();
    });
    connect(amRoot_, &MapFigureLayer::figClick, this, &FrmDataMap::amRoot_FigClick);
    // Centres the map on the pin first, whatever it stands for. For an event pin it then turns the
    // event's time into page and second; if either falls outside the loaded data, the centring is
    // all that happens.
    connect(amMap_, &MapView::pinClick, this, [this](double lon, double lat, int layer, int unitId) {
        amMap_->jumpMap(lon, lat, amMap_->mapScale(), MapDirection);
        // Event places carry the event's index; the others only centre the map.
        const TripRecords& trip = TheTrip();
        if (layer == 1 || !TripLoaded() || unitId < 1 || unitId > Ubound(trip.TripEvents))
            return;
        const QDateTime at = trip.TripEvents[size_t(unitId)].Date;
        // Pages are calendar days counted from the start date: with a start on the 10th, an event
        // on the 11th is on page 2.
        const qsizetype page = trip.General.StartTime.date().daysTo(at.date()) + 1;
        if (page < 1 || page > Ubound(trip.OpDataPages))
            return;
        // Seconds are 1-based, so an event exactly at the page's start is second 1.
        const qsizetype second = WallSecondsBetween(trip.OpDataPages[size_t(page)].PageStart, at) + 1;
        if (second < 1 || second > Ubound(trip.OpDataPages[size_t(page)].Speed))
            return;
        ViewPointData(page, second);
    });
    // The strip gets a callback instead of a finished look, so it can ask for the current state
    // when it needs it.
    ui_->picChart->setLookSource([this] { return StripLook(); });
    connect(ui_->picChart, &SpeedStripView::pointerMoved, this, &FrmDataMap::picChart_MouseMove);
    connect(ui_->picChart, &SpeedStripView::pressed, this, &FrmDataMap::picChart_MouseDown);
    ui_->picChart->installEventFilter(this);
    InstallLegendFilters();
    Form_Load();
}

FrmDataMap::~FrmDataMap()
{
    // Covers a window that is destroyed without a close event, for example together with its
    // parent. The members and child widgets still exist here.
    replay_.Halt();
}

QAction* FrmDataMap::Action(const QString& name) const
{
    // Gives nullptr for an unknown name. The connections above and Form_Load use the result
    // unchecked, so renaming an action in the form means changing the names here too.
    return findChild<QAction*>(name);
}

QLabel* FrmDataMap::StatusPanel(const QString& key) const
{
    return findChild<QLabel*>(key);
}

QString FrmDataMap::ColorTablePath() const
{
    return QDir(GetCommonAppDataPath()).filePath(QStringLiteral("QUORBA/TachoMapColor.inf"));
}

bool FrmDataMap::TripLoaded() const
{
    // Both parts are needed: callers go on to read page 1, which an ID alone does not guarantee.
    return TheTrip().General.ID > 0 && Ubound(TheTrip().OpDataPages) >= 1;
}

// Runs once from the constructor: options and colours first, then menus, layers, scales, the
// chart, the window size and last the trip's data. An exception skips the remaining steps, yet the
// window still counts as initialised.
void FrmDataMap::Form_Load()
{
    InitEndFlg = false;
    const GlobalConfig& config = TheConfig();
    try {
        LoadPlaceLists();
        if (config.LoginInfo.SystemModel == 0)
            for (const char* key : {"tbKairi", "tbTeisi", "tbReport", "dbPlace"})
                Action(QLatin1String(key))->setVisible(false);
        // A second condition on the same button: it shows only if both the system model and this
        // option allow it.
        if (!config.UseTemporarilyStop)
            ui_->tbTeisi->setVisible(false);
        ui_->mnuViewData_2->setEnabled(config.DvrPlayerAvailable);
        amMap_->setHomeVisible(false);
        amMap_->setAMTable(ColorTablePath());
        ui_->mnuDetailRoad->setVisible(config.MapConfig.MapVersion == 2);
        replay_.ViewMode = 0;
        SetViewColors();
        ClearSectionRange();
        replay_.Trace = TraceState{};
        scaleGuard_ = QStringLiteral("ON");
        KeyGuard = QStringLiteral("ON");

        locusSpanMenu_ = new QMenu(this);
        // The menu handler counts entries from 1, hence i + 1.
        for (int i = 0; i < 4; ++i) {
            const QString text = QStringList{QStringLiteral("1分"), QStringLiteral("5分"), QStringLiteral("10分"),
                                             QStringLiteral("30分")}[i];
            connect(locusSpanMenu_->addAction(text), &QAction::triggered, this,
                    [this, i] { tbMenu_ButtonMenuClick(QStringLiteral("tbLocusSpan"), i + 1); });
        }
        ui_->tbLocusSpan->setMenu(locusSpanMenu_);
        ui_->tbLocusSpan->setText(QStringLiteral("30分"));
        // 1800 seconds are the 30 minutes shown on the button; the two must be changed together.
        LocusSpan = 1800;
        traceSpanMenu_ = new QMenu(this);
        for (int n = 1; n <= 6; ++n) {
            // Entry 1 is the standard speed and each further entry doubles it: n = 2 reads 2x and
            // n = 6 reads 32x.
            const QString text = n == 1 ? QStringLiteral("標準") : QStringLiteral("%1x").arg(1 << (n - 1));
            connect(traceSpanMenu_->addAction(text), &QAction::triggered, this,
                    [this, n] { tbMenu_ButtonMenuClick(QStringLiteral("tbTraceSpan"), n); });
        }
        ui_->tbTraceSpan->setMenu(traceSpanMenu_);
        ui_->tbTraceSpan->setText(QStringLiteral("標準"));
        // Makes a plain click open the menu. The cast gives null if the toolbar has no tool button
        // for the action, and that action is then passed over.
        for (const char* key : {"tbLocusSpan", "tbTraceSpan"})
            if (auto* button = qobject_cast<QToolButton*>(ui_->tbMenu->widgetForAction(Action(QLatin1String(key)))))
                button->setPopupMode(QToolButton::InstantPopup);
        replay_.Trace.Step = 1;
        replay_.tmTrace.stop();

        // An empty map data folder means the installed coastline packages.
        amMap_->setMapDir(config.MapConfig.MapDir);
        amMap_->setPinActionEnabled(true);
        amRoot_->setInMapActionEnabled(config.RouteClickFlag || true);
        amMap_->addLinkLayer(amSectionRoot_);
        amMap_->addLinkLayer(amRoot_);
        amMap_->addLinkLayer(amTruck_);

        // Scales from index 12 up are offered only with HouseScaleOn.
        for (int i = 12; i < kMapScaleCount; ++i)
            Action(QStringLiteral("mnuScale_%1").arg(i))->setVisible(config.HouseScaleOn);
        // Kept in step with the visible entries: without the house scales the slider ends at 11
        // and cannot reach a hidden scale.
        ScaleCount = config.HouseScaleOn ? kMapScaleCount : 12;
        // Setting the range can shift the slider's value and send valueChanged; the guard stops
        // that from running the scale command before the opening scale is chosen below.
        scaleGuard_ = QStringLiteral("OFF");
        ui_->VScroll1->setRange(0, ScaleCount - 1);
        scaleGuard_ = QStringLiteral("ON");
        mnuScale_Click(kMapScaleOpening);

        const char* placeKeys[3] = {"tbMstPlace", "tbEventPlace", "tbAlertPlace"};
        for (int i = 0; i < 3; ++i) {
            // setChecked does not send triggered, so this only shows the state. The layers are
            // drawn further down and in SetMapData.
            const bool on = config.MapConfig.ViewPlace[size_t(i)];
            Action(QStringLiteral("mnuViewPlace_%1").arg(i))->setChecked(on);
            Action(QLatin1String(placeKeys[i]))->setChecked(on);
        }

        const bool chart = config.MapConfig.ViewChart;
        ui_->mnuViewChart->setChecked(chart);
        ui_->mnuViewData_0->setChecked(true);
        // A missing or negative span falls back to 86400 seconds, a whole day.
        mnuTimeScale_Click(SpanToIndex(config.VisibleSpan > 0 ? config.VisibleSpan : 86400));
        ChartStartTime.clear();
        scrollGuard_ = QStringLiteral("ON");
        ui_->chartArea->setVisible(chart);
        sbTimeScale_->setVisible(chart);
        ui_->mnuViewDataMenu->setEnabled(chart);
        ui_->mnuTimeScaleMenu->setEnabled(chart);

        PlaceWindow(this, QPoint(0, 0));
        // At most 1280 by 900, or the screen's available area where that is smaller.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            resize(screen->availableGeometry().size().boundedTo(QSize(1280, 900)));
        // Needs the height set just above: 900 gives the map 570 and the chart 170, and the map's
        // share is never set below 249.
        const QList<int> sizes = {std::max(249, height() - 330), 170};
        ui_->picSplitBar->setSizes(sizes);

        RedrawChartStrip();
        // Kind 0 is drawn here alone; SetMapData draws kinds 1 and 2 each time it is called.
        if (config.MapConfig.ViewPlace[0])
            ShowPlaceLayer(0);
        SetMapData();
        // Comes after SetMapData, which centres the map on the trip's first position and would
        // otherwise move it away from the points.
        if (config.AccDecMapMode)
            ViewAccDecPoint();
        // Replaces the captions that SetViewColors wrote without regard to BikeBands.
        if (config.LoginInfo.SystemModel == 1)
            SetSpeedLegend();
        MapDirection = 0;
    } catch (...) {
    }
    // Set after a failed load as well, because the catch above falls through to here.
    InitEndFlg = true;
    KeyGuard = QStringLiteral("ON");
}

void FrmDataMap::SetViewColors()
{
    const auto& c = TheConfig().ColorConfig.ChartColors;
    // The six bands use the stored colours 46 to 51, in the order of the legend's labels.
    for (int b = 0; b < 6; ++b) {
        auto* shape = findChild<QLabel*>(QStringLiteral("spSpeed_%1").arg(b));
        shape->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: 1px solid black; }")
                                 .arg(MapColorFromStored(c[size_t(46 + b)]).name()));
    }
    const QStringList captions = SpeedLegendCaptions(false);
    for (int b = 0; b < 6; ++b)
        findChild<QLabel*>(QStringLiteral("lblSpeedFoot_%1").arg(b))->setText(captions[b]);
    // Takes two indexes into the stored chart colours, the text colour first and the background
    // second.
    auto style = [&](QLabel* l, int text, int back) {
        l->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; padding: 1px; }")
                             .arg(MapColorFromStored(c[size_t(text)]).name(), MapColorFromStored(c[size_t(back)]).name()));
    };
    style(ui_->txtSecTimeStart, 33, 34);
    style(ui_->txtSecTimeEnd, 33, 34);
    style(ui_->txtEneLoss, 33, 34);
    style(ui_->txtSectAvgSpeed, 35, 36);
    style(ui_->txtSectDist, 37, 38);
    // The legend for several trips stays hidden until SetSingleTripLayout(false) shows it.
    ui_->picFootnote2->setVisible(false);
}

void FrmDataMap::SetSpeedLegend()
{
    const QStringList captions = SpeedLegendCaptions(TheConfig().BikeBands);
    for (int b = 0; b < 6; ++b)
        findChild<QLabel*>(QStringLiteral("lblSpeedFoot_%1").arg(b))->setText(captions[b]);
}

// ---- Public members ------------------------------------------------------------------------

void FrmDataMap::SetMapData()
{
    // A fit still waiting for the window's size would later override the centre set here.
    fitOnSize_->drop();
    try {
        const TripRecords& trip = TheTrip();
        if (TripLoaded()) {
            const OpDataPage& pg = trip.OpDataPages[1];
            // A trip can be loaded without positions; the map then keeps its centre, but the first
            // second is still shown.
            if (Ubound(pg.Latitude) >= 1 && Ubound(pg.Longitude) >= 1) {
                amMap_->setCenterX(Degrees(pg.Longitude[1]));
                amMap_->setCenterY(Degrees(pg.Latitude[1]));
            }
            ViewPointData(1, 1);
        }
        // Runs without a loaded trip too; only the centring and the first point depend on one.
        DrawTripRoute();
        for (int kind = 1; kind <= 2; ++kind)
            if (TheConfig().MapConfig.ViewPlace[size_t(kind)])
                ShowPlaceLayer(kind);
    } catch (...) {
    }
}

void FrmDataMap::SetViewAddress(int mode)
{
    // setChecked does not send triggered, so the main window is not called back from here.
    ui_->mnuViewAddress->setChecked(mode != 0);
    sbAddress_->clear();
}

void FrmDataMap::Clear(bool)
{
    fitOnSize_->drop();
    StopTrace();
    replay_.EnableSyncTimer(false);
    const GlobalConfig& config = TheConfig();
    const int count = config.MultiTripSelection.CountCopy;
    // With three trips being compared, the calls at index 1 and 2 leave the routes and layers 2
    // and 3 standing, and index 3 removes them. A single trip is cleared at once. Layer 1 is kept
    // in each case, as its places do not belong to the trip.
    if (count <= 1 || config.MultiTripIndex == count) {
        amRoot_->clearFigure();
        drawnRoute_.clear();
        DeleteMapLayer(amMap_, 2);
        DeleteMapLayer(amMap_, 3);
    }
    // The vehicle and the readouts below go on every call, also between compared trips.
    amTruck_->clearFigure();
    for (QLabel* l : {ui_->lblDay, ui_->lblTime, ui_->lblSpeed, ui_->lblWave})
        l->clear();
    sbAddress_->clear();
    // The strip keeps nothing of the trip: without its left edge it draws no date, speeds or
    // road band, and the cursor goes (a cursor time would be handed to the main window).
    ChartStartTime.clear();
    mnuTimeScale_Click(SpanToIndex(86400));
    ChartStartTime.clear();
    RedrawChartStrip();
}

void FrmDataMap::SetMapDirection(int direction)
{
    // Remembered besides being set on the map, because a click on a pin passes it to jumpMap
    // again.
    MapDirection = direction;
    amMap_->setDir(direction);
}

void FrmDataMap::SetLayer(int layer, bool shown, const QString& text, int kind)
{
    amMap_->setLayer(layer, shown, text, kind);
}

void FrmDataMap::ChangeMapScaleMax(double&, double&, double&, double&, bool)
{
    // The same fit as the whole-route command's, over the compared trips' box that the
    // selection holds; the window is still hidden while the trips are drawn, so the map is
    // fitted once it is shown with its size.
    fitOnSize_->request([this] { FitMapToRoute(true); });
}

void FrmDataMap::SetSingleTripLayout(bool single)
{
    // Single and compared trips swap the two legends, so exactly one of them is set visible.
    singleTrip_ = single;
    ui_->picFootnote->setVisible(single);
    ui_->picFootnote2->setVisible(!single);
    // The point readouts belong to one trip: with several they would show a stale one's.
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->lblTitleDay, ui_->lblDay, ui_->lblTitleTime, ui_->lblTime,
                                                      ui_->lblTitleSpeed, ui_->lblSpeed, ui_->lblSpeedUnit,
                                                      ui_->lblTitleWave, ui_->lblWave})
        w->setVisible(single);
}

void FrmDataMap::SetToolbarButtonVisible(const QString& key, bool visible)
{
    // A key without an action is ignored, so callers need not know which buttons the form has.
    if (QAction* a = Action(key))
        a->setVisible(visible);
}

void FrmDataMap::SetLegendSlot(int slot, const MapLegendSlot& entry)
{
    auto* swatch = findChild<QLabel*>(QStringLiteral("spMulti_%1").arg(slot));
    auto* number = findChild<QLabel*>(QStringLiteral("lblMultiT_%1").arg(slot));
    auto* id = findChild<QLabel*>(QStringLiteral("lblMulti_%1").arg(slot));
    // A slot number the form has no labels for changes nothing.
    if (!swatch || !number || !id)
        return;
    swatch->setStyleSheet(QStringLiteral("QLabel { background-color: %1; }").arg(MapColorFromStored(entry.Color).name()));
    // The number label lblMultiT beside the swatch, the identifier label lblMulti below both.
    number->setText(entry.Number);
    id->setText(entry.IdText);
    for (QLabel* l : {swatch, number, id}) {
        l->setToolTip(entry.ToolTip);
        // Texts and colour are set for a hidden slot too; only the visibility differs.
        l->setVisible(entry.Visible);
    }
}

// ---- Closing -------------------------------------------------------------------------------

void FrmDataMap::closeEvent(QCloseEvent* event)
{
    // The replay stops before the layers go.
    replay_.Halt();
    // Hidden first, so the map is not seen losing its layers one by one.
    amMap_->hide();
    // The layers are children of the window and not of the map, so they are unlinked here, before
    // the window's destruction deletes them.
    for (MapFigureLayer* layer : {amTruck_, amRoot_, amSectionRoot_}) {
        layer->clearFigure();
        amMap_->removeLinkLayer(layer);
    }
    drawnRoute_.clear();
    for (int layer = 1; layer <= 3; ++layer)
        DeleteMapLayer(amMap_, layer);
    if (MainScreenInterface* main = TheMainScreen())
        main->NonSelectTraceWindow();
    // The mode lives in the shared configuration; left on, it would make the next route map open
    // with the acceleration points.
    TheConfig().AccDecMapMode = false;
    // Another window may have registered under this name in the meantime, and its entry has to
    // stay.
    if (WindowRegistry::Find(RouteMapFormName()) == this)
        WindowRegistry::Unregister(RouteMapFormName());
    // Accepting the event lets Qt delete the window, as WA_DeleteOnClose asks.
    event->accept();
}
