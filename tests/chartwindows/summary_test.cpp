// The two trip summaries: figures from the trip header, the event list's rules, and the
// windows on a stored trip (refill, the folded list, a double-click that moves the cursor).
#include "chartwindows/GpsSummaryForm.h"
#include "chartwindows/SummaryForm.h"
#include "chartwindows/TripSummary.h"
#include "chartwindows/ChartCompanionWindows.h"
#include "chartwindows/RecordingMainScreen.h"
#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "coregui/WindowRegistry.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"
#include "trip/TripLoader.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks the trip summaries from single figures up to the window. The first tests fill a
// GeneralData by hand and call SummaryFigureTexts, BikeBandCaptions, SummaryEventRows and
// EventRowTime directly, with no window or database. SummaryWindowTest writes a trip to the test
// database, loads it into the global trip and lets SummaryForm fill itself from there. That trip,
// the configuration and the window registry are shared state, so the fixture resets them before
// its test runs.
QDateTime At(int d, int h, int m, int s)
{
    return QDateTime(QDate(2023, 4, d), QTime(h, m, s));
}

// The trip the recorder tests start from, each changing its own copy. The values give derived
// figures with known results: idling 1800 - 600 s shows as 00:20:00, running fuel 20 - 2.5 as
// 17.500, fuel while idling 2.5 - 0.5 as 2.000, and lblLowMileage 60 / 10 as 6.000.
GeneralData RecorderTrip()
{
    GeneralData g;
    g.ID = 42;
    g.RegNumber = QStringLiteral("品川100あ1234");
    g.StartTime = At(1, 8, 30, 0);
    g.EndTime = At(1, 17, 45, 10);
    g.DrvTime = 3 * 3600 + 5;
    g.Waiting = 7200;
    // 12.25 is exact in a float, so the tie at one decimal is a true one.
    g.Distance = 12.25f;
    g.MaxSpeed = 88;
    g.Acceleration = 3;
    g.Deceleration = 2;
    g.MaxRev = 2600;
    g.IdlingTime = 1800;
    g.PtoIdlTime = 600;
    g.Idling = 25.0f;
    g.AccumRevoEx = 1843.6;
    g.AccFlow = 20.0f;
    g.AccFlowWhileIdle = 2.5;
    g.FlowWhileIdlPto = 0.5;
    g.LowDist = 60;
    g.LowAccFlow = 10;
    g.HighDist = 60;
    g.HighAccFlow = 0;
    g.EnergyLoss80 = 12;
    g.Dist80 = 10.04;
    // Bands 60 and 40 each miss one condition: 60 has a distance but a loss of -1, 40 has a loss
    // but no distance.
    g.EnergyLoss60 = -1;
    g.Dist60 = 4;
    g.EnergyLoss40 = 5;
    g.Dist40 = 0;
    g.EnergyLoss20 = 3;
    g.Dist20 = 2.96;
    g.AvgMileage = -1;
    g.Dist0 = 1.0;
    return g;
}

} // namespace

