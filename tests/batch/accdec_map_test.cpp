// The sudden acceleration and deceleration map: both readings on GPS-logger trips registered by
// the real import server, the search of one trip against a full reload and recalculation, the
// statements' filters (period, deleted rows, office and driver, one point per event naming the
// admitted drivers), the dialog's map mode through success, "No Data" and failure, the route map
// reopened with the points, and cancel at every step.
#include "batch/AccDecMapReader.h"
#include "batch/FrmBatchAcDeCelerationMap.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/RouteMapInterface.h"
#include "core/ScratchSettingsTest.h"
#include "coregui/WindowRegistry.h"
#include "core/clsAlarmLong.h"
#include "fixtures/LoggerGenerator.h"
#include "fixtures/StoredTrip.h"
#include "map/FrmDataMap.h"
#include "map/MapWindows.h"
#include "platformgui/MapView.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"
#include "trip/RecalcAccDec.h"
#include "trip/TripLoader.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace AccDecMap;

namespace {

QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// "GeneralID|driver|office|date|kind|speed|lat|lon" of points 1..
QStringList Texts(const std::vector<AccDecMapEvent>& points)
{
    QStringList out;
    for (size_t i = 1; i < points.size(); ++i) {
        const AccDecMapEvent& p = points[i];
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                   .arg(p.GeneralID)
                   .arg(p.DriverName, p.BelongName, p.OpDate, p.Kind, p.Speed)
                   .arg(p.Latitude)
                   .arg(p.Longitude);
    }
    return out;
}

// A main window that opens the real route map the way its map menu does and records the calls.
class MapOpeningMainScreen : public MainScreenInterface {
public:
    MapOpeningMainScreen()
    {
        without_ = new QAction(&window_);
        without_->setObjectName(QStringLiteral("menGps_0"));
        without_->setCheckable(true);
        SetTheMainScreen(this);
    }
    ~MapOpeningMainScreen() override { SetTheMainScreen(nullptr); }

    QList<int> mapOpenings;
    int clears = 0;

    void CheckWithoutAddress(bool on) { without_->setChecked(on); }

