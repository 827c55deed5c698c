// The route map's family on the opened demo trip: the map near and whole, its places and three
// trips compared, the place picker, the printed map page and the visit registration window.
#include "ShotSupport.h"
#include "Shots.h"

#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/MainScreen.h"
#include "map/FrmDataMap.h"
#include "map/FrmSelectMap.h"
#include "platformgui/MapView.h"
#include "reports/visits/FrmEditRept.h"
#include "trip/TripData.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace shots {
namespace {

// The route map draws on the coastline packages' folder; there are no address data.
void UseCoastlineMap()
{
    MapConfig& map = TheConfig().MapConfig;
    map.MapVersion = 2;
    if (map.MapDir.isEmpty())
        map.MapDir = QStringLiteral("/usr/share/gmt-gshhg");
    if (map.AdrDir.isEmpty())
        map.AdrDir = QStringLiteral("-");
    map.ViewChart = true;
}
} // namespace

// The route map on the opened demo trip (opened here when the chart shots did not): at the
// opening scale 1/12500 with the marker where the chart's cursor stands, then the whole route.
void shootRouteMap(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QString near = QStringLiteral("FrmDataMap12500"), whole = QStringLiteral("FrmDataMapWhole");
    if (!shooter.wanted(near) && !shooter.wanted(whole))
        return;
    ListDemoWeek(day);
    screen.show();
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "route map: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    UseCoastlineMap();
    screen.menGPS_Click(0);
    auto* window = WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap"));
    shooter.reportMessages(QStringLiteral("route map"));
    if (!window) {
        err() << "route map: the window did not open\n";
        ++shooter.failed;
        return;
    }
    window->resize(1100, 760);
    // The marker a quarter into the first day's driving, as the chart cursor would put it.
    const TripRecords& trip = TheTrip();
    const OpDataPage& page = trip.OpDataPages[1];
    qsizetype second = 1;
    qint64 moving = 0;
    for (qsizetype s = 1; s <= Ubound(page.Speed); ++s)
        if (page.Speed[size_t(s)] > 30 && ++moving == 1800) {
            second = s;
            break;
        }
    screen.SetCursol(page.PageStart.addSecs(second - 1));
    window->ViewTruckPosition(second, 1);
    window->SetCursol(page.PageStart.addSecs(second - 1));
    shooter.shoot(near, [window] { return window; });
    window->tbMenu_ButtonClick(QStringLiteral("tbAll"));
    shooter.shoot(whole, [window] { return window; });
    window->close();
}

// The place picker in approach-direction mode around the first demo trip's first position, the
// pointer north-east of the place; and the route map's printed page of that trip (printed to
// PDF and rendered by pdftoppm).
void shootPickerAndMapPrint(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QString picker = QStringLiteral("FrmSelectMapApproach"), printed = QStringLiteral("FrmDataMapPrinted");
    if (!shooter.wanted(picker) && !shooter.wanted(printed))
        return;
    ListDemoWeek(day);
    screen.show();
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "place picker and map print: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    UseCoastlineMap();
    const OpDataPage& page = TheTrip().OpDataPages[1];
    qint32 lat = 0, lon = 0;
    for (size_t i = 1; i < page.Latitude.size() && i < page.Longitude.size() && lat == 0; ++i)
        if (page.Latitude[i] > 0 && page.Longitude[i] > 0) {
            lat = page.Latitude[i];
            lon = page.Longitude[i];
        }
    putAway(shooter.shoot(picker, [&screen, lat, lon]() -> QWidget* {
        PlacePickState& pick = TheConfig().PlacePickState;
        pick.PlaceKind = 8;
        pick.RangeValues = {30, 25};
        auto* w = new FrmSelectMap(&screen);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setLatitude(MapLatText(lat));
        w->setLongitude(MapLonText(lon));
        w->resize(460, 440);
        w->show();
        settle();
        MapView* m = w->amMapSelectMap();
        w->amMap_MouseMove(m->width() / 2 + 70, m->height() / 2 - 110);
        return w;
    }));
    if (!shooter.wanted(printed))
        return;
    screen.menGPS_Click(0);
    auto* window = WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap"));
    shooter.reportMessages(printed);
    if (!window) {
        err() << printed << ": the route map did not open\n";
        ++shooter.failed;
        return;
    }
    window->resize(1000, 720);
    settle();
    QTemporaryDir work;
    QPrinter& printer = CurrentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(work.filePath(QStringLiteral("map.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (GetIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName")).isEmpty())
        SaveIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"),
                       QStringLiteral("PDF"));
    shooter.dialogs->printerSetupAnswers = {true};
    window->mnuPrint_Click();
    shooter.dialogs->entries.clear();
    const QString file = QDir(shooter.folder).filePath(shooter.only.value(printed.toLower(), printed));
    if (QFile::exists(printer.outputFileName()) &&
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("90"), QStringLiteral("-png"),
                                                       QStringLiteral("-singlefile"), printer.outputFileName(), file}) == 0) {
        ++shooter.saved;
        err() << "saved " << file << ".png\n";
    } else {
        ++shooter.failed;
        err() << printed << ": could not print or render the page\n";
    }
    window->close();
}

