// The route map window with the real main window: opened from the map menu on a card the real
// import server registered, and on stored logger trips whose positions each case states;
// markers, following the chart cursor, route clicks, replay, keys, sections, the strip and the
// time-scale hand-over, the saved flags, the web map, closing, and the window's own 開く of the
// next trip.
#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "core/FileHelpers.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "fixtures/StoredTrip.h"
#include "mainwindow/ChartTripView.h"
#include "mainwindow/MainScreen.h"
#include "mainwindow/chart_import_support.h"
#include "map/FrmDataMap.h"
#include "map/MapTables.h"
#include "map/MapWindows.h"
#include "platformgui/MapView.h"
#include "support/TestDb.h"
#include "triplist/DataOpen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QScrollBar>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <set>

namespace {

constexpr qint32 kLat0 = 35 * 60000 + 40800;
constexpr qint32 kLon0 = 139 * 60000 + 46000;

class RouteMapWindowTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        InstallChartTripView();
        RegisterMapWindowForms();
    }
    void TearDown() override
    {
        if (FrmDataMap* map = Map())
            delete map;
        screen_.reset();
        MainScreen::SetChartViewFactory({});
        WindowRegistry::Reset();
        TheDb().close();
        TheTrip() = TripRecords{};
        FrmDataMap::SetWebMapOpener({});
        ScratchSettingsTest::TearDown();
    }

    // loggerModel: the GPS-logger database model (its tables kept), which lists logger trips.
    void Start(TestDb& db, const QDate& today, bool loggerModel = false)
    {
        ZZ_REQUIRE_TEST_DB(db);
        ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        TheConfig().LoginInfo.DBEngine = 1;
        if (!loggerModel) {
            for (const char* table : {"DeliveryResults", "HighwayDistance", "SupplyFuel"}) {
                ASSERT_TRUE(TheDb().execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))));
            }
        }
        WindowRegistry::RegisterFactory(QStringLiteral("DataOpen"), [today](QWidget* parent) {
            DataOpenSetup setup = DataOpenSetup::FromConfig();
            setup.Today = today;
            setup.DbRead = true;
            return new DataOpen(setup, parent);
        });
        screen_ = std::make_unique<MainScreen>();
        screen_->SetProgramName(QStringLiteral("zizodazuda"));
        ASSERT_TRUE(screen_->FormLoad());
        screen_->show();
        // The map widget and its data folder (the coastline packages').
        MapConfig& map = TheConfig().MapConfig;
        map.MapVersion = 2;
        map.MapDir = QStringLiteral("/usr/share/gmt-gshhg");
        map.AdrDir = QStringLiteral("none");
        map.ViewChart = true;
        TheConfig().RouteClickFlag = true;
    }

    void OpenTrip(qint32 id)
    {
        std::function<void()> poll;
        poll = [&poll, id] {
            auto* list = WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen"));
            if (!list || !list->isVisible()) {
                QTimer::singleShot(10, poll);
                return;
            }
            auto* view = list->findChild<QTreeWidget*>(QStringLiteral("ListView"));
            for (int i = 0; i < view->topLevelItemCount(); ++i)
                if (view->topLevelItem(i)->text(list->Options().idColumn() - 1) == QString::number(id))
                    view->setCurrentItem(view->topLevelItem(i));
            if (!view->currentItem()) {
                ADD_FAILURE() << "trip " << id << " is not listed";
                list->cmdExit_Click();
                return;
            }
            list->cmdExec_Click(0);
        };
        QTimer::singleShot(0, poll);
        screen_->OpenMenue_Click();
        ASSERT_EQ(TheTrip().General.ID, id);
    }

    FrmDataMap* Map() const { return WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap")); }
    FrmDataMap* OpenMap()
    {
        screen_->menGPS_Click(0);
        FrmDataMap* map = Map();
        EXPECT_NE(map, nullptr) << (dialogs_->entries.isEmpty() ? std::string()
                                                                          : dialogs_->entries.last().text.toStdString());
        return map;
    }
    static QString Text(FrmDataMap* map, const char* name)
    {
        return map->findChild<QLabel*>(QLatin1String(name))->text();
    }

    // A stored logger trip of one day: one position a second, each case giving its samples.
    qint32 StoreLoggerTrip(DbConnection& db, const QDateTime& start, const std::vector<std::array<int, 4>>& samples,
                           int dataKind = 100)
    {
        EXPECT_TRUE(WriteStoredTruck(db, 1, 101, QStringLiteral("品川100あ1234")));
        EXPECT_TRUE(WriteStoredDriver(db, 201, QStringLiteral("運転 太郎"), 1, QStringLiteral("本社")));
        StoredTrip t;
        t.DriverIDs = {201};
        t.DataKind = dataKind;
        t.StartTime = start;
        t.EndTime = start.addSecs(qint64(samples.size()) - 1);
        StoredTripPage pg;
        pg.Start = start;
        pg.End = t.EndTime;
        for (const auto& s : samples) {   // lat, lon, speed, direction
            pg.Latitude.push_back(s[0]);
            pg.Longitude.push_back(s[1]);
            pg.Speed.push_back(quint8(s[2]));
            pg.Direction.push_back(qint16(s[3]));
            pg.Distance.push_back(0);
        }
        t.Pages.push_back(pg);
        QString error;
        const qint32 id = WriteStoredTrip(db, t, &error);
        EXPECT_GT(id, 0) << error.toStdString();
        return id;
    }

    ScopedDialogService dialogs_;
    std::unique_ptr<MainScreen> screen_;
};