    QWidget* Window() override { return &window_; }
    bool LoadFromMapFlg() const override { return false; }
    void SetLoadFromMapFlg(bool) override {}
    void ViewFftWindow(bool) override {}
    void SetTimeScale(int) override {}
    void SetCursol(const QDateTime&) override {}
    void PageMove(int) override {}
    void SelectTraceWindow(int mode) override { without_->setChecked(mode == 0); }
    QString CursolTime() override { return QString(); }
    void NonSelectTraceWindow() override { without_->setChecked(false); }
    void ChengeViewMode() override {}
    bool GetAddress(qint32, qint32, QString& address) override
    {
        address.clear();
        return false;
    }
    bool GetLocation(const QString&, QString& latitude, QString& longitude) override
    {
        latitude.clear();
        longitude.clear();
        return false;
    }
    void Redraw() override {}
    void Clear() override { ++clears; }
    void ClearTripIfGone() override {}
    void ApplyBaseConfig() override {}
    void ApplyColorConfig() override {}
    void ApplyPreference() override {}
    void ApplyGavrel() override {}
    void Quit() override {}
    void OpenMenue_Click() override {}
    void MultiVisible_Change(int) override {}
    void ExecPlayer(const QString&) override {}
    void menGPS_Click(int mode) override
    {
        mapOpenings << mode;
        QWidget* map = WindowRegistry::Load(RouteMapFormName());
        ASSERT_NE(map, nullptr);
        map->show();
        if (RouteMapInterface* routeMap = AsRouteMap(map))
            routeMap->SetViewAddress(mode);
        SelectTraceWindow(mode);
    }
    void cmdExec_Click(int) override {}

private:
    QMainWindow window_;
    QAction* without_ = nullptr;
};

class AccDecMapTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        saved_ = TheConfig();
        ScratchSettingsTest::SetUp();
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        WindowRegistry::Reset();
        RegisterMapWindowForms();
        TheConfig().MapConfig.MapVersion = 2;
        TheConfig().MapConfig.MapDir = QStringLiteral("/nonexistent");
        PreferenceConfig& p = TheConfig().PreferenceConfig;
        p.DeadZone = 15;
        p.SpeedLimit = 30;
        p.UnitTime = 2;
        exec("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (101, 7, '品川100あ1')");
        exec("INSERT INTO Belongs (ID, Name) VALUES (10, '東'), (20, '西'), (30, '北')");
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (201, '運転 太郎', 10), (202, '運転 次郎', 20),"
             " (203, '運転 三郎', 0)");
        QObject::connect(&max_, &clsAlarmLong::InputValue, [this](qint32 v) { maximum_ = v; });
        QObject::connect(&step_, &clsAlarmLong::InputValue, [this](qint32 v) { steps_ += v; });
    }
    void TearDown() override
    {
        if (QWidget* map = WindowRegistry::Find(RouteMapFormName()))
            delete map;
        WindowRegistry::Reset();
        AccDecMapEvents().clear();
        TheDb().close();
        ScratchSettingsTest::TearDown();
        TheConfig() = saved_;
        TheTrip() = TripRecords{};
        BatchDialogFrame::SetTodayFunction({});
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(TheDb().execute(sql, params)) << TheDb().lastError().toStdString() << "\n" << sql.toStdString();
    }
    void trip(qint32 id, const char* start, std::initializer_list<int> drivers, int deleted = 0, int kind = 100)
    {
        exec("INSERT INTO General (ID, TruckID, StartTime, Acceleration, flgOrvane, REC_DelFlag) VALUES (?, 101, ?, 1, ?, ?)",
             {id, At(start), kind, deleted});
        for (int d : drivers)
            exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {id, d});
    }
    void event(qint32 id, int seq, const char* when, int code, int start, int change, int lat = 2000000, int lon = 8000000,
               int deleted = 0)
    {
        exec("INSERT INTO EventLog (GeneralID, SeqNo, Date, EventNo, CurrentDist, OperationID, Latitude, Longitude,"
             " REC_DelFlag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {id, seq, At(when), code, start, change, lat, lon, deleted});
    }
    BatchCondition period(const char* from, const char* to, int showTimes = 0, int belong = 0, int driver = 0)
    {
        BatchCondition c;
        c.FromDate = At(from);
        c.ToDate = At(to);
        c.ShowTimes = showTimes;
        c.BelongID = belong;
        c.DriverID = driver;
        return c;
    }
    ReadResult read(const BatchCondition& c, std::vector<AccDecMapEvent>& points)
    {
        maximum_ = steps_ = 0;
        return ReadAccDecData(BuildAccDecQuery(c), &max_, &step_, points);
    }

    // A logger drive registered by the real import server (its default measurement settings:
    // dead zone 15, limit 30, 2 seconds): on 4 March a jump from 20 to 80 km/h at 08:01:51 and
    // one back at 08:02:53, which the registered speeds spread over a few seconds. Driver 201;
    // 202 added.
    std::vector<qint32> ImportLoggerTrips()
    {
        loggergen::Script s;
        s.at(loggergen::JapanTime(2024, 3, 4, 8, 0, 0));
        s.stop(30).drive(20, 0, 20).drive(60, 20, 20).drive(2, 20, 80).drive(60, 80, 80).drive(2, 80, 20);
        s.drive(60, 20, 20).drive(20, 20, 0).stop(30);
        std::vector<qint32> ids = ImportScript(s);
        if (ids.size() == 1)
            exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, 202)", {ids[0]});
        return ids;
    }
    // The script's track read by the real import server for vehicle 101 and driver 201, with
    // the measurement settings the database holds; the registered trips' IDs.
    std::vector<qint32> ImportScript(const loggergen::Script& s)
    {
        ImportServer server(testDb_, QStringLiteral(ZZ_BIN_DIR "/KVX"));
        QTcpSocket client;
        EXPECT_TRUE(server.start(client)) << server.log().toStdString();
        loggergen::WriteTrackFolder(s, server.workFolder());
        const QList<QStringList> records =
            SendImportRequest(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("101"),
                                       QStringLiteral("100"), QStringLiteral("201"), QStringLiteral("0"),
                                       QStringLiteral("1")});
        std::vector<qint32> ids;
        EXPECT_FALSE(records.isEmpty());
        if (records.isEmpty())
            return ids;
        EXPECT_EQ(records.back().value(0), QStringLiteral("I")) << server.log().toStdString();
        for (const QString& id : records.back().value(1).split(u',', Qt::SkipEmptyParts))
            ids.push_back(id.toInt());
        return ids;
    }

    GlobalConfig saved_;
    TestDb testDb_;
    ScopedDialogService dialogs_;
    clsAlarmLong max_, step_;
    qint32 maximum_ = 0, steps_ = 0;
};