TEST(TripSummaryTest, RecorderFiguresAndWaveTable)
{
    const SummaryTexts t = SummaryFigureTexts(RecorderTrip(), SummaryKind::Recorder);
    EXPECT_EQ(t["caption"], QStringLiteral("要約(42)"));
    EXPECT_EQ(t["lblStartTime"], QStringLiteral("2023/04/01 08:30:00"));
    EXPECT_EQ(t["lblRunTime"], QStringLiteral("03:00:05"));
    EXPECT_EQ(t["lblDistance"], QStringLiteral("12.2"));   // a tie goes to the even neighbour
    EXPECT_EQ(t["lblIdlingTime"], QStringLiteral("00:20:00"));
    EXPECT_EQ(t["lblIdling"], QStringLiteral("25"));
    EXPECT_EQ(t["lblAccumRevo"], QStringLiteral("1844"));
    EXPECT_EQ(t["lblRunFlow"], QStringLiteral("17.500"));
    EXPECT_EQ(t["lblAccFlowWhileIdle"], QStringLiteral("2.000"));
    EXPECT_EQ(t["lblLowMileage"], QStringLiteral("6.000"));
    EXPECT_EQ(t["lblHighMileage"], QStringLiteral("0.000"));   // no highway fuel
    // Bands 80 and 20 qualify; 60 (loss -1) and 40 (no distance) keep their dashes.
    EXPECT_EQ(t["lblWave80"], QStringLiteral("1.195"));
    EXPECT_EQ(t["lblDist80"], QStringLiteral("10.0"));
    EXPECT_EQ(t["lblWave20"], QStringLiteral("1.014"));
    EXPECT_EQ(t["lblDist20"], QStringLiteral("3.0"));
    // A band's wave figure is loss over distance: 12 / 10.04 = 1.195 and 3 / 2.96 = 1.014. The
    // total divides the sums, 15 / 13 = 1.154, and does not average the two. The distances of band
    // 60 (4) and band 0 (1) stay out of the 13.0.
    EXPECT_EQ(t["lblTotalWave"], QStringLiteral("1.154"));
    EXPECT_EQ(t["lblDistALL"], QStringLiteral("13.0"));
    for (const char* n : {"lblWave60", "lblDist60", "lblWave40", "lblDist40", "lblWave0"})
        EXPECT_EQ(t[QLatin1String(n)], QStringLiteral("--")) << n;
    EXPECT_EQ(t["lblDist0"], QStringLiteral("--"));   // the lowest band's loss is absent
    // G-sensor figures only for the Orvane unit.
    EXPECT_EQ(t["lblWindingFromGsensor"], QStringLiteral("--"));
}

TEST(TripSummaryTest, MissingEngineFuelAndBandsKeepTheirDashes)
{
    GeneralData g = RecorderTrip();
    g.MaxRev = 0;
    g.AccFlow = 0;
    g.VehicleMeanMileage = 8.5;
    // Bands 80 and 20 were the two that still qualified. Without them the total has no parts left
    // and shows dashes, not 0.
    g.EnergyLoss80 = -1;
    g.EnergyLoss20 = -1;
    const SummaryTexts t = SummaryFigureTexts(g, SummaryKind::Recorder);
    for (const char* n : {"lblIdlingTime", "lblPtoIdlTime"})
        EXPECT_EQ(t[QLatin1String(n)], QStringLiteral("--:--:--")) << n;
    for (const char* n : {"lblIdling", "lblMaxRev", "lblAccumRevo", "lblAccFlow", "lblRunFlow", "lblAccFlowWhileIdle",
                          "lblFlowWhileIdlPto", "lblLowMileage", "lblHighMileage", "lblRunMileage", "lblTotalMileage",
                          "lblTotalWave", "lblDistALL"})
        EXPECT_EQ(t[QLatin1String(n)], QStringLiteral("--")) << n;
    EXPECT_EQ(t["lblAveMileage"], QStringLiteral("8.500"));

    // With engine speed, idling shorter than the stopped work shows a zero time.
    g = RecorderTrip();
    // 300 - 600 is negative, so the shown time is held at zero.
    g.IdlingTime = 300;
    g.flgOrvane = 1;
    g.WindingFromGsensor = 0.25;
    g.LtRtFromGsensor = 4;
    const SummaryTexts o = SummaryFigureTexts(g, SummaryKind::Recorder);
    EXPECT_EQ(o["lblIdlingTime"], QStringLiteral("00:00:00"));
    EXPECT_EQ(o["lblWindingFromGsensor"], QStringLiteral("0.250"));
    EXPECT_EQ(o["lblLtRtFromGsensor"], QStringLiteral("4"));
}

