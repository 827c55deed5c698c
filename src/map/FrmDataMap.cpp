#include "map/FrmDataMap.h"

#include "ui_FrmDataMap.h"

#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/MapColorEdit.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "map/MapFitOnSize.h"
#include "map/MapTables.h"
#include "map/TruckMarker.h"
#include "platformgui/MapView.h"
#include "trip/SectionStats.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <cmath>

namespace {

double Degrees(qint32 milliMinutes)
{
    return milliMinutes / 60000.0;
}

qint32 MilliMinutes(double degrees)
{
    return qint32(std::llround(degrees * 60000.0));
}

// Twips of a pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;

// Six-place fixed text with halves going to the even digit.
QString Fixed(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::nearbyint(value * scale) / scale, 'f', decimals);
}

}   // namespace

FrmDataMap::FrmDataMap(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::FrmDataMap>())
{
    ui_->setupUi(this);
    setObjectName(RouteMapFormName());
    setAttribute(Qt::WA_DeleteOnClose);
    WindowRegistry::Register(RouteMapFormName(), this);

    amMap_ = new MapView(ui_->mapHolder);
    amMap_->setObjectName(QStringLiteral("amMap"));
    ui_->mapHolder->layout()->addWidget(amMap_);
    amSectionRoot_ = new MapFigureLayer(this);
    amSectionRoot_->setObjectName(QStringLiteral("amSectionRoot"));
    amRoot_ = new MapFigureLayer(this);
    amRoot_->setObjectName(QStringLiteral("amRoot"));
    amTruck_ = new MapFigureLayer(this);
    amTruck_->setObjectName(QStringLiteral("amTruck"));
    placeLayers_ = PlaceLayers(amMap_);
    fitOnSize_ = new MapFitOnSize(amMap_);

    for (auto [label, key] : {std::pair{&sbMapScale_, "sbMapScale"}, std::pair{&sbTimeScale_, "sbTimeScale"},
                              std::pair{&sbAddress_, "sbAddress"}}) {
        *label = new QLabel(this);
        (*label)->setObjectName(QLatin1String(key));
        ui_->sbInfo->addWidget(*label, key == std::string_view("sbAddress") ? 1 : 0);
    }
    sbMapScale_->setMinimumWidth(150);
    sbTimeScale_->setMinimumWidth(130);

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
            QAction* a = Action(QStringLiteral("mnuViewPlace_%1").arg(i));
            a->setChecked(!a->isChecked());
            mnuViewPlace_Click(i);
        });
    connect(ui_->mnuViewChart, &QAction::triggered, this, [this] {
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
        sbAddress_->clear();
    });
    connect(ui_->mnuDetailRoad, &QAction::triggered, this, [this](bool on) { amMap_->setDetailedRoadMap(on ? 1 : 0); });
    connect(ui_->mnuMapColor, &QAction::triggered, this, [this] {
        MapColors colors = amMap_->colors();
        if (!EditMapColors(colors))
            return;
        amMap_->setColors(colors);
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
    connect(amMap_, &MapView::pinClick, this, [this](double lon, double lat, int layer, int unitId) {
        amMap_->jumpMap(lon, lat, amMap_->mapScale(), MapDirection);
        // Event places carry the event's index; the others only centre the map.
        const TripRecords& trip = TheTrip();
        if (layer == 1 || !TripLoaded() || unitId < 1 || unitId > Ubound(trip.TripEvents))
            return;
        const QDateTime at = trip.TripEvents[size_t(unitId)].Date;
        const qsizetype page = trip.General.StartTime.date().daysTo(at.date()) + 1;
        if (page < 1 || page > Ubound(trip.OpDataPages))
            return;
        const qsizetype second = WallSecondsBetween(trip.OpDataPages[size_t(page)].PageStart, at) + 1;
        if (second < 1 || second > Ubound(trip.OpDataPages[size_t(page)].Speed))
            return;
        ViewPointData(page, second);
    });
    ui_->picChart->setLookSource([this] { return StripLook(); });
    connect(ui_->picChart, &SpeedStripView::pointerMoved, this, &FrmDataMap::picChart_MouseMove);
    connect(ui_->picChart, &SpeedStripView::pressed, this, &FrmDataMap::picChart_MouseDown);
    ui_->picChart->installEventFilter(this);
    InstallLegendFilters();
    Form_Load();
}

FrmDataMap::~FrmDataMap()
{
    replay_.Halt();
}

QAction* FrmDataMap::Action(const QString& name) const
{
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
    return TheTrip().General.ID > 0 && Ubound(TheTrip().OpDataPages) >= 1;
}

void FrmDataMap::Form_Load()
{
    InitEndFlg = false;
    const GlobalConfig& config = TheConfig();
    try {
        LoadPlaceLists();
        if (config.LoginInfo.SystemModel == 0)
            for (const char* key : {"tbKairi", "tbTeisi", "tbReport", "dbPlace"})
                Action(QLatin1String(key))->setVisible(false);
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
        for (int i = 0; i < 4; ++i) {
            const QString text = QStringList{QStringLiteral("1分"), QStringLiteral("5分"), QStringLiteral("10分"),
                                             QStringLiteral("30分")}[i];
            connect(locusSpanMenu_->addAction(text), &QAction::triggered, this,
                    [this, i] { tbMenu_ButtonMenuClick(QStringLiteral("tbLocusSpan"), i + 1); });
        }
        ui_->tbLocusSpan->setMenu(locusSpanMenu_);
        ui_->tbLocusSpan->setText(QStringLiteral("30分"));
        LocusSpan = 1800;
        traceSpanMenu_ = new QMenu(this);
        for (int n = 1; n <= 6; ++n) {
            const QString text = n == 1 ? QStringLiteral("標準") : QStringLiteral("%1x").arg(1 << (n - 1));
            connect(traceSpanMenu_->addAction(text), &QAction::triggered, this,
                    [this, n] { tbMenu_ButtonMenuClick(QStringLiteral("tbTraceSpan"), n); });
        }
        ui_->tbTraceSpan->setMenu(traceSpanMenu_);
        ui_->tbTraceSpan->setText(QStringLiteral("標準"));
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

        for (int i = 12; i < kMapScaleCount; ++i)
            Action(QStringLiteral("mnuScale_%1").arg(i))->setVisible(config.HouseScaleOn);
        ScaleCount = config.HouseScaleOn ? kMapScaleCount : 12;
        scaleGuard_ = QStringLiteral("OFF");
        ui_->VScroll1->setRange(0, ScaleCount - 1);
        scaleGuard_ = QStringLiteral("ON");
        mnuScale_Click(kMapScaleOpening);

        const char* placeKeys[3] = {"tbMstPlace", "tbEventPlace", "tbAlertPlace"};
        for (int i = 0; i < 3; ++i) {
            const bool on = config.MapConfig.ViewPlace[size_t(i)];
            Action(QStringLiteral("mnuViewPlace_%1").arg(i))->setChecked(on);
            Action(QLatin1String(placeKeys[i]))->setChecked(on);
        }

        const bool chart = config.MapConfig.ViewChart;
        ui_->mnuViewChart->setChecked(chart);
        ui_->mnuViewData_0->setChecked(true);
        mnuTimeScale_Click(SpanToIndex(config.VisibleSpan > 0 ? config.VisibleSpan : 86400));
        ChartStartTime.clear();
        scrollGuard_ = QStringLiteral("ON");
        ui_->chartArea->setVisible(chart);
        sbTimeScale_->setVisible(chart);
        ui_->mnuViewDataMenu->setEnabled(chart);
        ui_->mnuTimeScaleMenu->setEnabled(chart);

        PlaceWindow(this, QPoint(0, 0));
        if (QScreen* screen = QGuiApplication::primaryScreen())
            resize(screen->availableGeometry().size().boundedTo(QSize(1280, 900)));
        const QList<int> sizes = {std::max(249, height() - 330), 170};
        ui_->picSplitBar->setSizes(sizes);

        RedrawChartStrip();
        if (config.MapConfig.ViewPlace[0])
            ShowPlaceLayer(0);
        SetMapData();
        if (config.AccDecMapMode)
            ViewAccDecPoint();
        if (config.LoginInfo.SystemModel == 1)
            SetSpeedLegend();
        MapDirection = 0;
    } catch (...) {
    }
    InitEndFlg = true;
    KeyGuard = QStringLiteral("ON");
}

void FrmDataMap::SetViewColors()
{
    const auto& c = TheConfig().ColorConfig.ChartColors;
    for (int b = 0; b < 6; ++b) {
        auto* shape = findChild<QLabel*>(QStringLiteral("spSpeed_%1").arg(b));
        shape->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: 1px solid black; }")
                                 .arg(MapColorFromStored(c[size_t(46 + b)]).name()));
    }
    const QStringList captions = SpeedLegendCaptions(false);
    for (int b = 0; b < 6; ++b)
        findChild<QLabel*>(QStringLiteral("lblSpeedFoot_%1").arg(b))->setText(captions[b]);
    auto style = [&](QLabel* l, int text, int back) {
        l->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; padding: 1px; }")
                             .arg(MapColorFromStored(c[size_t(text)]).name(), MapColorFromStored(c[size_t(back)]).name()));
    };
    style(ui_->txtSecTimeStart, 33, 34);
    style(ui_->txtSecTimeEnd, 33, 34);
    style(ui_->txtEneLoss, 33, 34);
    style(ui_->txtSectAvgSpeed, 35, 36);
    style(ui_->txtSectDist, 37, 38);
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
    fitOnSize_->drop();
    try {
        const TripRecords& trip = TheTrip();
        if (TripLoaded()) {
            const OpDataPage& pg = trip.OpDataPages[1];
            if (Ubound(pg.Latitude) >= 1 && Ubound(pg.Longitude) >= 1) {
                amMap_->setCenterX(Degrees(pg.Longitude[1]));
                amMap_->setCenterY(Degrees(pg.Latitude[1]));
            }
            ViewPointData(1, 1);
        }
        DrawTripRoute();
        for (int kind = 1; kind <= 2; ++kind)
            if (TheConfig().MapConfig.ViewPlace[size_t(kind)])
                ShowPlaceLayer(kind);
    } catch (...) {
    }
}