TEST(AccDecMapTexts, KindFollowsTheSignAndSpeedsAreWholeNumbers)
{
    struct Case {
        qint32 start, change;
        const char* kind;
        const char* speed;
    };
    const Case cases[] = {{40, 15, "急加速", "40km/h → 55km/h"},
                          {55, -15, "急減速", "55km/h → 40km/h"},
                          {30, 0, "急加速", "30km/h → 30km/h"},
                          {0, -1, "急減速", "0km/h → -1km/h"}};
    for (const Case& c : cases) {
        EXPECT_EQ(KindText(c.change), QString::fromUtf8(c.kind)) << c.start << " " << c.change;
        EXPECT_EQ(SpeedText(c.start, c.change), QString::fromUtf8(c.speed));
    }
}

TEST_F(AccDecMapTest, BothReadingsOfImportedLoggerTrips)
{
    const std::vector<qint32> ids = ImportLoggerTrips();
    ASSERT_EQ(ids.size(), 1u);

    // The time reading: the trip searched again, one point per event naming both drivers.
    std::vector<AccDecMapEvent> timed;
    ASSERT_EQ(read(period("2024-03-01T00:00:00", "2024-03-31T23:59:59", 1), timed), ReadResult::Ok)
        << dialogs_->messages().join(u'|').toStdString();
    EXPECT_EQ(maximum_, 1);
    EXPECT_EQ(steps_, 1);
    const QString prefix = QString::number(ids[0]) + QStringLiteral("|運転 太郎、運転 次郎|東、西|");
    const QStringList texts = Texts(timed);
    ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts[0].startsWith(prefix + QStringLiteral("2024/03/04 08:01:51|急加速|20km/h → 65km/h|")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[1].startsWith(prefix + QStringLiteral("2024/03/04 08:02:53|急減速|80km/h → 35km/h|")))
        << texts[1].toStdString();
    for (size_t i = 1; i < timed.size(); ++i) {
        EXPECT_GT(timed[i].Latitude, 35 * 60000);
        EXPECT_GT(timed[i].Longitude, 139 * 60000);
    }

    // The event reading: the events as the import stored them (its own joined runs), dates alone.
    std::vector<AccDecMapEvent> stored;
    ASSERT_EQ(read(period("2024-03-01T00:00:00", "2024-03-31T23:59:59"), stored), ReadResult::Ok);
    const QStringList storedTexts = Texts(stored);
    ASSERT_EQ(storedTexts.size(), 2) << storedTexts.join(u'\n').toStdString();
    EXPECT_EQ(maximum_, 2);
    EXPECT_TRUE(storedTexts[0].startsWith(prefix + QStringLiteral("2024/03/04|急加速|20km/h → 72km/h|")))
        << storedTexts[0].toStdString();
    EXPECT_TRUE(storedTexts[1].startsWith(prefix + QStringLiteral("2024/03/04|急減速|80km/h → 28km/h|")))
        << storedTexts[1].toStdString();

    // The office of the second driver, and the first driver: the same points naming that
    // driver alone.
    for (int showTimes : {0, 1}) {
        SCOPED_TRACE(showTimes);
        std::vector<AccDecMapEvent> points;
        ASSERT_EQ(read(period("2024-03-01T00:00:00", "2024-03-31T23:59:59", showTimes, 20), points), ReadResult::Ok);
        ASSERT_EQ(points.size(), 3u);
        EXPECT_EQ(points[1].DriverName, QStringLiteral("運転 次郎"));
        EXPECT_EQ(points[2].BelongName, QStringLiteral("西"));
        ASSERT_EQ(read(period("2024-03-01T00:00:00", "2024-03-31T23:59:59", showTimes, 0, 201), points), ReadResult::Ok);
        ASSERT_EQ(points.size(), 3u);
        EXPECT_EQ(points[1].DriverName, QStringLiteral("運転 太郎"));
    }

    // The search over speeds and headings alone lists what a full reload and recalculation
    // finds, positions included.
    for (const qint32 id : ids) {
        SCOPED_TRACE(id);
        TripRecords full;
        full.General.ID = id;
        TripLoadSettings ls;
        ASSERT_TRUE(LoadOpData(TheDb(), ls, full.General, full.OpDataPages, full.TripEvents, full.TenkoRecords));
        EventDataArray recalculated(1);
        ASSERT_TRUE(RecalcAccDec(full.General, full.OpDataPages, recalculated, TheConfig().PreferenceConfig,
                                 kAccDecRecalcMode));
        EventDataArray lean;
        QString error;
        ASSERT_TRUE(ReadTripAccDec(TheDb(), id, full.General.flgOrvane, full.General.LockFlag,
                                   TheConfig().PreferenceConfig, lean, &error))
            << error.toStdString();
        ASSERT_EQ(lean.size(), recalculated.size());
        for (size_t i = 1; i < lean.size(); ++i) {
            EXPECT_EQ(lean[i].Date, recalculated[i].Date);
            EXPECT_EQ(lean[i].EventNo, recalculated[i].EventNo);
            EXPECT_EQ(lean[i].CurrentDist, recalculated[i].CurrentDist);
            EXPECT_EQ(lean[i].OperationID, recalculated[i].OperationID);
            EXPECT_EQ(lean[i].Latitude, recalculated[i].Latitude);
            EXPECT_EQ(lean[i].Longitude, recalculated[i].Longitude);
        }
    }
}

