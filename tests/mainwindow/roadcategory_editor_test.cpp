// Expressway sections edited on a recorder trip stored in the real test database: the points'
// questions and refusals, the odd-count refusal, W replacing the stored sections and
// recalculating in one transaction, C removing them, a failed write-back leaving database and
// loaded trip as they were, and logger trips left alone.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "fixtures/StoredTrip.h"
#include "mainwindow/RoadCategoryEditor.h"
#include "support/TestDb.h"
#include "trip/RecalcOpData.h"
#include "trip/TripLoader.h"

#include <gtest/gtest.h>

namespace {

// Drives a RoadCategoryEditor over one synthetic ten-minute trip that SetUp stores in a test
// database and loads back. Points go into the editor's pending list, by KeyH with its questions or
// directly through AddRoadCategoryPoint, and KeyW or KeyC then turns that list into stored rows or
// drops it. The tests compare three views of the outcome: the EventLog rows, the General row and
// the loaded trip's events and road strip. The editor works on the fixture's own trip and
// connection, so SetUp has to load the trip before it creates the editor.
const QDateTime kStart(QDate(2026, 3, 9), QTime(8, 0));
// Points are given as seconds of the day, and 08:00 is 28800. Second s belongs to the 1-based
// sample s - 28800 + 1, so 29000 (08:03:20) is sample 201.
constexpr qint32 kPageStart = 8 * 3600;
constexpr int kSamples = 600;

// Each position index gets its own latitude and longitude, so an off-by-one in the position lookup
// shows up as a wrong value.
qint32 Lat(qsizetype k) { return 2100000 + qint32(k) * 7; }
qint32 Lon(qsizetype k) { return 8340000 + qint32(k) * 3; }

// Ten minutes at 72 km/h with a stored section from 08:02 to 08:04 and a last event of SeqNo 57.
StoredTrip TenMinuteTrip()
{
    // The figures agree with each other: 72 km/h is 20 m/s, so 600 seconds make 12 km, and the
    // stored section of 120 seconds makes the 2.4 km of HighDist, leaving 9.6 km for LowDist.
    StoredTrip t;
    t.TruckID = 7;
    t.StartTime = kStart;
    t.EndTime = kStart.addSecs(kSamples - 1);
    t.Distance = 12;
    t.AccFlow = 1.2f;
    t.DriverIDs = {5, 6};
    t.General = {{QStringLiteral("HighDist"), 2.4}, {QStringLiteral("LowDist"), 9.6}};
    StoredTripPage p;
    p.Start = t.StartTime;
    p.End = t.EndTime;
    for (int i = 0; i < kSamples; ++i) {
        p.Speed.push_back(72);
        p.Revolution.push_back(100);
        // At 20 m/s a step of one every five samples stands for 100 m, so the counter runs from 0
        // to 119 over the 12 km.
        p.Distance.push_back(qint16(i / 5));
        p.AccFlow.push_back(i * 2);
    }
    // One position per ten samples, 60 in all, numbered from 1 so that Lat(k) and Lon(k) match the
    // index k in the loaded arrays.
    for (int k = 1; k <= kSamples / 10; ++k) {
        p.Latitude.push_back(Lat(k));
        p.Longitude.push_back(Lon(k));
        p.Direction.push_back(900);
    }
    t.Pages = {p};
    // SeqNo 57 belongs to an event that lies in time between the section's start and end. The
    // highest SeqNo is thus neither the row count nor that of the latest event, which tells
    // numbering by maximum apart from both.
    t.Events = {{1, kStart, 1, 5}, {2, kStart.addSecs(120), 24, 5}, {3, kStart.addSecs(240), 25, 5},
                {57, kStart.addSecs(200), 62, 5}};
    return t;
}

// One expressway start (24) or end (25) as read back from EventLog. The fields stand in the order
// of the SELECT in RoadRows, because the rows are built by position.
struct StoredEventRow {
    qint32 SeqNo, EventNo, VehicleID, Latitude, Longitude, DriverID, CurrentDist;
    QDateTime Date;
    bool operator==(const StoredEventRow& o) const
    {
        return SeqNo == o.SeqNo && EventNo == o.EventNo && VehicleID == o.VehicleID && Latitude == o.Latitude &&
            Longitude == o.Longitude && DriverID == o.DriverID && CurrentDist == o.CurrentDist && Date == o.Date;
    }
};

// Each test runs on a fresh fixture, so tables dropped or columns removed by one test do not reach
// the next.
class RoadCategoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb);
        ASSERT_TRUE(db.open(testDb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        // Drivers 5 and 6 are the two DriverIDs of the trip, in that order; the driver strip
        // selects between them.
        ASSERT_TRUE(WriteStoredDriver(db, 5, QStringLiteral("運転者A"), 11, QStringLiteral("第一"), nullptr));
        ASSERT_TRUE(WriteStoredDriver(db, 6, QStringLiteral("運転者B"), 12, QStringLiteral("第二"), nullptr));
        QString error;
        id = WriteStoredTrip(db, TenMinuteTrip(), &error);
        ASSERT_GT(id, 0) << error.toStdString();
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO CruisingSpeed (GeneralID) VALUES (?)"), {id}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO RevValue (GeneralID) VALUES (?)"), {id}));
        settings.Preference.DeadZone = 15;
        settings.Preference.SpeedLimit = 8;
        settings.Preference.UnitTime = 2;
        settings.Preference.IdleStart = 1;
        ASSERT_NO_FATAL_FAILURE(Load(trip));
        // The settings are handed over as a callback that copies the fixture's current values, so
        // a test can still change them after SetUp, as the failing write-back does with
        // HasWorkingMng.
        editor = std::make_unique<RoadCategoryEditor>(trip, db, [this] { return settings; });
    }

    // Reads the stored trip into t from scratch, so it serves both the edited trip and an
    // independent second copy. The current page and its start second are set by hand after the
    // load. A failed assertion here only leaves this function, which is why SetUp wraps the call.
    void Load(TripRecords& t)
    {
        ClearOpData(t);
        t.General.ID = id;
        ASSERT_TRUE(LoadOpData(db, TripLoadSettings{}, t.General, t.OpDataPages, t.TripEvents, t.TenkoRecords));
        t.General.CurrentPage = 1;
        t.General.PageStartSecond = kPageStart;
    }

    std::vector<StoredEventRow> RoadRows()
    {
        std::vector<StoredEventRow> rows;
        DbReader r = db.query(QStringLiteral("SELECT SeqNo,EventNo,VehicleID,Latitude,Longitude,DriverID,CurrentDist,Date "
                                             "FROM EventLog WHERE GeneralID=? AND EventNo IN(24,25) ORDER BY SeqNo"),
                              {id});
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        while (r.next())
            rows.push_back({qint32(NzNumber(r.value(0))), qint32(NzNumber(r.value(1))), qint32(NzNumber(r.value(2))),
                            qint32(NzNumber(r.value(3))), qint32(NzNumber(r.value(4))), qint32(NzNumber(r.value(5))),
                            qint32(NzNumber(r.value(6))), r.value(7).toDateTime()});
        return rows;
    }

    // Keys are lower-cased so that lookups do not depend on the case in which the driver reports
    // column names. A missing row gives an empty map.
    QVariantMap GeneralRow()
    {
        QVariantMap m;
        DbReader r = db.query(QStringLiteral("SELECT * FROM General WHERE ID=?"), {id});
        if (r.next())
            for (int c = 0; c < r.columnCount(); ++c)
                m.insert(r.columnName(c).toLower(), r.value(c));
        return m;
    }

    // Event numbers of the loaded trip in order, and the seconds its road strip is on.
    static std::vector<qint32> EventNos(const TripRecords& t)
    {
        std::vector<qint32> out;
        // The loaded arrays count from 1; slot 0 holds no event and is skipped.
        for (qsizetype i = 1; i <= Ubound(t.TripEvents); ++i)
            out.push_back(t.TripEvents[size_t(i)].EventNo);
        return out;
    }
    // Returns 1-based sample numbers of page 1, not seconds of the day.
    static std::vector<qsizetype> RoadSamples(const TripRecords& t)
    {
        std::vector<qsizetype> on;
        const auto& strip = t.OpDataPages[1].RoadStrip;
        for (qsizetype k = 1; k < qsizetype(strip.size()); ++k)
            if (strip[size_t(k)])
                on.push_back(k);
        return on;
    }

    // Enters points directly on page 1, without the questions KeyH asks, so a test can give them
    // in any order.
    void Pending(std::initializer_list<std::pair<qint32, qint32>> points)
    {
        for (auto [second, eventNo] : points)
            editor->AddRoadCategoryPoint(second, 1, eventNo);
    }

    TestDb testDb;
    DbConnection db;
    ScopedDialogService dialogs;
    RecalcSettings settings;
    qint32 id = 0;
    TripRecords trip;
    std::unique_ptr<RoadCategoryEditor> editor;
};