// A drive north, 20 milli-minutes (about 37 m) a second, speeds rising through the bands, a
// stop of 400 seconds in the middle, headings as given.
std::vector<std::array<int, 4>> NorthDrive()
{
    std::vector<std::array<int, 4>> s;
    int lat = kLat0;
    for (int i = 0; i < 30; ++i) {
        s.push_back({lat, kLon0, 10 + 4 * i, 0});
        lat += 20;
    }
    for (int i = 0; i < 400; ++i)
        s.push_back({lat, kLon0, 0, 0});
    for (int i = 0; i < 10; ++i) {
        lat += 20;
        s.push_back({lat, kLon0, 50, 0});
    }
    return s;
}

const QDateTime kStart(QDate(2021, 3, 4), QTime(8, 0, 0));

}   // namespace

TEST_F(RouteMapWindowTest, OpensFromTheMapMenuOnAnImportedCardAndFollowsTheChartCursor)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection importDb;
    ImportedChartTrip imported;
    ImportAndOpenCard(tdb, importDb, cardgen::DemoScript(1, 2), imported);
    ASSERT_FALSE(HasFatalFailure());
    const qint32 id = imported.Trip.General.ID;
    const QDate today = imported.Trip.General.StartTime.date().addDays(3);
    Start(tdb, today);
    ASSERT_FALSE(HasFatalFailure());
    OpenTrip(id);
    ASSERT_FALSE(HasFatalFailure());
    FrmDataMap* map = OpenMap();
    ASSERT_NE(map, nullptr);
    const TripRecords& trip = TheTrip();
    const OpDataPage& p1 = trip.OpDataPages[1];

    // Centred on position 1, the readouts of sample 1, at 1/12500, the route in band colours.
    EXPECT_NEAR(map->amMap()->centerX(), p1.Longitude[1] / 60000.0, 1e-9);
    EXPECT_NEAR(map->amMap()->centerY(), p1.Latitude[1] / 60000.0, 1e-9);
    EXPECT_EQ(Text(map, "lblDay"), p1.PageStart.toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(Text(map, "lblTime"), p1.PageStart.toString(QStringLiteral("HH:mm:ss")));
    EXPECT_EQ(map->amMap()->mapScale(), 10);
    EXPECT_EQ(map->StatusPanel(QStringLiteral("sbMapScale"))->text(), QStringLiteral("縮尺[1/12500]"));
    ASSERT_GT(map->amRoot()->getFigureCount(), 1);
    std::set<QRgb> colours;
    for (int i = 0; i < map->amRoot()->getFigureCount(); ++i)
        colours.insert(map->amRoot()->figList(i)->penColor().rgb());
    std::set<QRgb> bands;
    for (int b = 0; b < 6; ++b)
        bands.insert(MapColorFromStored(TheConfig().ColorConfig.ChartColors[size_t(46 + b)]).rgb());
    for (QRgb c : colours)
        EXPECT_TRUE(bands.count(c)) << std::hex << c;
    EXPECT_GE(colours.size(), 2u);
    EXPECT_FALSE(map->ChartStartTime.isEmpty());

    // Card data: seconds 1 to 9 stand on position 1, second 10 on position 2.
    for (qsizetype s : {1, 5, 9}) {
        map->ViewTruckPosition(s, 1);
        ASSERT_EQ(map->amTruck()->getFigureCount(), 1);
        EXPECT_NEAR(map->amTruck()->figList(0)->pointY(0), p1.Latitude[1] / 60000.0, 1e-9) << s;
    }
    map->ViewTruckPosition(10, 1);
    EXPECT_NEAR(map->amTruck()->figList(0)->pointY(0), p1.Latitude[2] / 60000.0, 1e-9);

    // The chart cursor moved by keys: the timer runs, the marker and readouts follow, and the
    // timer stops at the first tick that sees the cursor standing.
    auto* drivers = screen_->findChild<QComboBox*>(QStringLiteral("lstDriver"));
    ASSERT_NE(drivers, nullptr);
    screen_->SetCursol(trip.General.StartTime.addSecs(600));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(drivers, Qt::Key_Right);
    EXPECT_TRUE(map->Replay().tmSync.isActive());
    map->Replay().tmSync_Timer();
    const QString cursor = screen_->CursolTime();
    EXPECT_EQ(map->findChild<QLabel*>(QStringLiteral("lblTime"))->text(), cursor.right(8));
    EXPECT_FALSE(map->Replay().tmSync.isActive());
    // The map's strip cursor stands at the same time.
    ASSERT_TRUE(map->Strip().cursorVisible());
    EXPECT_EQ(ParseDateTimeText(map->ChartStartTime)->addSecs(StripSecondsAt(map->Strip().cursorX(), TheConfig().VisibleSpan)),
              *ParseDateTimeText(cursor));

    // A hand-over during the replay changes nothing; closing during the replay stops it.
    map->StartTrace();
    map->Replay().tmTrace_Timer();
    map->Replay().tmTrace_Timer();
    QTest::keyClick(drivers, Qt::Key_Right);
    map->Replay().tmSync_Timer();
    EXPECT_EQ(map->Replay().ViewMode, 2);
    EXPECT_TRUE(map->Replay().tmTrace.isActive());
    map->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Map(), nullptr);
    EXPECT_FALSE(screen_->findChild<QAction*>(QStringLiteral("menGps_0"))->isChecked());
    // Opening it again makes a new window.
    FrmDataMap* again = OpenMap();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Replay().ViewMode, 0);
}