void FrmDataMap::SetChartTime(const QString& text)
{
    try {
        const auto when = ParseDateTimeText(text);
        const GeneralData& g = TheTrip().General;
        if (!when || !TripLoaded()) {
            ChartStartTime.clear();
            return;
        }
        const int span = std::max(60, TheConfig().VisibleSpan);
        const QDateTime centre = ClampChartCenter(when->addSecs(span / 2), span, g.StartTime, g.EndTime);
        const QDateTime left = centre.addSecs(-(span / 2));
        ChartStartTime = FormatDateTimeText(left);
        int value = 0;
        if (ui_->scChartScroll->maximum() >= 2)
            value = int(WallSecondsBetween(QDateTime(g.StartTime.date(), QTime(0, 0)), left) / 60);
        scrollGuard_ = QStringLiteral("OFF");
        if (ui_->scChartScroll->maximum() > 1)
            ui_->scChartScroll->setValue(value);
        InitEndFlg = true;
        RedrawChartStrip();
        scrollGuard_ = QStringLiteral("ON");
    } catch (...) {
        ChartStartTime.clear();
        scrollGuard_ = QStringLiteral("ON");
    }
}

void FrmDataMap::SetViewAddress(int mode)
{
    ui_->mnuViewAddress->setChecked(mode != 0);
    sbAddress_->clear();
}