TEST_F(RoadCategoryTest, PointsAlternateAndAreCheckedAgainstThePendingList)
{
    // The question follows from the number of pending points: even asks for a start, odd for an
    // end. 28900 is refused as an end because the open start is 29000. 29100 is refused as a start
    // because it falls inside 29000 to 29200, and later as the end of 28850 because that section
    // would run over the start at 29000. 28950 closes before it and is accepted.
    struct Step {
        qint32 second;
        bool yes;
        QString question;   // the text asked
        QString refusal;    // empty: accepted (when yes)
    } steps[] = {
        {29000, false, "高速道路として登録しますか？", ""},
        {29000, true, "高速道路として登録しますか？", ""},
        {29100, false, "一般道路として登録しますか？", ""},
        {28900, true, "一般道路として登録しますか？", "高速開始より前になっています。"},
        {29200, true, "一般道路として登録しますか？", ""},
        {29100, true, "高速道路として登録しますか？", "高速開始位置が不正です。"},
        {28850, true, "高速道路として登録しますか？", ""},
        {29100, true, "一般道路として登録しますか？", "高速終了位置が不正です。"},
        {28950, true, "一般道路として登録しますか？", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.second << " " << s.question.toStdString());
        // Entries are emptied for each step, so entry 0 is this step's question and a possible
        // entry 1 its refusal.
        dialogs->entries.clear();
        dialogs->yesNoAnswers = {s.yes};
        const qsizetype before = Ubound(editor->PendingRoadPoints());
        editor->KeyH(s.second);
        ASSERT_GE(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].kind, "yesno");
        EXPECT_EQ(dialogs->entries[0].title, "登録確認");
        EXPECT_EQ(dialogs->entries[0].text, s.question);
        if (!s.refusal.isEmpty()) {
            ASSERT_EQ(dialogs->entries.size(), 2);
            EXPECT_EQ(dialogs->entries[1].title, "指定ポイントエラー");
            EXPECT_EQ(dialogs->entries[1].text, s.refusal);
        } else {
            EXPECT_EQ(dialogs->entries.size(), 1);
        }
        const bool added = s.yes && s.refusal.isEmpty();
        EXPECT_EQ(Ubound(editor->PendingRoadPoints()), before + (added ? 1 : 0));
    }
    // Time order, each with its order of entry, position and driver.
    struct Expect {
        qint32 second, eventNo, entry;
    } expected[] = {{28850, 24, 3}, {28950, 25, 4}, {29000, 24, 1}, {29200, 25, 2}};
    const EventDataArray& p = editor->PendingRoadPoints();
    ASSERT_EQ(Ubound(p), 4);
    for (int i = 0; i < 4; ++i) {
        const EventData& e = p[size_t(i + 1)];
        // Sample number divided by ten, plus one: 28850 is sample 51 and gives position 6, 29200
        // is sample 401 and gives position 41.
        const qsizetype k = (expected[i].second - kPageStart + 1) / 10 + 1;
        EXPECT_EQ(e.Date, kStart.addSecs(expected[i].second - kPageStart)) << i;
        EXPECT_EQ(e.EventNo, expected[i].eventNo) << i;
        // While a point is pending, CurrentDist carries its order of entry rather than a distance;
        // the written rows have 0 there.
        EXPECT_EQ(e.CurrentDist, expected[i].entry) << i;
        EXPECT_EQ(e.Latitude, Lat(k)) << i;
        EXPECT_EQ(e.Longitude, Lon(k)) << i;
        EXPECT_EQ(e.DriverID, 5) << i;
    }
    // Before the page's first sample: its first position; without positions (verification
    // data) 0,0; with the second driver at the wheel, that driver.
    editor->AddRoadCategoryPoint(kPageStart - 60, 1, 24);
    // The new point is the earliest, so it sorts to slot 1.
    EXPECT_EQ(editor->PendingRoadPoints()[1].Latitude, Lat(1));
    trip.OpDataPages[1].Latitude = EmptyArray<qint32>();
    trip.OpDataPages[1].Longitude = EmptyArray<qint32>();
    // One entry per sample plus the unused slot 0; the value 1 selects the second driver, 6.
    trip.OpDataPages[1].DriverStrip.assign(kSamples + 1, 1);
    editor->AddRoadCategoryPoint(kPageStart + 500, 1, 25);
    const EventData& last = editor->PendingRoadPoints().back();
    EXPECT_EQ(last.Date, kStart.addSecs(500));
    EXPECT_EQ(last.Latitude, 0);
    EXPECT_EQ(last.Longitude, 0);
    EXPECT_EQ(last.DriverID, 6);
}