TEST_F(RouteMapWindowTest, MarkersReplayRouteClicksAndKeysOnAStoredLoggerTrip)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql));
    const std::vector<std::array<int, 4>> samples = NorthDrive();
    const qint32 id = StoreLoggerTrip(db, kStart, samples);
    Start(tdb, kStart.date().addDays(1), true);
    ASSERT_FALSE(HasFatalFailure());
    OpenTrip(id);
    ASSERT_FALSE(HasFatalFailure());
    FrmDataMap* map = OpenMap();
    ASSERT_NE(map, nullptr);
    // The loaded page as the window reads it.
    OpDataPage& page = TheTrip().OpDataPages[1];
    ASSERT_GE(Ubound(page.Latitude), 40);

    // Arrows: 900 red pointing east (tail to the west), 10900 green bearing 90, 10000 red north.
    page.Direction[2] = 900;
    page.Direction[3] = 10900;
    page.Direction[4] = 10000;
    struct Arrow {
        qsizetype second;
        QColor colour;
        bool tailWest;
    };
    for (const Arrow& a : {Arrow{2, QColor(255, 0, 0), true}, Arrow{3, QColor(0, 255, 0), true}, Arrow{4, QColor(255, 0, 0), false}}) {
        map->ViewTruckPosition(a.second, 1);
        const auto fig = map->amTruck()->figList(0);
        ASSERT_TRUE(fig);
        EXPECT_EQ(fig->penColor(), a.colour) << a.second;
        const double lon = page.Longitude[size_t(a.second)] / 60000.0;
        const double lat = page.Latitude[size_t(a.second)] / 60000.0;
        EXPECT_NEAR(fig->pointX(0), lon, 1e-9);
        EXPECT_NEAR(fig->pointY(0), lat, 1e-9);
        if (a.tailWest) {
            EXPECT_LT(fig->pointX(1), lon) << a.second;
            EXPECT_NEAR(fig->pointY(1), lat, 1e-5) << a.second;
            EXPECT_NEAR(CalcDistance(fig->pointX(1), fig->pointY(1), lon, lat, false) * 1000, 80, 1.0) << a.second;
        } else {
            EXPECT_LT(fig->pointY(1), lat);
            EXPECT_NEAR(fig->pointX(1), lon, 1e-5);
        }
    }

    // A click at every vertex of the drawn route shows the position drawn there.
    MapView* view = map->amMap();
    int clicked = 0;
    for (int f = 0; f < map->amRoot()->getFigureCount(); ++f) {
        const auto fig = map->amRoot()->figList(f);
        for (int v = 0; v < fig->pointCount(); ++v) {
            view->jumpMap(fig->pointX(v), fig->pointY(v), view->mapScale(), 0);
            int x = 0, y = 0;
            ASSERT_TRUE(view->bearingToWin(fig->pointX(v), fig->pointY(v), &x, &y));
            view->clickAt(QPointF(x, y));
            // The position's time: the first second at the vertex's position.
            const qint32 lat = qint32(std::llround(fig->pointY(v) * 60000));
            qsizetype k = 1;
            while (k <= Ubound(page.Latitude) && page.Latitude[size_t(k)] != lat)
                ++k;
            ASSERT_LE(k, Ubound(page.Latitude));
            EXPECT_EQ(Text(map, "lblTime"), page.PageStart.addSecs(k - 1).toString(QStringLiteral("HH:mm:ss")))
                << "figure " << f << " vertex " << v;
            ++clicked;
        }
    }
    EXPECT_GT(clicked, 35);
    EXPECT_EQ(map->Replay().ViewMode, 0);

    // Replay from the point last shown by hovering: T starts there without drawing it; pause,
    // resume; the stop passes in one tick; the end restores "開始".
    const QDateTime left = *ParseDateTimeText(map->ChartStartTime);
    map->picChart_MouseMove(kStripLeft + double(left.secsTo(kStart.addSecs(5))) * UnitsPerSecond(TheConfig().VisibleSpan), 100);
    EXPECT_EQ(Text(map, "lblTime"), QStringLiteral("08:00:05"));
    EXPECT_EQ(page.PageStart.addSecs(map->Replay().Trace.ResumeIndex - 1), kStart.addSecs(5));
    QTest::keyClick(map, Qt::Key_T);
    EXPECT_EQ(map->Replay().ViewMode, 2);
    EXPECT_EQ(map->findChild<QAction*>(QStringLiteral("tbTraceStart"))->text(), QStringLiteral("中断"));
    map->Replay().tmTrace_Timer();   // the starting point, not drawn
    EXPECT_EQ(map->amTruck()->getFigureCount(), 0);
    map->Replay().tmTrace_Timer();
    EXPECT_EQ(Text(map, "lblTime"), QStringLiteral("08:00:06"));
    map->StartTrace();      // pause request
    map->Replay().tmTrace_Timer();
    EXPECT_EQ(map->findChild<QAction*>(QStringLiteral("tbTraceStart"))->text(), QStringLiteral("再開"));
    EXPECT_FALSE(map->Replay().tmTrace.isActive());
    map->StartTrace();      // resume
    EXPECT_TRUE(map->Replay().tmTrace.isActive());
    QStringList times;
    for (int i = 0; i < 80 && map->Replay().ViewMode == 2; ++i) {
        map->Replay().tmTrace_Timer();
        times << Text(map, "lblTime");
    }
    EXPECT_EQ(map->Replay().ViewMode, 0);
    EXPECT_EQ(map->findChild<QAction*>(QStringLiteral("tbTraceStart"))->text(), QStringLiteral("開始"));
    EXPECT_EQ(times.value(0), QStringLiteral("08:00:08"));
    // The 400-second stop is passed within one tick.
    bool jumped = false;
    for (qsizetype i = 1; i < times.size(); ++i)
        jumped = jumped || QTime::fromString(times[i - 1]).secsTo(QTime::fromString(times[i])) > 300;
    EXPECT_TRUE(jumped) << times.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(times.last(), page.PageStart.addSecs(Ubound(page.Speed) - 1).toString(QStringLiteral("HH:mm:ss")));

    // Ctrl+Up stops at 1/6200 (index 11); Ctrl+Down at index 0.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(map, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(view->mapScale(), 11);
    EXPECT_EQ(map->findChild<QScrollBar*>(QStringLiteral("VScroll1"))->maximum(), 11);
    for (int i = 0; i < 14; ++i)
        QTest::keyClick(map, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(view->mapScale(), 0);
    // A held key (no release) steps once.
    map->mnuScale_Click(10);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
    QCoreApplication::sendEvent(map, &press);
    QCoreApplication::sendEvent(map, &press);
    EXPECT_EQ(view->mapScale(), 11);

    // Shift+arrows move the centre by the table's distance (50 m at index 11).
    const double lon0 = view->centerX(), lat0 = view->centerY();
    QTest::keyClick(map, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_NEAR(CalcDistance(lon0, lat0, view->centerX(), view->centerY(), false) * 1000, 50, 0.5);
    EXPECT_GT(view->centerY(), lat0);
    QTest::keyClick(map, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_LT(view->centerX(), lon0);

    // "回転" four times: back to north up.
    for (int i = 0; i < 4; ++i) {
        map->tbMenu_ButtonClick(QStringLiteral("tbRotate"));
        EXPECT_EQ(view->dir(), (8 - 2 * (i + 1)) % 8);
    }
    EXPECT_EQ(map->MapDirection, 0);
}

TEST_F(RouteMapWindowTest, SectionsStripLocusTimeScalesFlagsAndTheWebMap)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql));
    const qint32 id = StoreLoggerTrip(db, kStart, NorthDrive());
    Start(tdb, kStart.date().addDays(1), true);
    ASSERT_FALSE(HasFatalFailure());
    OpenTrip(id);
    ASSERT_FALSE(HasFatalFailure());
    FrmDataMap* map = OpenMap();
    ASSERT_NE(map, nullptr);
    const int routeFigures = map->amRoot()->getFigureCount();
    ASSERT_GT(routeFigures, 0);

    // S and E on the strip cursor: the section's figures, its highlight, and one copy of the route.
    map->SetCursol(kStart.addSecs(2));
    QTest::keyClick(map, Qt::Key_S);
    EXPECT_EQ(map->SectionMarker, QStringLiteral("On"));
    EXPECT_EQ(map->findChild<QLabel*>(QStringLiteral("txtSecTimeStart"))->text(), QStringLiteral("08:00:02"));
    map->SetCursol(kStart.addSecs(20));
    EXPECT_EQ(map->SectionMarker, QStringLiteral("On"));
    QTest::keyClick(map, Qt::Key_E);
    EXPECT_EQ(map->SectionMarker, QStringLiteral("Off"));
    EXPECT_EQ(map->findChild<QLabel*>(QStringLiteral("txtSecTimeEnd"))->text(), QStringLiteral("08:00:20"));
    EXPECT_FALSE(map->findChild<QLabel*>(QStringLiteral("txtSectAvgSpeed"))->text().isEmpty());
    EXPECT_FALSE(map->findChild<QLabel*>(QStringLiteral("txtSectDist"))->text().isEmpty());
    EXPECT_FALSE(map->findChild<QLabel*>(QStringLiteral("txtEneLoss"))->text().isEmpty());
    ASSERT_EQ(map->amSectionRoot()->getFigureCount(), 1);
    EXPECT_EQ(map->amSectionRoot()->figList(0)->pointCount(), 19);
    EXPECT_EQ(map->amSectionRoot()->figList(0)->penWidth(), 12);
    EXPECT_EQ(map->amRoot()->getFigureCount(), routeFigures);
    EXPECT_GT(map->findChild<QFrame*>(QStringLiteral("frSectionData"))->maximumWidth(), 0);
    QTest::keyClick(map, Qt::Key_Escape);
    EXPECT_EQ(map->amSectionRoot()->getFigureCount(), 0);
    EXPECT_EQ(map->findChild<QFrame*>(QStringLiteral("frSectionData"))->maximumWidth(), 0);
    // E without S does nothing.
    QTest::keyClick(map, Qt::Key_E);
    EXPECT_TRUE(map->findChild<QLabel*>(QStringLiteral("txtSecTimeEnd"))->text().isEmpty());

    // The time-scale hand-over: the map's choice moves the main chart, and back.
    map->SetCursol(kStart.addSecs(29));
    map->mnuTimeScale_Click(5);
    EXPECT_EQ(TheConfig().VisibleSpan, 3600);
    EXPECT_EQ(screen_->CursolTime(), FormatDateTimeText(kStart.addSecs(29)));
    // A one-hour window around 08:00:29 centres on 08:00 and starts at 07:30.
    EXPECT_EQ(map->ChartStartTime, QStringLiteral("2021/03/04 07:30:00"));
    EXPECT_EQ(map->StatusPanel(QStringLiteral("sbTimeScale"))->text(), QStringLiteral("グラフ [ 1時間 ]"));
    // (the main window changes its span before it hands the scale over)
    TheConfig().VisibleSpan = 1800;
    map->SetMainCenterDate(QStringLiteral("2021/03/04 00:10:30"));
    map->SetTimeScale(6);   // the main window hands 30 minutes over, near the first midnight
    EXPECT_EQ(map->ChartStartTime, QStringLiteral("2021/03/04 00:00:00"));
    TheConfig().VisibleSpan = 7200;
    map->SetMainCenterDate(QStringLiteral("2021/03/04 23:59:00"));
    map->SetTimeScale(4);   // near the last midnight
    EXPECT_EQ(map->ChartStartTime, QStringLiteral("2021/03/04 22:00:00"));
    EXPECT_TRUE(map->findChild<QAction*>(QStringLiteral("mnuTimeScale_4"))->isChecked());

    // Strip scroll: value v starts the window v minutes after the first midnight.
    map->findChild<QScrollBar*>(QStringLiteral("scChartScroll"))->setValue(480);
    EXPECT_EQ(map->ChartStartTime, QStringLiteral("2021/03/04 08:00:00"));
    // Click zoom: Ctrl at "5分" and Shift at "24時間" change nothing.
    map->mnuTimeScale_Click(8);
    map->picChart_MouseDown(Qt::LeftButton, Qt::ControlModifier, QPoint());
    EXPECT_TRUE(map->findChild<QAction*>(QStringLiteral("mnuTimeScale_8"))->isChecked());
    map->mnuTimeScale_Click(0);
    map->picChart_MouseDown(Qt::LeftButton, Qt::ShiftModifier, QPoint());
    EXPECT_TRUE(map->findChild<QAction*>(QStringLiteral("mnuTimeScale_0"))->isChecked());
    map->picChart_MouseDown(Qt::LeftButton, Qt::ControlModifier, QPoint());
    EXPECT_TRUE(map->findChild<QAction*>(QStringLiteral("mnuTimeScale_1"))->isChecked());

    // Hovering moves the map's marker only; outside the plot area it hides the cursor line.
    map->mnuTimeScale_Click(0);
    map->SetChartTime(QStringLiteral("2021/03/04 00:00:00"));
    const QString mainCursor = screen_->CursolTime();
    map->picChart_MouseMove(kStripLeft + 8 * 3600 + 10, 100);
    EXPECT_EQ(Text(map, "lblTime"), QStringLiteral("08:00:10"));
    EXPECT_EQ(screen_->CursolTime(), mainCursor);
    map->picChart_MouseMove(100, 100);
    EXPECT_FALSE(map->Strip().cursorVisible());
    // The same through the strip itself: the pointer over the plot shows the cursor line at the
    // pixel's user x, and a Ctrl click zooms in one step.
    SpeedStripView& strip = map->Strip();
    ASSERT_GT(strip.width(), 100);
    const int px = strip.pixelX(kStripLeft + 8 * 3600 + 10);
    const QPointF at(px, strip.height() / 2);
    QMouseEvent move(QEvent::MouseMove, at, strip.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&strip, &move);   // a hover: QTest moves only a shown window's pointer
    EXPECT_TRUE(strip.cursorVisible());
    EXPECT_DOUBLE_EQ(strip.cursorX(), strip.unitX(px));
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::ControlModifier, at.toPoint());
    EXPECT_TRUE(map->findChild<QAction*>(QStringLiteral("mnuTimeScale_1"))->isChecked());
    map->mnuTimeScale_Click(0);

    // The locus: marks over the route; a hand-over removes it and releases the button.
    map->findChild<QAction*>(QStringLiteral("tbLocus"))->setChecked(true);
    map->ViewLocus();
    EXPECT_EQ(map->Replay().ViewMode, 1);
    EXPECT_GE(map->amTruck()->getFigureCount(), 2);
    EXPECT_FALSE(map->amMap()->isHidden());
    map->SetTracePosition(kStart.addSecs(3));
    map->Replay().tmSync_Timer();
    EXPECT_EQ(map->Replay().ViewMode, 0);
    EXPECT_FALSE(map->findChild<QAction*>(QStringLiteral("tbLocus"))->isChecked());

    // "全体" on a route larger than the widest scale stops at 0.
    GeneralData& g = TheTrip().General;
    g.LatitudeRange = {35.0, 20.0, 50.0};
    g.LongitudeRange = {140.0, 120.0, 160.0};
    map->FitMapToRoute(true);
    EXPECT_EQ(map->amMap()->mapScale(), 0);

    // Saved place and strip flags.
    map->mnuViewPlace_Click(0);
    EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("MAP"), QStringLiteral("ViewPlace_Flg0"), QString()),
              QStringLiteral("1"));
    EXPECT_TRUE(map->findChild<QAction*>(QStringLiteral("tbMstPlace"))->isChecked());
    map->mnuViewChart_Click();
    EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("MAP"), QStringLiteral("ViewChart_Flg"), QString()),
              QStringLiteral("0"));
    EXPECT_FALSE(map->findChild<QWidget*>(QStringLiteral("chartArea"))->isVisible());

    // Ctrl+G at index 10: the web map at zoom 15 on the shifted centre.
    QFile marker(QDir(ProgramFolder()).filePath(QStringLiteral("DebugGoogleMap.txt")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("https://maps.example.jp\r\n");
    marker.close();
    TheConfig().WebMapLink = true;
    QStringList opened;
    FrmDataMap::SetWebMapOpener([&opened](const QString& a) { opened << a; });
    map->mnuScale_Click(10);
    map->amMap()->jumpMap(139.7, 35.68, 10, 0);
    QTest::keyClick(map, Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], WebMapAddress(QStringLiteral("https://maps.example.jp"), 139.7, 35.68, 10));
    EXPECT_TRUE(opened[0].startsWith(QStringLiteral("\"https://maps.example.jp/maps/?q=loc:35.683")));
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("&z=15&hl=ja\"")));
    EXPECT_TRUE(dialogs_->entries.isEmpty());
}