void FrmDataMap::SetTimeScale(int index)
{
    InitEndFlg = false;
    if (!TimeScaleBusyFlg) {
        TimeScaleFromMainFlg = true;
        mnuTimeScale_Click(index);
        TimeScaleFromMainFlg = false;
    }
    InitEndFlg = true;
}

void FrmDataMap::SetTracePosition(const QDateTime& when)
{
    // A hit of the acceleration search moves the chart: the strip's marked section goes.
    if (QWidget* find = WindowRegistry::Find(QStringLiteral("DialogFind")))
        if (find->property("Tag").toString().toDouble() > 0)
            ClearSectionRange();
    replay_.Follow(when);
}

void FrmDataMap::Clear(bool)
{
    fitOnSize_->drop();
    StopTrace();
    replay_.EnableSyncTimer(false);
    const GlobalConfig& config = TheConfig();
    const int count = config.MultiTripSelection.CountCopy;
    if (count <= 1 || config.MultiTripIndex == count) {
        amRoot_->clearFigure();
        drawnRoute_.clear();
        DeleteMapLayer(amMap_, 2);
        DeleteMapLayer(amMap_, 3);
    }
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
    if (QAction* a = Action(key))
        a->setVisible(visible);
}

void FrmDataMap::SetLegendSlot(int slot, const MapLegendSlot& entry)
{
    auto* swatch = findChild<QLabel*>(QStringLiteral("spMulti_%1").arg(slot));
    auto* number = findChild<QLabel*>(QStringLiteral("lblMultiT_%1").arg(slot));
    auto* id = findChild<QLabel*>(QStringLiteral("lblMulti_%1").arg(slot));
    if (!swatch || !number || !id)
        return;
    swatch->setStyleSheet(QStringLiteral("QLabel { background-color: %1; }").arg(MapColorFromStored(entry.Color).name()));
    // The number label lblMultiT beside the swatch, the identifier label lblMulti below both.
    number->setText(entry.Number);
    id->setText(entry.IdText);
    for (QLabel* l : {swatch, number, id}) {
        l->setToolTip(entry.ToolTip);
        l->setVisible(entry.Visible);
    }
}

// ---- Strip ---------------------------------------------------------------------------------