TEST_F(RoadCategoryTest, OddCountIsRefusedAndNothingIsWritten)
{
    Pending({{29000, 24}});
    // A yes is ready, yet the only entry is the error message: the count is checked before any
    // confirmation is asked.
    dialogs->yesNoAnswers = {true};
    EXPECT_FALSE(editor->KeyW());
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].kind, "message");
    EXPECT_EQ(dialogs->entries[0].title, "道路区分設定エラー");
    EXPECT_EQ(dialogs->entries[0].text, "高速道路の終点が設定されていません。");
    // The two rows are the section stored by SetUp, and the single pending point stays for the
    // user to complete.
    EXPECT_EQ(RoadRows().size(), 2u);
    EXPECT_EQ(Ubound(editor->PendingRoadPoints()), 1);
}

TEST_F(RoadCategoryTest, WriteReplacesTheSectionsAfterTheLastSeqNoAndRecalculates)
{
    // Entered out of time order on purpose: the written rows must come out sorted, starts and ends
    // alternating.
    Pending({{29100, 25}, {28860, 24}, {29300, 24}, {29390, 25}});
    dialogs->yesNoAnswers = {true};
    ASSERT_TRUE(editor->KeyW()) << dialogs->messages().join(u'|').toStdString();
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].text, "道路区分を書き込みます。よろしいですか？");

    const std::vector<StoredEventRow> rows = RoadRows();
    const qint32 seconds[] = {28860, 29100, 29300, 29390};
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const qsizetype k = (seconds[i] - kPageStart + 1) / 10 + 1;
        // Numbering continues after the highest SeqNo, 57, so the rows get 58 to 61 even though
        // the replaced section had 2 and 3.
        const StoredEventRow want{58 + i, i % 2 ? 25 : 24, 7, Lat(k), Lon(k), 5, 0,
                                  kStart.addSecs(seconds[i] - kPageStart)};
        EXPECT_TRUE(rows[size_t(i)] == want) << i << ": SeqNo " << rows[size_t(i)].SeqNo;
    }
    EXPECT_EQ(Ubound(editor->PendingRoadPoints()), 0);
    // The loaded events are in time order, so event 62 at 29000 falls inside the first new
    // section.
    EXPECT_EQ(EventNos(trip), (std::vector<qint32>{1, 24, 62, 25, 24, 25}));
    const std::vector<qsizetype> on = RoadSamples(trip);
    ASSERT_FALSE(on.empty());
    // A section includes its start second and excludes its end second: 28860 is sample 61, the
    // first one on, while 29390 is sample 591 and already off, so 590 is the last. Together that
    // makes 240 + 90 = 330 samples.
    EXPECT_EQ(on.front(), 28860 - kPageStart + 1);
    EXPECT_EQ(on.back(), 29390 - kPageStart);
    EXPECT_EQ(qsizetype(on.size()), (29100 - 28860) + (29390 - 29300));

    // The stored figures are those of the stored events: recalculating the trip as loaded
    // afresh changes none of them.
    const QVariantMap written = GeneralRow();
    EXPECT_GT(NzNumber(written["highdist"]), 0);
    // 2.4 is the figure of the old section; a value still equal to it would mean that the
    // recalculation never reached the database.
    EXPECT_NE(NzNumber(written["highdist"]), 2.4);
    TripRecords again;
    Load(again);
    EXPECT_EQ(RoadSamples(again), on);
    ASSERT_TRUE(RecalcOpData(db, settings, again.General, again.OpDataPages, again.TripEvents));
    const QVariantMap recalculated = GeneralRow();
    for (const char* col : {"highdist", "lowdist", "highaccflow", "lowaccflow", "dist20", "dist60"})
        EXPECT_EQ(NzNumber(recalculated[col]), NzNumber(written[col])) << col;
}