// The import's acceleration count under the measurement settings (dead zone, limit, unit
// time) of the settings window, on a logger drive with a one-second jump from 40 to 60 km/h and a
// real 10 km/h/s ramp from 20 to 80 km/h. Each count is worked out here from the registered
// per-second speeds and headings by the rules of the count, written out independently: a second
// counts when both it and the second `unit time` earlier are at or above the dead zone, both have
// a heading, and the speeds differ by at least the limit; for logger data a run of counted seconds
// of one kind, each within the unit time of the last, is one event. The table's figures are what
// those rules give on these speeds.
TEST_F(AccDecMapTest, ImportCountsAsTheMeasurementSettingsSay)
{
    const struct {
        int deadZone, limit, unitTime;
        int jump, ramp;   // events expected on the jump and on the ramp
    } cases[] = {
        // The registered speeds spread the jump over about four seconds (40, 45, 50, 55, 60) and
        // smooth the ramp (20, 23, 26, 32, 44, 56, 68, 74, 80): no second differs from the one before by 15,
        // and none from the one two seconds before by 30.
        {15, 30, 2, 0, 0},
        {10, 15, 1, 0, 0},
        // Four seconds apart both exceed 15: three counted seconds on the jump, six on the
        // ramp, each run one event.
        {10, 15, 4, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.deadZone).arg(c.limit).arg(c.unitTime).toStdString());
        exec("DELETE FROM EventLog");
        exec("DELETE FROM General");
        exec("UPDATE Preference SET DeadZone=?, SpeedLimit=?, UnitTime=?", {c.deadZone, c.limit, c.unitTime});
        loggergen::Script s;
        s.at(loggergen::JapanTime(2024, 3, 4, 8, 0, 0));
        s.stop(30).drive(20, 0, 40).drive(60, 40, 40).drive(1, 40, 60).drive(60, 60, 60).drive(20, 60, 20);
        s.drive(60, 20, 20).drive(6, 20, 80).drive(60, 80, 80).drive(30, 80, 0).stop(30);
        const std::vector<qint32> ids = ImportScript(s);
        ASSERT_EQ(ids.size(), 1u);
        const qint32 id = ids[0];

        TripRecords full;
        full.General.ID = id;
        TripLoadSettings ls;
        ASSERT_TRUE(LoadOpData(TheDb(), ls, full.General, full.OpDataPages, full.TripEvents, full.TenkoRecords));
        std::vector<int> speed, heading;
        for (size_t p = 1; p < full.OpDataPages.size(); ++p)
            for (size_t i = 1; i < full.OpDataPages[p].Speed.size(); ++i) {
                speed.push_back(full.OpDataPages[p].Speed[i]);
                heading.push_back(full.OpDataPages[p].Direction[i]);
            }
        // The rules, counted per stretch: the jump lies before the middle cruise at 20 km/h, the
        // ramp after it.
        const size_t middle = speed.size() / 2;
        std::vector<int> events(2, 0);
        int lastCode = 0;
        size_t lastAt = 0;
        QStringList seen;
        for (size_t i = size_t(c.unitTime); i < speed.size(); ++i) {
            const size_t k = i - size_t(c.unitTime);
            const int v = speed[i], u = speed[k];
            if (v < c.deadZone || u < c.deadZone || std::abs(v - u) < c.limit)
                continue;
            if (heading[i] < 0 || heading[i] >= 3600 || heading[k] < 0 || heading[k] >= 3600)
                continue;
            const int code = v >= u ? 65 : 66;
            if (code == 65) {
                if (!(lastCode == 65 && i - lastAt <= size_t(c.unitTime)))
                    ++events[i < middle ? 0 : 1];
                seen << QStringLiteral("%1:%2->%3").arg(i).arg(u).arg(v);
            }
            lastCode = code;
            lastAt = i;
        }
        DbReader r = TheDb().query(QStringLiteral("SELECT Acceleration FROM General WHERE ID=?"), {id});
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.value(0).toInt(), events[0] + events[1]) << seen.join(u' ').toStdString();
        EXPECT_EQ(events[0], c.jump) << seen.join(u' ').toStdString();
        EXPECT_EQ(events[1], c.ramp) << seen.join(u' ').toStdString();
    }
}