std::optional<QDateTime> FrmDataMap::StripLeft() const
{
    if (ChartStartTime.isEmpty())
        return std::nullopt;
    return ParseDateTimeText(ChartStartTime);
}

std::optional<QDateTime> FrmDataMap::CursorTime() const
{
    const auto left = StripLeft();
    if (!left)
        return std::nullopt;
    return left->addSecs(StripSecondsAt(ui_->picChart->cursorX(), std::max(60, TheConfig().VisibleSpan)));
}

void FrmDataMap::ViewCursorLine(double x, bool visible)
{
    ui_->picChart->setCursorLine(x, visible);
}

void FrmDataMap::SetCursol(const QDateTime& when)
{
    try {
        auto left = StripLeft();
        const GeneralData& g = TheTrip().General;
        if (!left) {
            ViewCursorLine(kStripLeft, false);
            return;
        }
        const int span = std::max(60, TheConfig().VisibleSpan);
        QDateTime t = when.addSecs(-(span / 2));
        const QDateTime firstMidnight(g.StartTime.date(), QTime(0, 0));
        if (t.date() < g.StartTime.date())
            t = firstMidnight;
        if (t.time().second() >= 30)
            t = t.addSecs(60);
        if (ui_->scChartScroll->isEnabled()) {
            const int m = int(std::min<qint64>(WallSecondsBetween(firstMidnight, t) / 60, ui_->scChartScroll->maximum()));
            if (ui_->scChartScroll->value() != m) {
                ui_->scChartScroll->setValue(m);
                left = StripLeft();
                if (!left)
                    return;
            }
        }
        const double x = StripXOf(WallSecondsBetween(*left, when), span);
        ViewCursorLine(x, true);
    } catch (...) {
        ViewCursorLine(kStripLeft, false);
    }
}

void FrmDataMap::RedrawChartStrip()
{
    ViewCursorLine(kStripLeft, false);
    ClearSectionRange();
    ui_->picChart->updateScale(!InitEndFlg, TheConfig().BikeBands);
    ui_->chartArea->setVisible(TheConfig().MapConfig.ViewChart);
}

SpeedStripView::Look FrmDataMap::StripLook() const
{
    const auto& c = TheConfig().ColorConfig.ChartColors;
    SpeedStripView::Look look;
    StripPaintOptions& o = look.Strip;
    if (const auto left = StripLeft())
        o.Left = *left;
    o.Span = std::max(60, TheConfig().VisibleSpan);
    o.BikeBands = TheConfig().BikeBands;
    o.Speed = ui_->mnuViewData_0->isChecked();
    o.IdealSpeed = ui_->mnuViewData_1->isChecked();
    o.ShowDate = TheConfig().MultiTripSelection.CountCopy < 2;
    o.DrawData = TripLoaded() && InitEndFlg;
    o.Back = MapColorFromStored(c[0]);
    o.Line = MapColorFromStored(c[5]);
    o.Unit = MapColorFromStored(c[10]);
    o.Scale = MapColorFromStored(c[11]);
    o.SpeedColor = MapColorFromStored(c[1]);
    look.Cursor = MapColorFromStored(c[6]);
    return look;
}

SpeedStripView& FrmDataMap::Strip() const { return *ui_->picChart; }

bool FrmDataMap::eventFilter(QObject* watched, QEvent* event)
{
    if (LegendEvent(watched, event))
        return true;
    if (watched == ui_->picChart && event->type() == QEvent::Resize)
        ui_->cmdCloseGraph->move(ui_->picChart->width() - ui_->cmdCloseGraph->width(), 0);
    return QMainWindow::eventFilter(watched, event);
}

void FrmDataMap::picChart_MouseMove(double x, double y)
{
    try {
        if (replay_.ViewMode == 1) {
            ui_->tbLocus->setChecked(false);
            replay_.ViewMode = 0;
            amTruck_->clearFigure();
        } else if (replay_.ViewMode == 2) {
            return;
        }
        const StripScale& scale = ui_->picChart->scale();
        const bool inside = x >= kStripLeft && x <= kStripWidth - kStripRightMargin && y >= scale.Margin
                            && y <= scale.Height() - scale.Margin;
        ui_->picChart->setCursor(inside ? Qt::SizeHorCursor : Qt::ArrowCursor);
        ViewCursorLine(x, inside);
        const auto left = StripLeft();
        if (!inside || !left || !TripLoaded())
            return;
        const TripRecords& trip = TheTrip();
        const QDateTime t = left->addSecs(StripSecondsAt(x, std::max(60, TheConfig().VisibleSpan)));
        if (t < trip.General.StartTime || t > trip.General.EndTime)
            return;
        const qsizetype page = trip.General.StartTime.date().daysTo(t.date()) + 1;
        if (page < 1 || page > Ubound(trip.OpDataPages))
            return;
        const qsizetype second = WallSecondsBetween(trip.OpDataPages[size_t(page)].PageStart, t) + 1;
        replay_.Trace.ResumePage = page;
        replay_.Trace.ResumeIndex = second;
        ViewTruckPosition(second, page);
        SpeedStripView& strip = *ui_->picChart;
        if (SectionMarker == QLatin1String("On"))
            strip.setSectionWidth(strip.cursorX() >= strip.sectionLeft() ? strip.cursorX() - strip.sectionLeft() : 0);
    } catch (...) {
    }
}