TEST(TripSummaryTest, GpsDistanceIsTheBandDistanceOnlyWhenThereIsOne)
{
    GeneralData g;
    g.ID = 7;
    g.flgOrvane = 100;
    g.Distance = 12.34f;
    g.MaxRev = 0;
    g.IdlingTime = 90;
    g.Idling = 12.5f;
    g.EnergyLoss80 = -1;
    g.EnergyLoss60 = 1;
    g.Dist60 = 10.04;
    g.EnergyLoss40 = 2;
    g.Dist40 = 2.96;
    g.EnergyLoss20 = 0;
    g.Dist20 = 5.58;
    g.AvgMileage = -1;
    g.Dist0 = 1.26;
    SummaryTexts t = SummaryFigureTexts(g, SummaryKind::GpsLogger);
    // A loss above zero is not needed to count here: band 20 is in with loss 0, and band 0 with
    // AvgMileage at -1. Without its 1.3 the result would be 18. The sum of 19.9 is cut, where
    // rounding would give 20.
    EXPECT_EQ(t["lblDistance"], QStringLiteral("19"));   // 10.0 + 3.0 + 5.6 + 1.3, whole part
    // Idling figures without the engine-speed test; no recorder-only figures at all.
    EXPECT_EQ(t["lblIdlingTime"], QStringLiteral("00:01:30"));
    EXPECT_EQ(t["lblIdling"], QStringLiteral("12.5"));
    EXPECT_FALSE(t.contains(QStringLiteral("lblMaxRev")));
    EXPECT_FALSE(t.contains(QStringLiteral("lblAccFlow")));

    g.Dist60 = g.Dist40 = g.Dist20 = g.Dist0 = 0;
    t = SummaryFigureTexts(g, SummaryKind::GpsLogger);
    EXPECT_EQ(t["lblDistance"], QStringLiteral("12.3"));   // no band values: the trip's own distance
}

// Only the speed in a caption is replaced, by one of the five limits: the first goes to lblTDist0,
// the second to lblTWave20, and the fourth, 40, to both lblTWave60 and lblTWave80, as the upper
// end of one and the lower end of the other.
TEST(TripSummaryTest, BikeBandCaptions)
{
    const QHash<QString, QString> c = BikeBandCaptions(
        {{QStringLiteral("lblTDist0"), QStringLiteral("※0～20km/hは波状運転の対象外")},
         {QStringLiteral("lblTWave20"), QStringLiteral("波状運転(～40km/h)")},
         {QStringLiteral("lblTWave60"), QStringLiteral("波状運転(～80km/h)")},
         {QStringLiteral("lblTWave80"), QStringLiteral("波状運転(80km/h～)")}},
        {10, 20, 30, 40, 50});
    EXPECT_EQ(c["lblTDist0"], QStringLiteral("※0～10km/hは波状運転の対象外"));
    EXPECT_EQ(c["lblTWave20"], QStringLiteral("波状運転(～20km/h)"));
    EXPECT_EQ(c["lblTWave60"], QStringLiteral("波状運転(～40km/h)"));
    EXPECT_EQ(c["lblTWave80"], QStringLiteral("波状運転(40km/h～)"));
}