TEST_F(AccDecMapTest, EventReadingTakesLiveEventsOfThePeriodOncePerEvent)
{
    trip(1, "2024-04-01T08:00:00", {201, 202});
    event(1, 1, "2024-04-01T08:10:00", 65, 40, 15);
    event(1, 2, "2024-04-01T08:20:00", 66, 55, -15);
    event(1, 3, "2024-04-01T08:30:00", 65, 30, 0, 0, 8000000);   // no position: kept, not drawn
    event(1, 4, "2024-04-01T08:40:00", 65, 30, 20, 2000000, 8000000, 1);   // deleted event
    event(1, 5, "2024-04-01T08:50:00", 51, 30, 20);                         // another code
    exec("INSERT INTO DriversOfOp (GeneralID, DriverID, REC_DelFlag) VALUES (1, 203, 1)");   // deleted link
    trip(2, "2024-04-02T08:00:00", {201}, 1);   // deleted trip
    event(2, 1, "2024-04-02T08:10:00", 65, 40, 15);
    trip(3, "2024-03-31T23:00:00", {});         // no driver; one event before the period
    event(3, 1, "2024-03-31T23:59:59", 65, 10, 30);
    event(3, 2, "2024-04-30T23:59:59", 66, 60, -40);

    std::vector<AccDecMapEvent> points;
    ASSERT_EQ(read(period("2024-04-01T00:00:00", "2024-04-30T23:59:59"), points), ReadResult::Ok);
    EXPECT_EQ(Texts(points), (QStringList{
                                 QStringLiteral("1|運転 太郎、運転 次郎|東、西|2024/04/01|急加速|40km/h → 55km/h|2000000|8000000"),
                                 QStringLiteral("1|運転 太郎、運転 次郎|東、西|2024/04/01|急減速|55km/h → 40km/h|2000000|8000000"),
                                 QStringLiteral("1|運転 太郎、運転 次郎|東、西|2024/04/01|急加速|30km/h → 30km/h|0|8000000"),
                                 QStringLiteral("3|||2024/04/30|急減速|60km/h → 20km/h|2000000|8000000"),
                             }));
    EXPECT_TRUE(dialogs_->entries.isEmpty());

    // A driver without an office is admitted by the driver filter alone; an office drops the
    // trips without drivers.
    trip(4, "2024-04-03T08:00:00", {203});
    event(4, 1, "2024-04-03T08:10:00", 66, 50, -20);
    ASSERT_EQ(read(period("2024-04-01T00:00:00", "2024-04-30T23:59:59", 0, 0, 203), points), ReadResult::Ok);
    EXPECT_EQ(Texts(points), QStringList{QStringLiteral("4|運転 三郎||2024/04/03|急減速|50km/h → 30km/h|2000000|8000000")});
    ASSERT_EQ(read(period("2024-04-01T00:00:00", "2024-04-30T23:59:59", 0, 10), points), ReadResult::Ok);
    EXPECT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].DriverName, QStringLiteral("運転 太郎"));

    // An office that has none: "No Data", and the list holds element 0 alone.
    ASSERT_EQ(read(period("2024-04-01T00:00:00", "2024-04-30T23:59:59", 0, 99), points), ReadResult::NoData);
    EXPECT_EQ(points.size(), 1u);
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("No Data"));
    EXPECT_EQ(dialogs_->entries[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("該当データがありません。"));
}