int FrmDataMap::TickedTimeScale() const
{
    for (int i = 0; i < kTimeScaleEntries; ++i)
        if (Action(QStringLiteral("mnuTimeScale_%1").arg(i))->isChecked())
            return i;
    return -1;
}

void FrmDataMap::picChart_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& at)
{
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (button == Qt::LeftButton) {
        const int index = TickedTimeScale();
        if (mods == Qt::ControlModifier) {
            // The click zoom stops at "5分"; "1分" is reached through the menu only.
            if (index < 8)
                mnuTimeScale_Click(index + 1);
        } else if (mods == Qt::ShiftModifier) {
            if (index > 0)
                mnuTimeScale_Click(index - 1);
        } else {
            ui_->mnuTimeScaleMenu->popup(at);
        }
    } else if (button == Qt::RightButton) {
        ui_->mnuViewDataMenu->popup(at);
    }
}

void FrmDataMap::scChartScroll_Change(int value)
{
    if (scrollGuard_ == QLatin1String("OFF") || !StripLeft() || !TripLoaded())
        return;
    const QDateTime firstMidnight(TheTrip().General.StartTime.date(), QTime(0, 0));
    ChartStartTime = FormatDateTimeText(firstMidnight.addSecs(qint64(value) * 60));
    RedrawChartStrip();
}

void FrmDataMap::UpdateChartScrollBar()
{
    const int span = std::max(60, TheConfig().VisibleSpan);
    const qint64 pages = std::max<qsizetype>(0, Ubound(TheTrip().OpDataPages));
    scrollGuard_ = QStringLiteral("OFF");
    ui_->scChartScroll->setPageStep(std::max(1, span / 60));
    const qint64 max = (pages * 86400 - span) / 60;
    if (max <= 0) {
        ui_->scChartScroll->setMaximum(1);
        ui_->scChartScroll->setEnabled(false);
    } else {
        ui_->scChartScroll->setMaximum(int(max));
        ui_->scChartScroll->setEnabled(true);
    }
    scrollGuard_ = QStringLiteral("ON");
}

// ---- Scales --------------------------------------------------------------------------------

void FrmDataMap::mnuScale_Click(int index)
{
    try {
        if (index < 0 || index >= kMapScaleCount)
            return;
        for (int i = 0; i < ScaleCount; ++i)
            Action(QStringLiteral("mnuScale_%1").arg(i))->setChecked(false);
        Action(QStringLiteral("mnuScale_%1").arg(index))->setChecked(true);
        // A ready window whose map is hidden (while the whole route is fitted) keeps its scale.
        if (!InitEndFlg || !amMap_->isHidden())
            amMap_->setMapScale(index);
        scaleGuard_ = QStringLiteral("OFF");
        ui_->VScroll1->setValue(index);
        scaleGuard_ = QStringLiteral("ON");
        sbMapScale_->setText(MapScaleStatusText(index));
        ResizeTruckArrows();
        // Circle marks take the new scale's radius while the deviation search is open.
        if (WindowRegistry::Find(QStringLiteral("DialogKairi")) && TheConfig().MapConfig.MapVersion == 1) {
            ClearAmRoot();
            ViewRootObjectKairiTop();
        }
    } catch (...) {
        scaleGuard_ = QStringLiteral("ON");
    }
}