TEST_F(RouteMapWindowTest, VerificationDataOpensWithoutARouteOrAMessage)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql));
    // Verification data carry no fix.
    std::vector<std::array<int, 4>> samples(120, {0, 0, 30, 3600});
    const qint32 id = StoreLoggerTrip(db, kStart, samples, 90);
    Start(tdb, kStart.date().addDays(1), true);
    ASSERT_FALSE(HasFatalFailure());
    // The trip list offers no verification data; the trip is loaded as the list would load it.
    TripRecords& trip = TheTrip();
    trip.General.ID = id;
    QString error;
    ASSERT_TRUE(LoadOpData(TheDb(), TripLoadSettings::FromConfig(), trip.General, trip.OpDataPages, trip.TripEvents,
                           trip.TenkoRecords, &error))
        << error.toStdString();
    trip.General.CurrentPage = 1;
    // A damaged colour table gives the defaults.
    QDir().mkpath(GetCommonAppDataPath() + QStringLiteral("/QUORBA"));
    QFile table(GetCommonAppDataPath() + QStringLiteral("/QUORBA/TachoMapColor.inf"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("\xff\xfe garbage = = [\r\nBackground=not a colour\r\n");
    table.close();
    FrmDataMap* map = OpenMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->amRoot()->getFigureCount(), 0);
    EXPECT_EQ(map->amMap()->colors().background, MapColors{}.background);
    EXPECT_TRUE(dialogs_->entries.isEmpty());
}