TEST_F(RoadCategoryTest, ClearRemovesTheSectionsAndRecalculates)
{
    // A lone start point, which KeyW would refuse, does not hold up KeyC, and it is dropped along
    // with the stored sections.
    Pending({{29000, 24}});
    dialogs->yesNoAnswers = {true};
    ASSERT_TRUE(editor->KeyC());
    EXPECT_EQ(dialogs->entries[0].text, "道路区分を全て消去します。よろしいですか？");
    EXPECT_TRUE(RoadRows().empty());
    EXPECT_EQ(EventNos(trip), (std::vector<qint32>{1, 62}));
    EXPECT_TRUE(RoadSamples(trip).empty());
    // The strip is switched off sample by sample but keeps its full length, so it can still be
    // indexed alongside Speed.
    EXPECT_EQ(trip.OpDataPages[1].RoadStrip.size(), trip.OpDataPages[1].Speed.size());
    EXPECT_EQ(Ubound(editor->PendingRoadPoints()), 0);
    EXPECT_EQ(NzNumber(GeneralRow()["highdist"]), 0);
    EXPECT_GT(NzNumber(GeneralRow()["lowdist"]), 0);
}

TEST_F(RoadCategoryTest, AFailedWriteBackLeavesDatabaseAndLoadedTripAsBefore)
{
    // The working-day step of the write-back fails: its table is gone.
    settings.HasWorkingMng = true;
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE WorkingMng")));
    struct Case {
        const char* name;
        bool write;
        const char* lead;
        const char* title;
    } cases[] = {{"W", true, "道路区分更新中：", "イベント更新エラー"},
                 {"C", false, "道路区分の消去に失敗しました。：", "イベント削除エラー"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed write keeps its points pending, so without this the second case would start
        // with four instead of two.
        editor->ClearPendingRoadPoints();
        Pending({{29000, 24}, {29100, 25}});
        const std::vector<StoredEventRow> rowsBefore = RoadRows();
        const QVariantMap generalBefore = GeneralRow();
        const GeneralData headerBefore = trip.General;
        const std::vector<qint32> eventsBefore = EventNos(trip);
        const std::vector<qsizetype> stripBefore = RoadSamples(trip);
        dialogs->entries.clear();
        dialogs->yesNoAnswers = {true};
        EXPECT_FALSE(c.write ? editor->KeyW() : editor->KeyC());

        const QStringList texts = dialogs->messages();
        // Two messages are expected in order: the failing step reports its own table first, then
        // the editor reports the whole operation with its lead text.
        ASSERT_EQ(texts.size(), 2) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts[0].startsWith("[WorkingMng]更新エラー："));
        EXPECT_TRUE(texts[1].startsWith(QString::fromUtf8(c.lead) + "\n\n"));
        EXPECT_EQ(dialogs->entries.last().title, c.title);

        // PostgreSQL refuses further queries in a transaction after an error, so this read also
        // depends on the rollback having taken place.
        EXPECT_TRUE(RoadRows() == rowsBefore);
        const QVariantMap generalAfter = GeneralRow();
        for (const char* col : {"highdist", "lowdist", "drvtime", "lockflag", "rec_update"})
            EXPECT_EQ(generalAfter[col], generalBefore[col]) << col;
        EXPECT_EQ(trip.General.HighDist, headerBefore.HighDist);
        EXPECT_EQ(trip.General.DrvTime, headerBefore.DrvTime);
        EXPECT_EQ(EventNos(trip), eventsBefore);
        EXPECT_EQ(RoadSamples(trip), stripBefore);
        // The points survive the failure, so the user can try again without entering them anew.
        EXPECT_EQ(Ubound(editor->PendingRoadPoints()), 2);
        EXPECT_FALSE(db.inTransaction());
    }
}