void FrmDataMap::mnuTimeScale_Click(int index)
{
    if (TimeScaleBusyFlg || index < 0 || index >= kTimeScaleEntries)
        return;
    TimeScaleBusyFlg = true;
    try {
        GlobalConfig& config = TheConfig();
        std::optional<QDateTime> wanted;
        if (TimeScaleFromMainFlg) {
            wanted = ParseDateTimeText(MainCenterDate);
            MainCenterDate.clear();
            InitEndFlg = true;
        }
        for (int i = 0; i < kTimeScaleEntries; ++i)
            Action(QStringLiteral("mnuTimeScale_%1").arg(i))->setChecked(i == index);
        const int span = MapTimeScaleTable()[size_t(index)].Span;
        std::optional<QDateTime> c;
        if (InitEndFlg) {
            c = CursorTime();
            if (!TimeScaleFromMainFlg) {
                MainScreenInterface* main = TheMainScreen();
                if (main && c)
                    main->SetCursol(*c);
                if (main)
                    main->SetTimeScale(SpanToIndex(span));
            }
        }
        // Without a main window (or before it answers) the strip keeps its own span.
        if (!TheMainScreen() || config.VisibleSpan <= 0)
            config.VisibleSpan = span;
        sbTimeScale_->setText(TimeScaleStatusText(index));
        UpdateChartScrollBar();
        const GeneralData& g = TheTrip().General;
        const std::optional<QDateTime> centre = TimeScaleFromMainFlg ? wanted : c;
        if (TripLoaded() && StripLeft() && InitEndFlg && centre) {
            const QDateTime mid = ClampChartCenter(*centre, span, g.StartTime, g.EndTime);
            SetChartTime(FormatDateTimeText(mid.addSecs(-(span / 2))));
        }
    } catch (...) {
    }
    TimeScaleBusyFlg = false;
}

void FrmDataMap::SectionKey(int key, Qt::KeyboardModifiers mods)
{
    if (key == Qt::Key_Escape) {
        const bool one = mods == Qt::ShiftModifier || mods == Qt::ControlModifier || mods == Qt::AltModifier;
        if (!one)
            ClearSectionRange();
        return;
    }
    SpeedStripView& strip = *ui_->picChart;
    if ((key != Qt::Key_S && key != Qt::Key_E) || mods != Qt::NoModifier || !strip.cursorVisible())
        return;
    const auto t = CursorTime();
    const GeneralData& g = TheTrip().General;
    if (!t || !TripLoaded() || *t < g.StartTime || *t > g.EndTime)
        return;
    if (key == Qt::Key_S) {
        if (WindowRegistry::Find(QStringLiteral("DialogFind")) || WindowRegistry::Find(QStringLiteral("DialogKairi")))
            return;
        ClearSectionRange();
        SectionMarker = QStringLiteral("On");
        strip.showSection(strip.cursorX(), 0);
        ui_->frSectionData->setMaximumWidth(1335 / kTwipsPerPixel);
        ui_->frSectionData->setMinimumWidth(1335 / kTwipsPerPixel);
        ui_->txtSecTimeStart->setProperty("Tag", t->toString(QStringLiteral("yyyy/MM/dd")));
        ui_->txtSecTimeStart->setText(t->toString(QStringLiteral("HH:mm:ss")));
    } else if (SectionMarker != QLatin1String("Off")) {
        SectionMarker = QStringLiteral("Off");
        strip.setSectionWidth(strip.cursorX() - strip.sectionLeft());
        ui_->txtSecTimeEnd->setProperty("Tag", t->toString(QStringLiteral("yyyy/MM/dd")));
        ui_->txtSecTimeEnd->setText(t->toString(QStringLiteral("HH:mm:ss")));
        ShowSectionData();
    }
}

void FrmDataMap::ClearSectionRange()
{
    ui_->picChart->hideSection();
    SectionMarker = QStringLiteral("Off");
    ui_->frSectionData->setMinimumWidth(0);
    ui_->frSectionData->setMaximumWidth(0);
    for (QLabel* l : {ui_->txtSecTimeStart, ui_->txtSecTimeEnd, ui_->txtSectAvgSpeed, ui_->txtSectDist, ui_->txtEneLoss}) {
        l->clear();
        l->setProperty("Tag", QString());
    }
    if (amSectionRoot_)
        amSectionRoot_->clearFigure();
}

void FrmDataMap::ShowSectionData()
{
    try {
        if (!ui_->picChart->sectionShown() || SectionMarker == QLatin1String("On") || !TripLoaded())
            return;
        const auto start = ParseDateTimeText(ui_->txtSecTimeStart->property("Tag").toString() + QLatin1Char(' ')
                                             + ui_->txtSecTimeStart->text());
        const auto end = ParseDateTimeText(ui_->txtSecTimeEnd->property("Tag").toString() + QLatin1Char(' ')
                                           + ui_->txtSecTimeEnd->text());
        if (!start || !end)
            return;
        SectionStats stats;
        stats.SectionStart = *start;
        stats.SectionEnd = *end;
        const TripRecords& trip = TheTrip();
        CalcSectionData(trip.General, trip.OpDataPages, stats);
        const bool ok = stats.Valid;
        ui_->txtSectAvgSpeed->setText(ok ? Fixed(stats.AvgSpeed, 0) : QStringLiteral("--"));
        ui_->txtSectDist->setText(ok ? Fixed(stats.SectionDist, 1) : QStringLiteral("--"));
        ui_->txtEneLoss->setText(ok ? Fixed(stats.LossPerKm, 2) : QStringLiteral("--"));
        // Only the highlight is drawn again: the route itself is on the map already.
        amSectionRoot_->clearFigure();
        RouteOptions options = RouteOptions::FromConfig();
        options.Section = std::make_pair(*start, *end);
        const TripRoute route = BuildTripRoute(trip, options);
        if (!route.Section.Points.empty()) {
            auto fig = std::make_shared<MapFigure>(MapFigureType::Polyline);
            for (const RouteVertex& v : route.Section.Points)
                fig->addPoint(Degrees(v.Longitude), Degrees(v.Latitude));
            fig->setPenColor(route.Section.Color);
            fig->setPenWidth(route.Section.PenWidth);
            fig->setShowScale(0);
            amSectionRoot_->addFigure(fig);
        }
    } catch (...) {
    }
}