TEST_F(AccDecMapTest, TimeReadingSkipsEmptySearchesAndFailsOnUnreadableTrips)
{
    // A logger trip whose stored count says 1 but whose speeds hold no sudden change; a recorder
    // trip, whose recorder's own events are its points; a trip started before the period.
    trip(1, "2024-04-01T08:00:00", {201});
    exec("INSERT INTO OpData (GeneralID, Page, RecDate, RecStart, RecEnd, Speed, Direction, Latitude, Longitude)"
         " VALUES (1, 1, '2024-04-01', '1899-12-30 08:00:00', '1899-12-30 08:00:03', ?, ?, ?, ?)",
         {QByteArray("\x28\x28\x28\x28", 4), QByteArray(8, '\x01'), QByteArray(16, '\x01'), QByteArray(16, '\x01')});
    trip(2, "2024-04-02T08:00:00", {202}, 0, 1);
    event(2, 1, "2024-04-02T08:10:00", 65, 40, 15, 2000000, 8000000);
    event(2, 2, "2024-04-02T08:11:00", 66, 40, -15, 2000000, 8000000, 1);
    trip(3, "2024-03-31T23:59:59", {201}, 0, 1);
    event(3, 1, "2024-04-01T00:10:00", 65, 40, 15);

    std::vector<AccDecMapEvent> points;
    ASSERT_EQ(read(period("2024-04-01T00:00:00", "2024-04-30T23:59:59", 1), points), ReadResult::Ok);
    EXPECT_EQ(Texts(points),
              QStringList{QStringLiteral("2|運転 次郎|西|2024/04/02 08:10:00|急加速|40km/h → 55km/h|2000000|8000000")});
    EXPECT_EQ(maximum_, 2);
    EXPECT_TRUE(dialogs_->entries.isEmpty());

    // A logger trip without its speeds cannot be searched: the whole reading fails.
    exec("UPDATE OpData SET Speed=NULL WHERE GeneralID=1");
    ASSERT_EQ(read(period("2024-04-01T00:00:00", "2024-04-30T23:59:59", 1), points), ReadResult::Failed);
    EXPECT_EQ(points.size(), 1u);
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_TRUE(dialogs_->entries[0].text.startsWith(QStringLiteral("ReadAccDecData でエラーが発生しました\n")));
    EXPECT_TRUE(dialogs_->entries[0].text.contains(QStringLiteral("Speed")));
}

// Many trips read together: each point keeps its own trip's events and the position of its own
// second, across trips of one or two pages, both stored layouts and a recorder trip among them.
TEST_F(AccDecMapTest, TimeReadingOfManyTripsGivesEachTripItsOwnEventsAndPositions)
{
    // Trip k: 180 seconds at 20 km/h with jumps to 80 at second 30 + k % 10, back to 20 at 90 +
    // k % 10 and to 80 again at 140 + k % 10; every fourth trip split into pages of 60 and 120
    // seconds; every seventh in the older layout. Positions tell the trip and the second apart.
    const auto latAt = [](int k, qint64 s) { return qint32(35 * 60000 + k * 1000 + s); };
    const auto lonAt = [](int k, qint64 s) { return qint32(139 * 60000 + k * 1000 + 2 * s); };
    constexpr int kTrips = 41;
    const QDateTime day(QDate(2024, 5, 1), QTime(8, 0));
    std::vector<qint32> ids;
    QString error;
    for (int k = 1; k <= kTrips; ++k) {
        StoredTrip t;
        t.WriteTruck = false;
        t.TruckID = 101;
        t.DriverIDs = {201};
        t.DataKind = 100;
        t.LockFlag = k % 7 == 0 ? 3 : 5;
        t.StartTime = day.addDays(k % 28).addSecs(k * 60);
        t.EndTime = t.StartTime.addSecs(179);
        t.General.insert(QStringLiteral("Acceleration"), 1);
        const std::vector<int> splits = k % 4 == 0 ? std::vector<int>{0, 60, 180} : std::vector<int>{0, 180};
        for (size_t p = 0; p + 1 < splits.size(); ++p) {
            StoredTripPage page;
            page.Start = t.StartTime.addSecs(splits[p]);
            page.End = t.StartTime.addSecs(splits[p + 1] - 1);
            for (int s = splits[p]; s < splits[p + 1]; ++s) {
                const int up = 30 + k % 10, down = 90 + k % 10, again = 140 + k % 10;
                page.Speed.push_back((s >= up && s < down) || s >= again ? 80 : 20);
                page.Direction.push_back(900);
                page.Latitude.push_back(latAt(k, s));
                page.Longitude.push_back(lonAt(k, s));
            }
            t.Pages.push_back(page);
        }
        ids.push_back(WriteStoredTrip(TheDb(), t, &error));
        ASSERT_GT(ids.back(), 0) << error.toStdString();
        if (k == 20) {
            // A recorder trip between them, its own events as they are stored.
            StoredTrip r = t;
            r.DataKind = 0;
            r.Pages.clear();
            r.Events = {{1, t.StartTime.addSecs(5), 65, 201, 35 * 60000, 139 * 60000, 40, 0, 15},
                        {2, t.StartTime.addSecs(9), 66, 201, 35 * 60001, 139 * 60001, 55, 0, -15}};
            const qint32 recorder = WriteStoredTrip(TheDb(), r, &error);
            ASSERT_GT(recorder, 0) << error.toStdString();
        }
    }

    std::vector<AccDecMapEvent> points;
    ASSERT_EQ(read(period("2024-05-01T00:00:00", "2024-05-31T23:59:59", 1), points), ReadResult::Ok)
        << dialogs_->messages().join(u'|').toStdString();
    EXPECT_EQ(maximum_, kTrips + 1);
    EXPECT_EQ(steps_, kTrips + 1);
    ASSERT_EQ(points.size(), size_t(1 + 3 * kTrips + 2));
    size_t at = 1;
    for (int k = 1; k <= kTrips; ++k) {
        SCOPED_TRACE(k);
        const QDateTime start = day.addDays(k % 28).addSecs(k * 60);
        for (const char* kind : {"急加速", "急減速", "急加速"}) {
            const AccDecMapEvent& p = points[at++];
            EXPECT_EQ(p.GeneralID, ids[size_t(k - 1)]);
            EXPECT_EQ(p.Kind, QString::fromUtf8(kind));
            const qint64 second = start.secsTo(QDateTime::fromString(p.OpDate, QStringLiteral("yyyy/MM/dd HH:mm:ss")));
            EXPECT_GE(second, 30);
            EXPECT_LT(second, 180);
            EXPECT_EQ(p.Latitude, latAt(k, second)) << p.OpDate.toStdString();
            EXPECT_EQ(p.Longitude, lonAt(k, second)) << p.OpDate.toStdString();
        }
        if (k == 20) {
            EXPECT_EQ(points[at].Latitude, 35 * 60000);
            EXPECT_EQ(points[at].Speed, QStringLiteral("40km/h → 55km/h"));
            EXPECT_EQ(points[at + 1].Latitude, 35 * 60001);
            EXPECT_EQ(points[at + 1].Kind, QStringLiteral("急減速"));
            at += 2;
        }
    }
}