TEST(TripSummaryTest, EventListRules)
{
    GeneralData g;
    g.Drivers[0] = {11, 0, {}, QStringLiteral("運転 一郎")};
    g.OptionNames = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                     QStringLiteral("E"), QStringLiteral("F")};
    EventDataArray events = EmptyArray<EventData>();
    // The array size at the time of adding becomes the event's second. EmptyArray already holds
    // one element, so the first event gets second 1, and code 51, the eleventh, gets 09:00:11, the
    // time checked below for the first row.
    const auto add = [&events](int code, int driver = 0, int dist = 0, int place = 0, int op = 0) {
        EventData e;
        e.Date = At(1, 9, 0, int(events.size()));
        e.EventNo = code;
        e.DriverID = driver;
        e.CurrentDist = dist;
        e.PlaceID = place;
        e.OperationID = op;
        events.push_back(e);
    };
    // With a single driver none of these ten makes a row in the recorder summary, so the list
    // opens with code 51.
    for (int code : {40, 41, 71, 80, 81, 73, 74, 4, 5, 28})
        add(code);
    add(51);
    add(60, 0, 0, 0, 2);
    add(61, 0, 0, 0, 0);
    // For code 62 the event fields carry other things: the distance picks entry (1), exit (2) or
    // passage (3), the place is looked up in gates, the driver field picks the payment text (2 and
    // 4 here), and the operation is the amount. Place 99 is not in gates, so its row has no name,
    // and with driver 0 that row has no payment either.
    add(62, 0, 1, 5);
    add(62, 2, 2, 5, 0);
    add(62, 0, 3, 99, 0);
    add(62, 4, 3, 5, 850);
    add(107);
    QList<IdName> gates = {{0, QStringLiteral("未登録")}, {5, QStringLiteral("東京")}};

    // Captures g by reference, so the second driver added further down changes what the same
    // lambda returns.
    const auto texts = [&](SummaryKind kind, bool stops) {
        QStringList out;
        for (const SummaryEventRow& r : SummaryEventRows(g, events, kind, stops, gates))
            out << r.Text;
        return out;
    };
    const QString yen = QStringLiteral("\\");
    const QStringList withoutSecond = texts(SummaryKind::Recorder, false);
    ASSERT_GE(withoutSecond.size(), 7);
    EXPECT_EQ(withoutSecond[0], QStringLiteral("A"));
    EXPECT_TRUE(withoutSecond[1].endsWith(QStringLiteral("(2)"))) << withoutSecond[1].toStdString();
    EXPECT_FALSE(withoutSecond[2].contains(u'('));
    EXPECT_EQ(withoutSecond[3], QStringLiteral("ETC:東京(入口)"));
    EXPECT_EQ(withoutSecond[4], QStringLiteral("ETC:東京(出口) ") + yen + QStringLiteral("0  度数"));
    EXPECT_EQ(withoutSecond[5], QStringLiteral("ETC:(通過)"));
    EXPECT_EQ(withoutSecond[6], QStringLiteral("ETC:東京(通過) ") + yen + QStringLiteral("850  その他(NG)"));
    EXPECT_EQ(SummaryEventRows(g, events, SummaryKind::Recorder, false, gates).first().Time,
              QStringLiteral("23/04/01 09:00:11"));

    // A second driver brings both driver changes in; the logger summary lists the temporary
    // stops only while they are checked.
    g.Drivers[1] = {12, 0, {}, QStringLiteral("運転 二郎")};
    const QStringList withSecond = texts(SummaryKind::Recorder, false);
    EXPECT_EQ(withSecond.size(), withoutSecond.size() + 2);
    EXPECT_EQ(withSecond[0], QStringLiteral("運転 一郎に交代"));
    EXPECT_EQ(withSecond[1], QStringLiteral("運転 二郎に交代"));
    EXPECT_EQ(texts(SummaryKind::GpsLogger, false).size() + 1, texts(SummaryKind::GpsLogger, true).size());
}

// Qt by default reads a two-digit year into the 1900s, so the row's text has to be brought into
// this century to match the event's time. The header caption is no date and gives an invalid
// value.
TEST(TripSummaryTest, EventRowTimeReadsTwoDigitYears)
{
    EXPECT_EQ(EventRowTime(QStringLiteral("23/04/02 10:11:12")), At(2, 10, 11, 12));
    EXPECT_FALSE(EventRowTime(QStringLiteral("日時")).isValid());
}