// ---- Route ---------------------------------------------------------------------------------

void FrmDataMap::DrawTripRoute()
{
    try {
        amSectionRoot_->clearFigure();
        DrawPlaceOverlays();
        RouteOptions options = RouteOptions::FromConfig();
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
            drawnRoute_.push_back(line);
        }
        if (!route.Section.Points.empty()) {
            auto fig = std::make_shared<MapFigure>(MapFigureType::Polyline);
            for (const RouteVertex& v : route.Section.Points)
                fig->addPoint(Degrees(v.Longitude), Degrees(v.Latitude));
            fig->setPenColor(route.Section.Color);
            fig->setPenWidth(route.Section.PenWidth);
            fig->setShowScale(0);
            amSectionRoot_->addFigure(fig);
        }
        DrawKairiMarks();
    } catch (...) {
    }
}

void FrmDataMap::amRoot_FigClick(int figureIndex, double lon, double lat)
{
    try {
        if (AccDecPointClick(figureIndex, lon, lat))
            return;
        if (!singleTrip_ || TheConfig().MultiTripSelection.CountCopy > 1 || !TripLoaded())
            return;
        const std::shared_ptr<MapFigure> fig = amRoot_->figList(figureIndex);
        if (!fig || fig->type() != MapFigureType::Polyline || figureIndex >= int(drawnRoute_.size()))
            return;
        if (!fig->tag().contains(QLatin1Char(',')))
            return;
        const RoutePolyline& line = drawnRoute_[size_t(figureIndex)];
        if (line.Points.empty())
            return;
        // The vertex drawn nearest to the click, and the position it was drawn from.
        const RouteVertex& v = line.Points[size_t(NearestRouteVertex(line, MilliMinutes(lat), MilliMinutes(lon)))];
        const TripRecords& trip = TheTrip();
        if (v.Page < 1 || v.Page > Ubound(trip.OpDataPages))
            return;
        const qsizetype s = PositionFirstSecond(trip.General, v.Position);
        const QDateTime t = trip.OpDataPages[size_t(v.Page)].PageStart.addSecs(s - 1);
        SetCursol(t);
        ViewPointData(v.Page, s);
        ViewTruckPosition(s, v.Page);
    } catch (...) {
    }
}

// ---- Marker, locus, readouts ---------------------------------------------------------------

void FrmDataMap::ViewPointData(qsizetype page, qsizetype sample)
{
    if (!TripLoaded())
        return;
    const MarkerPointTexts t = MarkerReadouts(TheTrip(), page, sample, TheConfig().PreferenceConfig.EcoLimit);
    if (t.Day.isEmpty())
        return;
    ui_->lblDay->setText(t.Day);
    ui_->lblTime->setText(t.Time);
    ui_->lblSpeed->setText(t.Speed);
    ui_->lblWave->setText(t.Wave);
}