// The route map's places on the opened demo trip (registered places, event and alert balloons,
// a non-evaluation circle and a temporary-stop place with two approaches, put beside the
// route), then three demo trips compared in their colours with the legend.
void shootRouteMapLayers(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QString places = QStringLiteral("FrmDataMapPlaces"), compared = QStringLiteral("FrmDataMapCompared");
    if (!shooter.wanted(places) && !shooter.wanted(compared))
        return;
    ListDemoWeek(day);
    screen.show();
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "route map places: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    UseCoastlineMap();
    GlobalConfig& config = TheConfig();
    config.MapConfig.ViewPlace = {true, true, true};
    config.PreferenceConfig.HihyoukaCircle = 1;
    config.PreferenceConfig.DeadZoneRadius = 500;
    config.UseTemporarilyStop = true;
    screen.menGPS_Click(0);
    auto* window = WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap"));
    if (!window) {
        ++shooter.failed;
        return;
    }
    window->resize(1100, 760);
    // The larger size is placed again, so that its frame stays inside a small screen too.
    PlaceWindow(window, window->frameGeometry().topLeft());
    const OpDataPage& page = TheTrip().OpDataPages[1];
    auto at = [&page](qsizetype k, qint32 north, qint32 east) {
        PlaceData p;
        k = std::clamp<qsizetype>(k, 1, std::min(Ubound(page.Latitude), Ubound(page.Longitude)));
        p.Latitude = page.Latitude[size_t(k)] + north;
        p.Longitude = page.Longitude[size_t(k)] + east;
        return p;
    };
    const qsizetype n = Ubound(page.Latitude);
    PlaceData depot = at(n / 3, 300, 300), nonEval = at(n / 3, -200, 400), stop = at(n / 3, 150, -350);
    depot.ID = 1;
    depot.Name = QStringLiteral("第一倉庫");
    nonEval.ID = 2;
    nonEval.Name = QStringLiteral("非評価センター");
    stop.ID = 3;
    stop.Name = QStringLiteral("一時停止交差点");
    stop.StopDirection = {90, 270, -1, -1};
    stop.StopRadius = {60, 60, 0, 0};
    stop.StopAngle = {30, 30, 0, 0};
    window->Places().MapPlaces = {PlaceData{}, depot, nonEval, stop};
    window->NonEvalPlaces = {PlaceData{}, nonEval};
    window->StopPlaces = {PlaceData{}, stop};
    window->ClearAmRoot();
    window->ViewRootObjectKairiTop();
    window->DeletePlaceLayer(0);
    window->ShowPlaceLayer(0);
    window->amMap()->jumpMap(depot.Longitude / 60000.0, depot.Latitude / 60000.0, 9, 0);
    window->mnuScale_Click(9);
    shooter.shoot(places, [window] { return window; });
    window->close();
    config.MapConfig.ViewPlace = {true, false, false};

    // Three trips of the demo data compared.
    std::vector<qint32> ids;
    DbReader r = TheDb().query(QStringLiteral("SELECT ID FROM General ORDER BY ID"));
    while (r.ok() && r.next() && ids.size() < 3)
        ids.push_back(qint32(NzInteger(r.value(0))));
    r.close();
    if (ids.size() < 2 || !shooter.wanted(compared))
        return;
    MultiTripSelection& sel = config.MultiTripSelection;
    const qint32 colours[3] = {0x0000FF, 0x00A000, 0xFF0000};
    sel.Count = sel.CountCopy = qint32(ids.size());
    for (size_t k = 1; k <= ids.size(); ++k) {
        sel.IDs[k] = ids[k - 1];
        sel.Colors[k] = colours[k - 1];
        sel.Labels[k] = QStringLiteral("デモ運行 %1").arg(ids[k - 1]);
    }
    screen.ShowMultiTripMap();
    window = WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap"));
    if (!window) {
        ++shooter.failed;
        return;
    }
    // The map keeps the compared trips fitted as the window takes its size.
    window->resize(1100, 760);
    shooter.shoot(compared, [window] { return window; });
    window->close();
    sel.Count = sel.CountCopy = 0;
}

// The visit registration window on the opened demo trip, the first work-list row clicked so
// that the registration panel and the map show its position.
void shootVisitRegistration(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QString name = QStringLiteral("FrmEditRept");
    if (!shooter.wanted(name))
        return;
    ListDemoWeek(day);
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "visit registration: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    UseCoastlineMap();
    putAway(shooter.shoot(name, [&screen]() -> QWidget* {
        auto* w = new FrmEditRept(&screen);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        if (auto* grid = w->findChild<QTableWidget*>(QStringLiteral("flxEvent")); grid && grid->rowCount() > 0) {
            QCoreApplication::processEvents();
            const QModelIndex cell = grid->model()->index(0, 1);
            grid->scrollTo(cell);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        }
        return w;
    }));
}

} // namespace shots