class AccDecMapDialogTest : public AccDecMapTest {
protected:
    void SetUp() override
    {
        AccDecMapTest::SetUp();
        BatchDialogFrame::SetTodayFunction([] { return QDate(2024, 5, 10); });
        TheConfig().ExcelAvailable = false;   // not needed here
        trip(1, "2024-04-01T08:00:00", {201, 202});
        event(1, 1, "2024-04-01T08:10:00", 65, 40, 15, 35 * 60000 + 40800, 139 * 60000 + 46000);
        event(1, 2, "2024-04-01T08:20:00", 66, 55, -15, 35 * 60000 + 41800, 139 * 60000 + 47000);
        event(1, 3, "2024-04-01T08:30:00", 65, 30, 0, 0, 0);
        TheTrip().General.ID = 77;
    }
    std::unique_ptr<FrmBatchAcDeCelerationMap> Open()
    {
        auto dialog = std::make_unique<FrmBatchAcDeCelerationMap>();
        dialog->show();
        dialog->findChild<QDateEdit*>(QStringLiteral("dtMonth"))->setDate(QDate(2024, 4, 1));
        return dialog;
    }
    FrmDataMap* Map() const { return WindowRegistry::FindAs<FrmDataMap>(RouteMapFormName()); }

    MapOpeningMainScreen main_;
};