void FrmDataMap::DrawTruckMarker(qsizetype page, qsizetype position, int figure, bool locus)
{
    const TripRecords& trip = TheTrip();
    const OpDataPage& pg = trip.OpDataPages.at(size_t(page));
    if (position < 1 || position > Ubound(pg.Latitude) || position > Ubound(pg.Longitude))
        return;
    const double lon = Degrees(pg.Longitude[size_t(position)]);
    const double lat = Degrees(pg.Latitude[size_t(position)]);
    const qint16 dir = position <= Ubound(pg.Direction) ? pg.Direction[size_t(position)] : qint16(0);
    const MarkerHeading heading = MarkerHeadingOf(dir);
    const int length = ArrowLengthFor(amMap_->mapScale());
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
        auto blue = [this](int index) {
            if (auto f = amTruck_->figList(index)) {
                f->setPenColor(QColor(0, 0, 255));
                f->setBrushColor(QColor(0, 0, 255));
            }
        };
        for (const TruckMark& m : TruckMarksFor(trip, sample, page, locus, LocusSpan)) {
            const int n = amTruck_->getFigureCount();
            int figure = -1;
            if (n > 0) {
                if (locus)
                    blue(n - 1);
                else
                    figure = n - 1;
            }
            DrawTruckMarker(m.Page, m.Position, figure, locus);
            ViewPointData(m.Page, m.Sample);
        }
        if (locus) {
            if (amTruck_->getFigureCount() > 0)
                blue(amTruck_->getFigureCount() - 1);
            const TruckMark last = LastTruckMark(trip);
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
    if (!amTruck_)
        return;
    const int length = ArrowLengthFor(amMap_->mapScale());
    for (int i = 0; i < amTruck_->getFigureCount(); ++i) {
        const auto fig = amTruck_->figList(i);
        if (!fig || fig->type() != MapFigureType::Arrow)
            continue;
        const auto [east, north] = ArrowTailOffsets(int(std::nearbyint(fig->tag().toDouble())), length);
        double lon = 0, lat = 0;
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
        amTruck_->clearFigure();
        if (ui_->tbLocus->isChecked()) {
            replay_.ViewMode = 1;
            replay_.EnableSyncTimer(false);
            amMap_->hide();
            ViewTruckPosition(0, 0);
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
        g.LatitudeRange = config.MultiTripSelection.LatitudeRange;
        g.LongitudeRange = config.MultiTripSelection.LongitudeRange;
    } else if (!TripLoaded()) {
        return;
    }
    if (!keepVisible)
        amMap_->hide();
    const int s0 = amMap_->mapScale();
    try {
        const auto toDeg = [](double dms) { return DmsToMilliMinutes(dms) / 60000.0; };
        const double y1 = std::min(toDeg(g.LatitudeRange[1]), toDeg(g.LatitudeRange[2]));
        const double y2 = std::max(toDeg(g.LatitudeRange[1]), toDeg(g.LatitudeRange[2]));
        const double x1 = std::min(toDeg(g.LongitudeRange[1]), toDeg(g.LongitudeRange[2]));
        const double x2 = std::max(toDeg(g.LongitudeRange[1]), toDeg(g.LongitudeRange[2]));
        amMap_->jumpMap(toDeg(g.LongitudeRange[0]), toDeg(g.LatitudeRange[0]), ScaleCount - 1, MapDirection);
        while (true) {
            const MapView::ViewRect r = amMap_->getViewRect();
            if ((y1 >= r.y1 && y2 <= r.y2 && x1 >= r.x1 && x2 <= r.x2) || amMap_->mapScale() == 0)
                break;
            amMap_->setMapScale(amMap_->mapScale() - 1);
        }
        if (amMap_->mapScale() != s0)
            mnuScale_Click(amMap_->mapScale());
    } catch (...) {
        if (amMap_->mapScale() != s0) {
            amMap_->setMapScale(s0);
            mnuScale_Click(s0);
        }
    }
    if (!keepVisible)
        amMap_->show();
}

// ---- Replay and following ------------------------------------------------------------------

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
    DrawTruckMarker(page, position, amTruck_->getFigureCount() == 0 ? -1 : 0, false);
    ViewPointData(page, second);
    SetCursol(TheTrip().OpDataPages[size_t(page)].PageStart.addSecs(second - 1));
}

void FrmDataMap::ShowFollowedSecond(qsizetype second, const QDateTime& at)
{
    ViewTruckPosition(second, 0);
    SetCursol(at);
}

void FrmDataMap::EndLocus()
{
    ui_->tbLocus->setChecked(false);
    amTruck_->clearFigure();
}

void FrmDataMap::StartTrace() { replay_.Start(); }

void FrmDataMap::StopTrace() { replay_.Stop(); }

// ---- Closing -------------------------------------------------------------------------------

void FrmDataMap::closeEvent(QCloseEvent* event)
{
    // The replay stops before the layers go.
    replay_.Halt();
    amMap_->hide();
    for (MapFigureLayer* layer : {amTruck_, amRoot_, amSectionRoot_}) {
        layer->clearFigure();
        amMap_->removeLinkLayer(layer);
    }
    drawnRoute_.clear();
    for (int layer = 1; layer <= 3; ++layer)
        DeleteMapLayer(amMap_, layer);
    if (MainScreenInterface* main = TheMainScreen())
        main->NonSelectTraceWindow();
    TheConfig().AccDecMapMode = false;
    if (WindowRegistry::Find(RouteMapFormName()) == this)
        WindowRegistry::Unregister(RouteMapFormName());
    event->accept();
}