// Runs the summary window on a trip that went through the database. The base class supplies the
// scratch settings folders: its SetUp runs first and its TearDown last, after the windows, the
// trip and the connection are done with.
class SummaryWindowTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        ScratchSettingsTest::SetUp();
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        WindowRegistry::Reset();
        RegisterChartCompanionForms();
    }
    void TearDown() override
    {
        WindowRegistry::Reset();
        TheTrip() = TripRecords{};
        db_.close();
        ScratchSettingsTest::TearDown();
    }
    // A two-day card trip with a few events, stored and loaded.
    void OpenStoredTrip(TestDb& tdb, qint32 dataKind, std::vector<StoredEvent> events)
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db_.open(tdb.connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
        ASSERT_TRUE(WriteStoredDriver(db_, 201, QStringLiteral("運転 太郎"), 1, QStringLiteral("本社")));
        StoredTrip stored = SyntheticTrip(dataKind, 2, false, At(1, 8, 30, 0));
        stored.DriverIDs = {201};
        // Added events are numbered on from the highest SeqNo in the synthetic trip, so they
        // collide with none there, and numbers set by the caller are overwritten. With 7 as the
        // highest, two events would get 8 and 9.
        qint32 seq = 0;
        for (const StoredEvent& e : stored.Events)
            seq = qMax(seq, e.SeqNo);
        for (StoredEvent& e : events) {
            e.SeqNo = ++seq;
            stored.Events.push_back(e);
        }
        // The same band 80 values as in RecorderTrip, so the window must show the same 1.195.
        stored.General.insert(QStringLiteral("EnergyLoss80"), 12);
        stored.General.insert(QStringLiteral("Dist80"), 10.04);
        QString error;
        const qint32 id = WriteStoredTrip(db_, stored, &error);
        ASSERT_GT(id, 0) << error.toStdString();
        TripRecords& t = TheTrip();
        // The id must be in General before the load, as LoadOpData is given no other sign of which
        // trip is wanted.
        t.General.ID = id;
        ASSERT_TRUE(LoadOpData(db_, TripLoadSettings{}, t.General, t.OpDataPages, t.TripEvents, t.TenkoRecords, &error))
            << error.toStdString();
    }
    DbConnection db_;
};

TEST_F(SummaryWindowTest, FillsFoldsAndMovesTheCursorOnDoubleClick)
{
    TestDb tdb;
    StoredEvent e1;
    e1.SeqNo = 1;
    e1.Date = At(2, 10, 11, 12);
    e1.EventNo = 51;
    StoredEvent e2 = e1;
    e2.SeqNo = 2;
    e2.Date = At(2, 11, 1, 7);
    e2.EventNo = 40;   // never listed
    OpenStoredTrip(tdb, 0, {e1, e2});
    // A fatal assertion inside OpenStoredTrip leaves only that function, so the test has to stop
    // itself.
    ASSERT_FALSE(HasFatalFailure());
    RecordingMainScreen main;

    auto* form = qobject_cast<SummaryForm*>(WindowRegistry::Load(QStringLiteral("SummaryForm")));
    ASSERT_NE(form, nullptr);
    form->show();
    auto* grid = form->findChild<QTableWidget*>(QStringLiteral("flxEvent"));
    auto* toggle = form->findChild<QPushButton*>(QStringLiteral("cmdEvent"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("要約(---)"));
    EXPECT_FALSE(grid->isVisible());
    ASSERT_TRUE(QMetaObject::invokeMethod(form, "DispData"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("要約(%1)").arg(TheTrip().General.ID));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblWave80"))->text(), QStringLiteral("1.195"));
    const auto rowAt = [grid](const QString& time) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == time)
                return r;
        return -1;
    };
    const int rows = grid->rowCount();
    const int row = rowAt(QStringLiteral("23/04/02 10:11:12"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->item(row, 1)->text(), QStringLiteral("1オプション"));
    EXPECT_LT(rowAt(QStringLiteral("23/04/02 11:01:07")), 0);   // running start is never listed

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(toggle->text(), QStringLiteral("▲イベント表示"));
    form->flxEvent_DblClick(row);
    ASSERT_EQ(main.cursorMoves.size(), 1);
    EXPECT_EQ(main.cursorMoves[0], At(2, 10, 11, 12));
    form->flxEvent_DblClick(-1);   // the header
    EXPECT_EQ(main.cursorMoves.size(), 1);

    // A refill replaces the list; Clear empties it; Esc unloads the window from its slot.
    QMetaObject::invokeMethod(form, "DispData");
    EXPECT_EQ(grid->rowCount(), rows);
    QMetaObject::invokeMethod(form, "Clear");
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblWave80"))->text(), QStringLiteral("--"));
    // The deferred delete is sent by hand because no event loop runs here. Once the QPointer reads
    // null, the plain form pointer is dangling.
    QPointer<QWidget> alive(form);
    QTest::keyClick(form, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("SummaryForm")), nullptr);
}