TEST_F(RoadCategoryTest, WithoutVehicleIdColumnTheRowsAreWrittenWithoutIt)
{
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE EventLog DROP COLUMN VehicleID")));
    Pending({{29000, 24}, {29100, 25}});
    // Called directly, below KeyW, so no confirmation has to be answered.
    ASSERT_TRUE(editor->WriteRoadCategories()) << dialogs->messages().join(u'|').toStdString();
    // Counted by its own query because RoadRows selects VehicleID, which is gone here. Two rows
    // mean that the old pair was replaced; four would mean that it was kept.
    EXPECT_EQ(NzNumber(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=? AND EventNo IN(24,25)"),
                                 {id})),
              2);
}

TEST_F(RoadCategoryTest, LoggerTripsIgnoreTheKeys)
{
    // This value alone turns the loaded recorder trip into a logger trip for the editor; the
    // stored data stay the same.
    trip.General.flgOrvane = 100;
    Pending({{29000, 24}, {29100, 25}});
    // The count is taken from the editor rather than assumed, since the test is about the keys
    // leaving it unchanged.
    const qsizetype pending = Ubound(editor->PendingRoadPoints());
    // One yes for each key, so that a question asked by mistake would be accepted and show up in
    // the entries, the pending count or the rows.
    dialogs->yesNoAnswers = {true, true, true};
    editor->KeyH(29200);
    EXPECT_FALSE(editor->KeyW());
    EXPECT_FALSE(editor->KeyC());
    EXPECT_TRUE(dialogs->entries.isEmpty());
    EXPECT_EQ(Ubound(editor->PendingRoadPoints()), pending);
    EXPECT_EQ(RoadRows().size(), 2u);
}

} // namespace