TEST_F(AccDecMapDialogTest, OpensTheMapWithThePointsOrStaysOpen)
{
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("急加減速マップ表示"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("急加減速マップ表示を行います"));
    EXPECT_TRUE(dialog->findChild<QComboBox*>(QStringLiteral("cmbDriver"))->isVisible());
    auto* times = dialog->findChild<QCheckBox*>(QStringLiteral("chkTime"));
    EXPECT_FALSE(times->isChecked());

    // Success: the main window's trip closed, the dialog closed, the map opened with the
    // address display the settings give and the two points that have a position.
    TheConfig().DispAddress = 1;
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdExec")), Qt::LeftButton);
    EXPECT_TRUE(dialogs_->entries.isEmpty()) << dialogs_->messages().join(u'|').toStdString();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(TheConfig().AccDecMapMode);
    EXPECT_EQ(main_.clears, 1);
    EXPECT_EQ(TheTrip().General.ID, 0);
    EXPECT_EQ(main_.mapOpenings, QList<int>{1});
    ASSERT_EQ(AccDecMapEvents().size(), 4u);
    EXPECT_EQ(AccDecMapEvents()[1].OpDate, QStringLiteral("2024/04/01"));
    FrmDataMap* first = Map();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->amRoot()->getFigureCount(), 2);

    // The time reading with the map open and its display without addresses: the search finds
    // nothing in the one logger trip (no samples), so the map reopens empty, without a
    // message; the open window goes without its fade and the new one shows no addresses.
    QPointer<FrmDataMap> firstGuard(first);
    main_.CheckWithoutAddress(true);
    dialog = Open();
    dialog->findChild<QCheckBox*>(QStringLiteral("chkTime"))->setChecked(true);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdExec")), Qt::LeftButton);
    EXPECT_TRUE(dialogs_->entries.isEmpty()) << dialogs_->messages().join(u'|').toStdString();
    EXPECT_EQ(main_.mapOpenings, (QList<int>{1, 0}));
    ASSERT_NE(Map(), nullptr);
    EXPECT_TRUE(firstGuard.isNull() || firstGuard.data() != Map());
    if (firstGuard) {
        EXPECT_TRUE(firstGuard->nonFadeFlg);
        EXPECT_FALSE(firstGuard->isVisible());
    }
    EXPECT_TRUE(TheConfig().AccDecMapMode);
    EXPECT_EQ(AccDecMapEvents().size(), 1u);
    EXPECT_EQ(Map()->amRoot()->getFigureCount(), 0);

    // An office without trips: "No Data", the dialog stays open and idle, the map mode off,
    // and the open map stays where it was.
    FrmDataMap* second = Map();
    dialog = Open();
    auto* offices = dialog->findChild<QComboBox*>(QStringLiteral("cmbBelong"));
    offices->setCurrentIndex(offices->findData(30));
    ASSERT_GT(offices->currentIndex(), 0);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdExec")), Qt::LeftButton);
    EXPECT_EQ(dialogs_->messages(), QStringList{QStringLiteral("該当データがありません。")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("cmdExec"))->isEnabled());
    EXPECT_FALSE(TheConfig().AccDecMapMode);
    EXPECT_EQ(Map(), second);

    // Failure: the reading's message, the dialog open and idle, the map mode off, no points.
    delete Map();
    TheTrip().General.ID = 78;
    exec("DROP TABLE EventLog");
    dialogs_->entries.clear();
    dialog = Open();
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdExec")), Qt::LeftButton);
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_TRUE(dialogs_->entries[0].text.startsWith(QStringLiteral("ReadAccDecData でエラーが発生しました\n")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->Running());
    EXPECT_FALSE(TheConfig().AccDecMapMode);
    EXPECT_EQ(AccDecMapEvents().size(), 1u);
    EXPECT_EQ(TheTrip().General.ID, 78);
    EXPECT_EQ(Map(), nullptr);
}

TEST_F(AccDecMapDialogTest, CancelAtEveryStepLeavesNoPointsAndTheDialogIdle)
{
    trip(2, "2024-04-02T08:00:00", {201}, 0, 1);
    event(2, 1, "2024-04-02T08:10:00", 65, 40, 15);
    for (int showTimes : {0, 1}) {
        // A full run's steps: 4 events, or 2 trips.
        const int total = showTimes ? 2 : 4;
        for (int at = 0; at <= total; ++at) {
            SCOPED_TRACE(testing::Message() << showTimes << " at " << at);
            dialogs_->entries.clear();
            auto dialog = Open();
            dialog->findChild<QCheckBox*>(QStringLiteral("chkTime"))->setChecked(showTimes == 1);
            int steps = 0;
            // Step 0: the cancel comes with the announced maximum.
            QObject::connect(dialog->fmProgMax(), &clsAlarmLong::InputValue, [&] {
                if (at == 0)
                    dialog->cmdCancel_Click();
            });
            QObject::connect(dialog->fmProgValue(), &clsAlarmLong::InputValue, [&] {
                if (++steps == at)
                    dialog->cmdCancel_Click();
            });
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdExec")), Qt::LeftButton);
            // Even at the last step: the reading tests the request once more before it ends.
            EXPECT_TRUE(dialogs_->entries.isEmpty());
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(dialog->Running());
            EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("cmdExec"))->isEnabled());
            EXPECT_FALSE(TheConfig().AccDecMapMode);
            EXPECT_EQ(AccDecMapEvents().size(), 1u);
            EXPECT_EQ(Map(), nullptr);
            EXPECT_EQ(TheTrip().General.ID, 77);
        }
    }
}

} // namespace
