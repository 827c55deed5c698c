// The Open command: the trip list shown, then one trip loaded and drawn on its first day page,
// or two to fifteen trips loaded one after the other and drawn together on the route map.
#include "mainwindow/MainScreen.h"

#include "ui_MainScreen.h"

#include "core/ConfigLoader.h"
#include "core/CompanionPrograms.h"
#include "core/DbConnection.h"
#include "core/Coordinates.h"
#include "core/GlobalConfig.h"
#include "coregui/RouteMapInterface.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ChartDayPage.h"
#include "chart/ChartTimeScale.h"
#include "mainwindow/FrmSplash.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/MultiTripMap.h"
#include "trip/DistanceTotal.h"
#include "trip/RecalcOpData.h"
#include "trip/TripLoader.h"
#include "triplist/DataOpen.h"

#include <QApplication>
#include <QPointer>
#include <QStatusBar>

namespace {

// Restores what a trip load changed on the window, on every way out.
class LoadingScope {
public:
    explicit LoadingScope(MainScreen& screen) : screen_(screen) {}
    ~LoadingScope() { end(); }
    void begin()
    {
        begun_ = true;
        screen_.TripLoading = true;
        screen_.setEnabled(false);
        if (!waitCursor_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
    void end()
    {
        if (!begun_)
            return;
        begun_ = false;
        screen_.Form().StatusBar1->clearMessage();
        if (waitCursor_)
            QApplication::restoreOverrideCursor();
        waitCursor_ = false;
        screen_.setEnabled(true);
        screen_.TripLoading = false;
    }

private:
    MainScreen& screen_;
    bool waitCursor_ = false;
    bool begun_ = false;
};

DataOpen* TripList()
{
    return WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen"));
}

void ShowStatus(MainScreen& screen, const QString& text)
{
    screen.Form().StatusBar1->showMessage(text);
}

// What follows loading (and recalculating) a trip for both roads.
void AfterTripLoad(MainScreen& screen)
{
    TripRecords& trip = TheTrip();
    const GlobalConfig& config = TheConfig();
    if (trip.General.flgOrvane >= 100 && config.DvrPlayerAvailable)
        screen.Form().menViewData_6->setEnabled(true);
    MarkGpsLongStops(trip.General, trip.OpDataPages, config.PreferenceConfig.IdleStart);
    FillDistanceTotal(trip.OpDataPages);
}

// The comparison's legend and its trips on the map, the last first, each trip's route, pins
// and start in its own colour; the main window keeps no trip afterwards. `fit`: the map is
// fitted round the trips (a new comparison); a comparison drawn again keeps its view.
void DrawComparedTrips(MainScreen& screen, RouteMapInterface& map, bool fit)
{
    GlobalConfig& config = TheConfig();
    MultiTripSelection& sel = config.MultiTripSelection;
    for (int i = 0; i < kMapLegendSlots; ++i)
        map.SetLegendSlot(i, LegendSlotFor(sel, i));
    const DataOpen* list = TripList();
    const bool recalc = list && list->GetReCalcFlg();
    // The flags go back, and the map shows, also when a trip fails to load.
    PlaceFlagsGuard places(config.MapConfig.ViewPlace);
    bool first = true;
    try {
        for (qint32 k = sel.CountCopy; k >= 1; --k) {
            config.MultiTripIndex = qint16(k);
            screen.LoadTripForMap(sel.IDs[size_t(k)], recalc);
            const TripRecords& trip = TheTrip();
            // A trip that could not be loaded is left out of the box; its loader has spoken.
            if (trip.General.ID != sel.IDs[size_t(k)] || Ubound(trip.OpDataPages) < 1
                || trip.OpDataPages[1].Latitude.size() < 2)
                continue;
            sel.StartLatitudeText[size_t(k)] = QStringLiteral("N") + FormatDmsText(trip.OpDataPages[1].Latitude[1]);
            sel.StartLongitudeText[size_t(k)] = QStringLiteral("E") + FormatDmsText(trip.OpDataPages[1].Longitude[1]);
            WidenMultiTripBox(sel, trip.General, first);
            first = false;
        }
        config.MultiTripIndex = 1;
        CentreMultiTripBox(sel);
        if (fit)
            map.ChangeMapScaleMax(sel.LongitudeRange[1], sel.LatitudeRange[1], sel.LongitudeRange[2],
                                  sel.LatitudeRange[2], false);
    } catch (...) {
    }
    ClearOpData(TheTrip());
    const std::array<bool, 3> saved = places.saved();
    const int kinds[3] = {2, 0, 4};
    for (int i = 0; i < 3; ++i)
        map.SetLayer(i + 1, saved[size_t(i)], QString(), kinds[i]);
}

} // namespace

void MainScreen::DropGoneComparedTrips()
{
    MultiTripSelection& sel = TheConfig().MultiTripSelection;
    RouteMapInterface* map = LoadedRouteMap();
    if (sel.CountCopy < 2 || !map || !TheDb().isOpen())
        return;
    const qint32 count = std::min<qint32>(sel.CountCopy, kMapLegendSlots);
    qint32 kept = 0;
    for (qint32 k = 1; k <= count; ++k) {
        bool ok = false;
        const QVariant rows = TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM General WHERE ID=?"), {sel.IDs[size_t(k)]}, &ok);
        if (ok && NzNumber(rows) == 0)
            continue;
        // The trips that stay move up, each with its colour, label and start.
        ++kept;
        if (kept == k)
            continue;
        const auto to = size_t(kept), from = size_t(k);
        sel.IDs[to] = sel.IDs[from];
        sel.Colors[to] = sel.Colors[from];
        sel.Labels[to] = sel.Labels[from];
        sel.IdTexts[to] = sel.IdTexts[from];
        sel.StartLatitudeText[to] = sel.StartLatitudeText[from];
        sel.StartLongitudeText[to] = sel.StartLongitudeText[from];
    }
    if (kept == count)
        return;
    // One trip left is no comparison, and the map's single-trip view belongs to the trip the
    // main window holds (here none): the map empties rather than turn into that view.
    if (kept < 2)
        kept = 0;
    for (qint32 k = kept + 1; k <= count; ++k) {
        sel.IDs[size_t(k)] = 0;
        sel.Labels[size_t(k)].clear();
        sel.IdTexts[size_t(k)].clear();
        sel.StartLatitudeText[size_t(k)].clear();
        sel.StartLongitudeText[size_t(k)].clear();
    }
    sel.CountCopy = kept;
    if (kept == 0) {
        // Nothing left to compare: the map empties and its legend goes.
        for (int i = 0; i < kMapLegendSlots; ++i)
            map->SetLegendSlot(i, LegendSlotFor(sel, i));
        map->Clear(true);
        return;
    }
    DrawComparedTrips(*this, *map, false);
}

void MainScreen::ShowSplash()
{
    CloseSplash();
    auto* s = new FrmSplash(this);
    PlaceCentred(s, this);
    s->show();
    splash_ = s;
    QCoreApplication::processEvents();
}

void MainScreen::CloseSplash()
{
    if (splash_) {
        splash_->close();
        splash_ = nullptr;
        QCoreApplication::processEvents();
    }
}

void MainScreen::OpenMenue_Click()
{
    // The route map's 開く comes here without the command table.
    if (!ModelFitsWindow())
        return;
    LoadingScope scope(*this);
    try {
        UnloadForm(QStringLiteral("DialogFind"));
        UnloadForm(QStringLiteral("DialogKairi"));
        auto* list = qobject_cast<DataOpen*>(WindowRegistry::Load(QStringLiteral("DataOpen"), this));
        if (!list)
            return;
        list->exec();

        GlobalConfig& config = TheConfig();
        switch (ChooseOpenRoad(config.MultiTripSelection.Count, config.MultiTripSelection.CountCopy)) {
        case OpenRoad::MultiTrip:
            ShowMultiTripMap();
            return;
        case OpenRoad::Nothing:
            return;
        case OpenRoad::SingleTrip:
            break;
        }
        config.MultiTripIndex = 0;
        MultiVisible_Change(0);
        const qint32 id = list->GetGeneralID();
        const bool recalc = list->GetReCalcFlg();
        const bool report = list->GetRunRept();
        QCoreApplication::processEvents();
        if (id <= 0)
            return;

        scope.begin();
        chart_->ClearTripView();
        ClearRoadCategoryPoints();
        ShowSplash();
        LoadChosenTrip(id, recalc, report);
    } catch (...) {
    }
    CloseSplash();
}

bool MainScreen::FetchTrip(qint32 id)
{
    TripRecords& trip = TheTrip();
    GlobalConfig& config = TheConfig();
    trip.General.ID = id;
    ShowStatus(*this, QStringLiteral("データ取得中"));
    // The loader shows its own message; the view stays cleared.
    if (!LoadOpData(trip))
        return false;
    if (config.LoginInfo.SystemModel == 1) {
        config.BusinessBikeMode = trip.General.IsBusinessBike;
        LoadWaveConfig();
        chart_->LayoutSpeedScale();
    }
    ShowStatus(*this, QStringLiteral("データ取得終了"));
    return true;
}

void MainScreen::LoadChosenTrip(qint32 id, bool recalc, bool report)
{
    TripRecords& trip = TheTrip();
    // The loader and the recalculation show their own messages; the view stays cleared.
    if (!FetchTrip(id))
        return;
    if (RouteMapInterface* map = LoadedRouteMap())
        map->SetMapDirection(0);
    if (trip.General.LockFlag < 3 || recalc) {
        ShowStatus(*this, QStringLiteral("走行データ測定中"));
        if (!RecalcOpData(trip)) {
            ClearOpData(trip);
            return;
        }
        ShowStatus(*this, QStringLiteral("走行データ測定終了"));
    }
    AfterTripLoad(*this);
    chart_->LoadDayPage(true, true);

    const bool logger = trip.General.flgOrvane >= 100;
    const QString own = logger ? QStringLiteral("GpsSummaryForm") : QStringLiteral("SummaryForm");
    const QString other = logger ? QStringLiteral("SummaryForm") : QStringLiteral("GpsSummaryForm");
    if (WindowRegistry::Find(other))
        UnloadForm(other);
    else
        CallFormMember(own, "DispData");

    if (report) {
        // The report's preview, or the message that the report program is missing, is the
        // window the operator works with now: nothing of the load stays over it.
        CloseSplash();
        if (logger)
            PrintDailyReportOf(this, QString::number(id));
        else
            StartAutoReport(QString::number(id), true);
    }

    if (RouteMapInterface* map = LoadedRouteMap()) {
        if (LoadFromMapFlg()) {
            SetLoadFromMapFlg(false);
            map->SetMapData();
            map->SetChartTime(trip.OpDataPages[size_t(trip.General.CurrentPage)].PageStart.toString(QStringLiteral("yyyy/MM/dd "))
                              + ui_->TimeLeft->text());
        } else {
            const int mode = ui_->menGps_0->isChecked() ? 0 : 1;
            map->SetNonFadeFlg(true);
            UnloadForm(RouteMapFormName());
            NonSelectTraceWindow();
            menGPS_Click(mode);
        }
    }
}

void MainScreen::ShowMultiTripMap()
{
    ShowSplash();
    QWidget* window = RouteMapWindow();
    if (window)
        window->raise();
    else
        window = WindowRegistry::Load(RouteMapFormName(), this);
    RouteMapInterface* map = AsRouteMap(window);
    if (!map) {
        CloseSplash();
        return;
    }
    MultiVisible_Change(1);
    map->InitChartEx();
    map->ArrangeMultiTripLegend();
    map->Form_ResizeEx();
    map->SetChartTag(QString());
    window->hide();
    // The comparison takes the list's choice: nothing is left for a later Open to load.
    if (DataOpen* list = TripList())
        list->GeneralID(0);
    DrawComparedTrips(*this, *map, true);
    CloseSplash();
    window->show();
}

void MainScreen::LoadTripForMap(qint32 id, bool recalc)
{
    QCoreApplication::processEvents();
    if (id <= 0)
        return;
    LoadingScope scope(*this);
    try {
        scope.begin();
        chart_->ClearTripView();
        ClearRoadCategoryPoints();
        TripRecords& trip = TheTrip();
        if (!FetchTrip(id))
            return;
        if (trip.General.LockFlag < 3 || recalc) {
            ShowStatus(*this, QStringLiteral("走行データ測定中"));
            if (!RecalcOpData(trip)) {
                ClearOpData(trip);
                return;
            }
            ShowStatus(*this, QStringLiteral("走行データ測定終了"));
        }
        AfterTripLoad(*this);
        if (RouteMapInterface* map = LoadedRouteMap())
            map->SetMapData();
    } catch (...) {
    }
}

void MainScreen::MultiVisible_Change(int index)
{
    RouteMapInterface* map = LoadedRouteMap();
    if (!map)
        return;
    const bool single = index == 0;
    map->SetSingleTripLayout(single);
    const GlobalConfig& config = TheConfig();
    for (const auto& [key, visible] : MapToolbarVisibility(single, config.LoginInfo.SystemModel, config.UseTemporarilyStop))
        map->SetToolbarButtonVisible(key, visible);
}

void MainScreen::SyncMapTrace(qint32 page, qint32 second)
{
    const TripRecords& trip = TheTrip();
    if (TripLoading || trip.General.ID <= 0 || page < 1 || page > Ubound(trip.OpDataPages))
        return;
    RouteMapInterface* map = LoadedRouteMap();
    if (!map || map->ChartTag().isEmpty())
        return;
    const QDateTime day(trip.General.StartTime.date().addDays(page - 1), QTime(0, 0));
    map->SetTracePosition(day.addSecs(second));
}

void MainScreen::SyncMapTimeScale(int index)
{
    if (SuppressMapSync || TheTrip().General.ID <= 0 || index < 0 || index >= kTimeScaleCount)
        return;
    RouteMapInterface* map = LoadedRouteMap();
    if (!map)
        return;
    const qint32 centre = ChartTimeScale::CentreSecond(ui_->TimeLeft->text(), TheConfig().VisibleSpan);
    const auto day = ParseDateTimeText(ui_->RecDate->text());
    if (!day)
        return;
    map->SetMainCenterDate(FormatDateTimeText(QDateTime(day->date(), QTime(0, 0)).addSecs(centre)));
    map->SetTimeScale(index);
}