// The map's own 開く loads the next trip into the open window: the route, the pins and a click
// on the map answer for that trip alone, however the trip before it was drawn.
TEST_F(RouteMapWindowTest, ItsOwnOpenShowsTheNextTripAlone)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection importDb;
    ImportedChartTrip first;
    const cardgen::Script one = cardgen::DemoScript(1, 1);
    ImportAndOpenCard(tdb, importDb, one, first);
    ASSERT_FALSE(HasFatalFailure());
    // The second card: the next evening, two degrees further north, so no route point is shared.
    cardgen::Script two = one;
    two.Start = one.Start.addDays(1);
    two.StartLatitude += 2 * 60000;
    qint32 secondId = 0;
    {
        ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
        QTcpSocket client;
        ASSERT_TRUE(server.start(client)) << server.log().toStdString();
        cardgen::WriteCardFolder(two, server.workFolder());
        const QStringList last = ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
        ASSERT_EQ(last.value(0), QStringLiteral("I")) << last.join(QLatin1Char('|')).toStdString() << server.log().toStdString();
        secondId = RegisteredTripId(last);
    }
    ASSERT_GT(secondId, first.Trip.General.ID);
    Start(tdb, two.Start.date().addDays(2));
    ASSERT_FALSE(HasFatalFailure());
    TheConfig().MapConfig.ViewPlace = {false, true, true};
    OpenTrip(first.Trip.General.ID);
    ASSERT_FALSE(HasFatalFailure());
    FrmDataMap* map = OpenMap();
    ASSERT_NE(map, nullptr);
    ASSERT_GT(map->amRoot()->getFigureCount(), 0);
    // A point halfway along trip 1's route: its time is not the start's.
    const auto oldFigure = map->amRoot()->figList(map->amRoot()->getFigureCount() / 2);
    const double oldLon = oldFigure->pointX(oldFigure->pointCount() / 2);
    const double oldLat = oldFigure->pointY(oldFigure->pointCount() / 2);

    // 開く on the map's toolbar; the trip list is answered by clicking trip 2's row and 実行.
    bool answered = false;
    std::function<void()> answer;
    answer = [&] {
        auto* list = WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen"));
        if (!list || !list->isVisible()) {
            QTimer::singleShot(10, answer);
            return;
        }
        auto* view = list->findChild<QTreeWidget*>(QStringLiteral("ListView"));
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (view->topLevelItem(i)->text(list->Options().idColumn() - 1) == QString::number(secondId)) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->topLevelItem(i)).center());
                answered = true;
            }
        if (!answered) {
            list->cmdExit_Click();
            return;
        }
        QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("cmdExec_0")), Qt::LeftButton);
    };
    QTimer::singleShot(0, answer);
    map->findChild<QAction*>(QStringLiteral("tbDataOpen"))->trigger();
    ASSERT_TRUE(answered) << "trip " << secondId << " is not listed";
    ASSERT_EQ(TheTrip().General.ID, secondId);
    ASSERT_EQ(Map(), map) << "the window stays open";
    map->findChild<QAction*>(QStringLiteral("tbAll"))->trigger();

    // Trip 2's box, from its positions as loaded.
    const TripRecords& trip = TheTrip();
    double lonMin = 1e9, lonMax = -1e9, latMin = 1e9, latMax = -1e9;
    for (qsizetype p = 1; p <= Ubound(trip.OpDataPages); ++p) {
        const OpDataPage& pg = trip.OpDataPages[size_t(p)];
        for (qsizetype k = 1; k <= Ubound(pg.Latitude); ++k) {
            if (pg.Latitude[size_t(k)] <= 0 || std::abs(pg.Direction[size_t(k)]) >= 3600)
                continue;
            lonMin = std::min(lonMin, pg.Longitude[size_t(k)] / 60000.0);
            lonMax = std::max(lonMax, pg.Longitude[size_t(k)] / 60000.0);
            latMin = std::min(latMin, pg.Latitude[size_t(k)] / 60000.0);
            latMax = std::max(latMax, pg.Latitude[size_t(k)] / 60000.0);
        }
    }
    ASSERT_LT(latMin, latMax);
    const auto inTripTwo = [&](double lon, double lat) {
        return lon >= lonMin - 1e-9 && lon <= lonMax + 1e-9 && lat >= latMin - 1e-9 && lat <= latMax + 1e-9;
    };
    ASSERT_FALSE(inTripTwo(oldLon, oldLat));
    // Only trip 2's route is drawn.
    ASSERT_GT(map->amRoot()->getFigureCount(), 0);
    int outside = 0;
    for (int f = 0; f < map->amRoot()->getFigureCount(); ++f) {
        const auto fig = map->amRoot()->figList(f);
        for (int v = 0; v < fig->pointCount(); ++v)
            outside += inTripTwo(fig->pointX(v), fig->pointY(v)) ? 0 : 1;
    }
    EXPECT_EQ(outside, 0) << "route vertices outside trip 2";
    // Each event and alert pin stands at its own event of trip 2, the start's among them.
    MapView* view = map->amMap();
    for (int layer : {2, 3}) {
        int found = 0;
        for (qsizetype i = 1; i <= Ubound(trip.TripEvents); ++i) {
            double lon = 0, lat = 0;
            if (!view->getUnit(layer, int(i), &lon, &lat, nullptr, nullptr, nullptr))
                continue;
            ++found;
            EXPECT_NEAR(lon, trip.TripEvents[size_t(i)].Longitude / 60000.0, 1e-9) << "layer " << layer << " pin " << i;
            EXPECT_NEAR(lat, trip.TripEvents[size_t(i)].Latitude / 60000.0, 1e-9) << "layer " << layer << " pin " << i;
        }
        EXPECT_EQ(view->getUnitCount(layer), found) << "layer " << layer;
    }
    ASSERT_GE(Ubound(trip.TripEvents), 1);
    ASSERT_EQ(trip.TripEvents[1].EventNo, 1);
    EXPECT_TRUE(view->getUnit(2, 1, nullptr, nullptr, nullptr, nullptr, nullptr)) << "the start's pin";

    // A click where trip 1's route ran finds no route: the readouts keep trip 2's start.
    const QString day = Text(map, "lblDay"), time = Text(map, "lblTime");
    EXPECT_EQ(day, trip.OpDataPages[1].PageStart.toString(QStringLiteral("yyyy/MM/dd")));
    view->jumpMap(oldLon, oldLat, view->mapScale(), 0);
    int x = 0, y = 0;
    ASSERT_TRUE(view->bearingToWin(oldLon, oldLat, &x, &y));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, y));
    EXPECT_EQ(Text(map, "lblDay"), day);
    EXPECT_EQ(Text(map, "lblTime"), time);
}
