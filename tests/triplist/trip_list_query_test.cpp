// The trip list's statement and rows against the real database: drivers, the wave index and
// band total, hand-entered fuel, the data kinds and motorcycles, each list layout with only its
// own optional table present, the period bounds, the vehicle range and a time-out.
#include "TripListTestDb.h"

#include "core/ValueConverters.h"
#include "triplist/TripListColumns.h"

#include <QStringList>

namespace {

QStringList Cells(const TripListRow& row, const TripListOptions& o)
{
    // Column 0 is left out and the loop stops before columnCount(), so comparing the result with a
    // fixed list checks the number of columns along with their texts.
    QStringList cells;
    for (int c = 1; c < o.columnCount(); ++c)
        cells << TripCellText(row, c, o);
    return cells;
}

TEST(TripListPeriod, WeekIsEightDaysAndMonthEndsOnItsLastDay)
{
    // The period starts seven days before the given date and includes both end days, 30 April to 7
    // May.
    const TripPeriod week = WeekPeriod(QDate(2024, 5, 7));
    EXPECT_EQ(FormatDateTimeText(week.Start), QStringLiteral("2024/04/30 00:00:00"));
    // The end is the last second of the day because the statement compares with BETWEEN, which
    // includes both bounds.
    EXPECT_EQ(FormatDateTimeText(week.End), QStringLiteral("2024/05/07 23:59:59"));
    // A day in the middle of the month gives the whole month, and 2024 is a leap year, so it ends
    // on the 29th.
    const TripPeriod feb = MonthPeriod(QDate(2024, 2, 10));
    EXPECT_EQ(FormatDateTimeText(feb.Start), QStringLiteral("2024/02/01 00:00:00"));
    EXPECT_EQ(FormatDateTimeText(feb.End), QStringLiteral("2024/02/29 23:59:59"));
    // December checks that finding the month's end does not slip into the next year.
    EXPECT_EQ(FormatDateTimeText(MonthPeriod(QDate(2023, 12, 31)).End), QStringLiteral("2023/12/31 23:59:59"));
}

TEST(TripListSql, TypedValuesAreBoundAndFragmentsFollowTheFlags)
{
    // Each option accounts for a piece of the text below: model 1 for flgOrvane>=100, BBMode 0 for
    // the Type condition, the highway flag for the joins to HighwayDistance and Belongs, and the
    // drivers' times flag for the join to DriversTime.
    TripListOptions o;
    o.SystemModel = 1;
    o.BBMode = 0;
    o.HasHighwayDistance = true;
    o.DriversTimeColumns = true;
    // The blanks around the vehicle number are deliberate: the text must still be bound as the
    // number 100.
    const SqlStatement s = BuildTripListSql(o, {WeekPeriod(QDate(2024, 5, 7)), QStringLiteral(" 100 "), QStringLiteral("200")});
    // CROSS APPLY gives one row for each driver of a trip and drops a trip that has none left. SQL
    // Server accepts ORDER BY in such a subquery only with TOP or OFFSET, hence OFFSET 0 ROWS.
    // COUNT(*) OVER () repeats the number of listed rows on each row. The outer statement has no
    // ORDER BY, so it does not fix the order of the list itself.
    EXPECT_EQ(s.Sql,
              QStringLiteral("SELECT G.ID,G.TruckID,G.StartTime,G.EndTime,G.Distance,G.AccFlow,G.Mileage,G.Idling,"
                             "G.InputDate,G.flgOrvane,G.EnergyLoss20,G.EnergyLoss40,G.EnergyLoss60,G.EnergyLoss80,"
                             "G.Dist0,G.Dist20,G.Dist40,G.Dist60,G.Dist80,D.ID AS DriverID,D.Name,T.TruckNo,T.RegNumber,"
                             "G.Acceleration,G.Deceleration,T.Type,HD.DistHigh AS DistHigh,G.DrvTime AS DrvTime,"
                             "B.ID   AS BelongCode,B.Name AS BelongName,DT.DriveTime AS DriveTime,G.Waiting AS Waiting,"
                             "G.IdlingTime AS IdlingTime,COUNT(*) OVER () AS RowsInList FROM General AS G WITH (READPAST) CROSS APPLY (SELECT DD.ID, "
                             "DD.Name, DD.BelongID FROM DriversOfOp AS DOF WITH (READPAST) INNER JOIN Drivers AS DD ON "
                             "DD.ID=DOF.DriverID WHERE DOF.GeneralID=G.ID AND DOF.Rec_DelFlag=0 ORDER BY DOF.ID "
                             "OFFSET 0 ROWS) AS D INNER JOIN Belongs AS B ON B.ID=D.BelongID LEFT JOIN HighwayDistance "
                             "AS HD ON HD.GeneralID=G.ID LEFT JOIN DriversTime AS DT ON DT.GeneralID=G.ID AND "
                             "DT.DriverID=D.ID INNER JOIN Trucks AS T ON T.ID=G.TruckID AND T.TruckNo>=? AND "
                             "T.TruckNo<=? WHERE G.ManualFlag=0 AND G.Rec_DelFlag=0 AND G.flgOrvane>=100 AND "
                             "G.StartTime BETWEEN ? AND ? AND (Type IS NULL OR TYPE = 0)"));
    // Parameters are bound by position. The vehicle range stands in the join, ahead of the WHERE
    // clause, so its two numbers come before the two dates.
    ASSERT_EQ(s.Params.size(), 4);
    EXPECT_EQ(s.Params[0].toInt(), 100);
    EXPECT_EQ(s.Params[1].toInt(), 200);
    EXPECT_EQ(s.Params[2].toDateTime(), At(2024, 4, 30));
    EXPECT_EQ(s.Params[3].toDateTime(), At(2024, 5, 7, 23, 59, 59));

    // A text that is no number never reaches the statement.
    const SqlStatement odd = BuildTripListSql({}, {WeekPeriod(QDate(2024, 5, 7)), QStringLiteral("1;DROP TABLE General"), {}});
    EXPECT_FALSE(odd.Sql.contains(QLatin1String("DROP")));
    // The number at the front of the text is used and the rest is dropped, so the statement is
    // built for vehicle 1.
    EXPECT_EQ(odd.Params.value(0).toInt(), 1);

    // Each entry names a fragment that must be present and one that must be absent. The search is
    // case-sensitive, so "Type" and "TYPE = 0" are different fragments; in the first entry neither
    // a selected column nor a condition may mention Type.
    struct Case {
        int model;
        bool navi;
        int bb;
        const char* has;
        const char* hasNot;
    } cases[] = {
        {0, false, 0, " AND G.flgOrvane<=1", "Type"},
        {0, true, 1, "", "flgOrvane<"},
        {1, false, 1, " AND Type = 1", "flgOrvane<"},
        {1, true, 2, " AND G.flgOrvane>=100 AND G.StartTime BETWEEN ? AND ?", "TYPE = 0"},
    };
    for (const Case& c : cases) {
        TripListOptions co;
        co.SystemModel = c.model;
        co.NaviFlg = c.navi;
        co.BBMode = c.bb;
        const QString sql = BuildTripListSql(co, {WeekPeriod(QDate(2024, 5, 7)), {}, {}}).Sql;
        EXPECT_TRUE(sql.contains(QLatin1String(c.has))) << sql.toStdString();
        EXPECT_FALSE(sql.contains(QLatin1String(c.hasNot))) << sql.toStdString();
        EXPECT_FALSE(sql.contains(QLatin1String("TruckNo="))) << "no vehicle condition without a vehicle";
    }
}

TEST_F(TripListDbTest, EveryFlagCombinationRuns)
{
    // The trip gets flgOrvane 100, the lowest value that model 1 lists.
    Trip(1, At(2024, 5, 6, 8), 120, {11}, {}, 100);
    int combos = 0;
    // Table 0 stands for no optional table and 1 to 4 for one each, so at most one of these four
    // flags is set at a time. That makes 2 * 3 * 2 * 5 * 2 = 120 option sets, each run without a
    // vehicle and with vehicle 101, 240 statements in all.
    for (int model : {0, 1})
        for (int bb : {0, 1, 2})
            for (bool navi : {false, true})
                for (int table = 0; table < 5; ++table)
                    for (bool driversTime : {false, true}) {
                        TripListOptions o;
                        o.SystemModel = model;
                        o.BBMode = bb;
                        o.NaviFlg = navi;
                        o.HasDeliveryResults = table == 1;
                        o.HasHighwayDistance = table == 2;
                        o.HasSupplyFuel = table == 3;
                        o.HasConsumpFuel = table == 4;
                        o.DriversTimeColumns = driversTime;
                        for (const QString& box : {QString(), QStringLiteral("101")}) {
                            TripRows rows;
                            const TripListResult r =
                                LoadTripRows(db, o, BuildTripListSql(o, {WeekPeriod(QDate(2024, 5, 7)), box, box}), rows);
                            // Only success is asked for, not the rows, since several sets rightly
                            // leave this trip out. The flags are printed to show which set failed.
                            ASSERT_TRUE(r.Ok) << model << bb << navi << table << driversTime << r.Error.toStdString();
                            ++combos;
                        }
                    }
    EXPECT_GT(combos, 0);
}

TEST_F(TripListDbTest, OneRowPerDriverNewestFirstAndDeletedDriverRowsLeftOut)
{
    // Two drivers on one trip, which must become two rows of the list.
    const qint32 a = Trip(1, At(2024, 5, 2, 6), 210.5f, {11, 12}, {{QStringLiteral("Idling"), 12.5}}, 0, 70.25f);
    const qint32 b = Trip(2, At(2024, 5, 3, 7), 80, {13});
    const qint32 c = Trip(2, At(2024, 5, 4, 7), 90, {12});
    // The trip itself stays undeleted. It has to disappear because its only driver row is marked
    // deleted and the statement takes no trip without a driver.
    Exec(QStringLiteral("UPDATE DriversOfOp SET Rec_DelFlag=1 WHERE GeneralID=?"), {c});
    const TripRows rows = Load(ModelOptions(0), WeekPeriod(QDate(2024, 5, 7)));
    // One row for trip b and two for trip a. The assertion also guards the fixed indexes used
    // below.
    ASSERT_EQ(TripRowCount(rows), 3);
    EXPECT_EQ(rows[1].ID, b);
    EXPECT_EQ(rows[1].TruckNo, 102);
    EXPECT_EQ(rows[1].RegNumber, QStringLiteral("品川100あ1002"));
    EXPECT_EQ(rows[1].Name, QStringLiteral("佐藤 三郎"));
    // The two-driver trip: two rows, same ID, each with its own driver.
    EXPECT_EQ(rows[2].ID, a);
    EXPECT_EQ(rows[3].ID, a);
    // The order of the two drivers within a trip is left open, but a driver listed twice would
    // match neither form.
    EXPECT_EQ(QList<qint32>({rows[2].DriverID, rows[3].DriverID}) == QList<qint32>({11, 12})
                  || QList<qint32>({rows[2].DriverID, rows[3].DriverID}) == QList<qint32>({12, 11}),
              true);
    const TripListRow& r = rows[2];
    EXPECT_EQ(r.TruckID, 1);
    EXPECT_EQ(r.StartTime, At(2024, 5, 2, 6));
    // The fixture ends this trip nine hours after its start and uses the same moment as the input
    // date.
    EXPECT_EQ(r.EndTime, At(2024, 5, 2, 15));
    EXPECT_EQ(r.InputDate, At(2024, 5, 2, 15));
    EXPECT_FLOAT_EQ(r.Distance, 210.5f);
    EXPECT_FLOAT_EQ(r.AccFlow, 70.25f);
    EXPECT_FLOAT_EQ(r.Idling, 12.5f);
    EXPECT_FALSE(r.Selected);
}

TEST_F(TripListDbTest, WaveIndexAndBandTotal)
{
    // Arguments come in pairs of loss and distance from the 20 band upward; the distance of the
    // lowest band comes last because it has no loss value here.
    auto bands = [](double l20, double d20, double l40, double d40, double l60, double d60, double l80, double d80,
                    double d0) {
        return QVariantMap{{QStringLiteral("EnergyLoss20"), l20}, {QStringLiteral("Dist20"), d20},
                           {QStringLiteral("EnergyLoss40"), l40}, {QStringLiteral("Dist40"), d40},
                           {QStringLiteral("EnergyLoss60"), l60}, {QStringLiteral("Dist60"), d60},
                           {QStringLiteral("EnergyLoss80"), l80}, {QStringLiteral("Dist80"), d80},
                           {QStringLiteral("Dist0"), d0}};
    };
    struct Case {
        float distance;
        QVariantMap general;
        const char* wave;
        // The total takes the distances of the bands that count plus the lowest band, to a tenth.
        // In the second case this is 10 + 30 + 5.04 = 45.04, so 45.0; the 20 km with a negative
        // loss is missing from it.
        float distSum;
    } cases[] = {
        // no distance: no index and no total, whatever the bands say
        {0, bands(2, 10, 3, 10, 4, 10, 5, 10, 5), "---", 0},
        // a negative loss and a zero band distance count in neither sum: (2 + 4) / (10 + 30)
        {100, bands(2, 10, -1, 20, 3, 0, 4, 30, 5.04), "0.150", 45.0f},
        // no band counts: "---", the total is the 0-20 band alone, to 0.1 km
        {50, bands(-2, 10, 1, 0, 0, 0, -1, 5, 3.26), "---", 3.3f},
        // every band counts: (1 + 2 + 3 + 4) / 40
        {60, bands(1, 10, 2, 10, 3, 10, 4, 10, 0), "0.250", 40.0f},
    };
    std::vector<qint32> ids;
    int day = 1;
    for (const Case& c : cases)
        ids.push_back(Trip(1, At(2024, 5, day++, 8), c.distance, {11}, c.general));
    const TripRows rows = Load(ModelOptions(0), WeekPeriod(QDate(2024, 5, 7)));
    ASSERT_EQ(TripRowCount(rows), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The last case written is in row 1, so the cases are read from the back: with four cases,
        // case 0 is in row 4.
        const TripListRow& r = rows[rows.size() - 1 - i];   // newest first
        ASSERT_EQ(r.ID, ids[i]);
        // The index is compared as the list shows it, with three decimals or "---", so the stored
        // float need not match exactly.
        EXPECT_EQ(WaveIndexText(r.WaveIndex), QString::fromUtf8(cases[i].wave)) << i;
        EXPECT_FLOAT_EQ(r.DistSum, cases[i].distSum) << i;
    }
}

TEST_F(TripListDbTest, HandEnteredFuelInTheClassicModel)
{
    // Three situations: a trip with neither fuel nor economy of its own, one with a hand-entered
    // amount, and one with only its own values.
    const qint32 none = Trip(1, At(2024, 5, 2, 8), 150, {11}, {{QStringLiteral("Mileage"), 0}}, 0, 0);
    const qint32 entered = Trip(1, At(2024, 5, 3, 8), 200, {11}, {{QStringLiteral("Mileage"), 4}}, 0, 50);
    const qint32 own = Trip(1, At(2024, 5, 4, 8), 120, {11}, {{QStringLiteral("Mileage"), 3}}, 0, 40);
    // The trip has 50 stored as its own fuel; the 40 entered here must take its place.
    Exec(QStringLiteral("INSERT INTO ConsumpFuel (GeneralID, AccFlow) VALUES (?, 40)"), {entered});
    TripListOptions o = ModelOptions(0);
    o.HasConsumpFuel = true;
    const TripRows rows = Load(o, WeekPeriod(QDate(2024, 5, 7)));
    ASSERT_EQ(TripRowCount(rows), 3);
    const struct {
        qint32 id;
        bool flag;
        const char* fuel;
        // For the hand-entered trip the economy is worked out again from the distance, 200 / 40 =
        // 5.000, and the stored 4 is not shown. The trip without fuel gives 0.000, not a division
        // by zero, and carries the flag although it has no ConsumpFuel row.
        const char* economy;
    } expected[] = {{own, false, "40.0", "3.000"}, {entered, true, "40.0", "5.000"}, {none, true, "0.0", "0.000"}};
    for (size_t i = 0; i < 3; ++i) {
        const TripListRow& r = rows[i + 1];
        ASSERT_EQ(r.ID, expected[i].id);
        EXPECT_EQ(r.InputFuelFlag, expected[i].flag) << i;
        // Columns 7 and 8 are fuel and economy in this layout; model 1 has the acceleration and
        // deceleration counts there.
        EXPECT_EQ(TripCellText(r, 7, o), QString::fromUtf8(expected[i].fuel)) << i;
        EXPECT_EQ(TripCellText(r, 8, o), QString::fromUtf8(expected[i].economy)) << i;
    }
}

// Each layout with the optional tables it does not use moved away: the statement reads only its own.
TEST_F(TripListDbTest, EachLayoutShowsItsColumns)
{
    // One band with loss 3 over 100 km gives the index 3 / 100 = 0.030 that each layout shows.
    const QVariantMap general{{QStringLiteral("Mileage"), 4.25},
                              {QStringLiteral("Idling"), 7.1},
                              {QStringLiteral("Acceleration"), 3},
                              {QStringLiteral("Deceleration"), 2},
                              {QStringLiteral("DrvTime"), QStringLiteral("05:00:00")},
                              {QStringLiteral("Waiting"), QStringLiteral("01:30:00")},
                              {QStringLiteral("IdlingTime"), QStringLiteral("00:20:05")},
                              {QStringLiteral("EnergyLoss20"), 3.0},
                              {QStringLiteral("Dist20"), 100.0},
                              {QStringLiteral("Dist0"), 20.0}};
    // Model 1 lists only trips with flgOrvane of 100 or more, so the 100 is needed for the trip to
    // appear at all.
    const qint32 id = Trip(1, At(2024, 5, 6, 8), 300, {11}, general, 100, 60);
    const QString ids = QString::number(id);
    // The same trip gets a row in each optional table used by a layout below, so each one has a
    // value of its own to show.
    Exec(QStringLiteral("INSERT INTO DeliveryResults (GeneralID, DeliveryInstNo) VALUES (?, 'D-778')"), {id});
    Exec(QStringLiteral("INSERT INTO HighwayDistance (GeneralID, DistHigh) VALUES (?, '60')"), {id});
    Exec(QStringLiteral("INSERT INTO SupplyFuel (GeneralID, SupplyFuel) VALUES (?, 35.3)"), {id});
    // This table is joined on trip and driver together; 11 is the driver of the trip above.
    Exec(QStringLiteral("INSERT INTO DriversTime (GeneralID, DriverID, DriveTime) VALUES (?, 11, 3600)"), {id});
    const QString period = QStringLiteral("2024/05/06～2024/05/06");
    const QString name = QStringLiteral("山田 一郎"), reg = QStringLiteral("品川100あ1001");

    struct Case {
        const char* label;
        TripListOptions options;
        // The optional tables this layout's statement may read; the others are renamed while it
        // runs.
        QStringList keep;
        QStringList cells;
    };
    TripListOptions delivery = ModelOptions(1), highway = ModelOptions(1), supply = ModelOptions(1),
                    standard = ModelOptions(1);
    delivery.HasDeliveryResults = true;
    highway.HasHighwayDistance = true;
    // The highway layout takes precedence over the drivers' time columns: its cells show none of
    // them. The statement still joins DriversTime, so that table has to stay in place for this
    // case.
    highway.DriversTimeColumns = true;
    supply.HasSupplyFuel = true;
    // Delivery shows fuel and economy even though the model is 1, while the standard layout shows
    // the two counts. The highway layout shows the period twice, in its first column and again
    // after the ID.
    const Case cases[] = {
        {"delivery", delivery, {QStringLiteral("DeliveryResults")},
         {period, reg, name, ids, QStringLiteral("0.030"), QStringLiteral("300.0"), QStringLiteral("60.0"),
          QStringLiteral("4.250"), QStringLiteral("7.10"), QStringLiteral("D-778"), QStringLiteral("2024/05/06")}},
        {"highway", highway, {QStringLiteral("HighwayDistance"), QStringLiteral("DriversTime")},
         {period, ids, period, QStringLiteral("東京営業所"), name, reg, QStringLiteral("0.030"),
          QStringLiteral("05:00:00"), QStringLiteral("300.0"), QStringLiteral("60.0"), QStringLiteral("2024/05/06")}},
        {"supply", supply, {QStringLiteral("SupplyFuel")},
         {period, reg, name, ids, QStringLiteral("0.030"), QStringLiteral("300.0"), QStringLiteral("35.3"), QString(),
          QStringLiteral("7.10"), QStringLiteral("2024/05/06")}},
        {"standard", standard, {},
         {period, reg, name, ids, QStringLiteral("0.030"), QStringLiteral("300.0"), QStringLiteral("3"),
          QStringLiteral("2"), QStringLiteral("7.10"), QStringLiteral("2024/05/06")}},
    };
    const QStringList optional{QStringLiteral("DeliveryResults"), QStringLiteral("HighwayDistance"),
                               QStringLiteral("SupplyFuel"), QStringLiteral("ConsumpFuel"), QStringLiteral("DriversTime")};
    for (const Case& c : cases) {
        QStringList away;
        for (const QString& t : optional)
            if (!c.keep.contains(t))
                away << t;
        // A renamed table turns a stray reference into a database error, whereas an empty table
        // would let it pass unnoticed.
        for (const QString& t : away)
            Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_away").arg(t));
        TripRows rows;
        const TripListResult r =
            LoadTripRows(db, c.options, BuildTripListSql(c.options, {WeekPeriod(QDate(2024, 5, 7)), {}, {}}), rows);
        // The names are put back before the result is checked. A failing ASSERT leaves the
        // function at once and would otherwise leave the tables renamed.
        for (const QString& t : away)
            Exec(QStringLiteral("ALTER TABLE %1_away RENAME TO %1").arg(t));
        ASSERT_TRUE(r.Ok) << c.label << ": " << r.Error.toStdString();
        ASSERT_EQ(TripRowCount(rows), 1) << c.label;
        EXPECT_EQ(Cells(rows[1], c.options), c.cells) << c.label;
    }
    // The drivers' time columns are read as seconds.
    TripListOptions times = ModelOptions(1);
    // Without one of the layout flags this option alone reads the times, with the optional tables
    // all back in place.
    times.DriversTimeColumns = true;
    const TripRows rows = Load(times, WeekPeriod(QDate(2024, 5, 7)));
    ASSERT_EQ(TripRowCount(rows), 1);
    EXPECT_EQ(rows[1].DriveTime, 3600);
    // 01:30:00 is 5400 seconds.
    EXPECT_EQ(rows[1].Waiting, 5400);
    // 00:20:05 is 20 * 60 + 5 = 1205 seconds.
    EXPECT_EQ(rows[1].IdlingTime, 1205);
}

TEST_F(TripListDbTest, DataKindsAndBusinessMotorcycles)
{
    QString e;
    // The 1 is the vehicle type that marks a motorcycle, the value the statement asks for when
    // BBMode is 1.
    ASSERT_TRUE(WriteStoredTruck(db, 3, 103, QStringLiteral("練馬あ33"), 1, &e));
    // A vehicle without a type must be treated like one of type 0; the condition needs its IS NULL
    // part because a comparison with NULL is never true.
    Exec(QStringLiteral("UPDATE Trucks SET Type=NULL WHERE ID=2"));
    // The last argument is flgOrvane, the data kind. The values lie at the limits used by the
    // statement: 0 and 1 at the lower one, 100 and 101 at the upper one, and 90 in between.
    const qint32 card0 = Trip(1, At(2024, 5, 1, 8), 10, {11}, {}, 0);
    const qint32 card1 = Trip(1, At(2024, 5, 2, 8), 10, {11}, {}, 1);
    const qint32 verify = Trip(1, At(2024, 5, 3, 8), 10, {11}, {}, 90);
    const qint32 gpsTruck = Trip(1, At(2024, 5, 4, 8), 10, {11}, {}, 100);
    const qint32 gpsNullType = Trip(2, At(2024, 5, 5, 8), 10, {11}, {}, 101);
    const qint32 gpsBike = Trip(3, At(2024, 5, 6, 8), 10, {11}, {}, 100);
    auto ids = [&](const TripListOptions& o) {
        QList<qint32> out;
        const TripRows rows = Load(o, WeekPeriod(QDate(2024, 5, 7)));
        for (size_t i = 1; i < rows.size(); ++i)
            out << rows[i].ID;
        return out;
    };
    TripListOptions o;
    o.SystemModel = 0;
    o.NaviFlg = true;
    // With NaviFlg set, model 0 has no condition on the kind or the vehicle type, so all six trips
    // appear.
    EXPECT_EQ(ids(o), (QList<qint32>{gpsBike, gpsNullType, gpsTruck, verify, card1, card0}));
    o.NaviFlg = false;
    // Without it only kinds 0 and 1 remain.
    EXPECT_EQ(ids(o), (QList<qint32>{card1, card0}));
    o.SystemModel = 1;
    o.BBMode = 0;
    // Model 1 starts at kind 100, which leaves out 90, and BBMode 0 removes the motorcycle but
    // keeps the vehicle without a type.
    EXPECT_EQ(ids(o), (QList<qint32>{gpsNullType, gpsTruck}));
    o.BBMode = 1;
    EXPECT_EQ(ids(o), (QList<qint32>{gpsBike}));
    o.BBMode = 2;
    const TripRows both = Load(o, WeekPeriod(QDate(2024, 5, 7)));
    // BBMode 2 drops the type condition, so the motorcycle and both other vehicles are listed.
    ASSERT_EQ(TripRowCount(both), 3);
    EXPECT_EQ(TripCellText(both[1], 2, o), QStringLiteral("練馬あ33 (BB)"));
    EXPECT_EQ(TripCellText(both[2], 2, o), QStringLiteral("品川100あ1002"));
    o.BBMode = 1;
    // The rows are the ones loaded with BBMode 2 and only the option has changed: the mark is
    // added when the cell text is made and is not part of the stored number.
    EXPECT_EQ(TripCellText(both[1], 2, o), QStringLiteral("練馬あ33")) << "the mark only when both kinds are listed";
}

TEST_F(TripListDbTest, PeriodBoundsAndVehicleRange)
{
    // The trips sit one second either side of the period's bounds: 29 April 23:59:59 is out, 30
    // April 00:00:00 is in, and the same holds at the change from 7 to 8 May.
    const qint32 before = Trip(1, At(2024, 4, 29, 23, 59, 59), 10, {11});
    const qint32 first = Trip(1, At(2024, 4, 30, 0, 0, 0), 10, {11});
    const qint32 last = Trip(2, At(2024, 5, 7, 23, 59, 59), 10, {11});
    const qint32 after = Trip(1, At(2024, 5, 8, 0, 0, 0), 10, {11});
    const qint32 leap = Trip(1, At(2024, 2, 29, 23, 59, 59), 10, {11});
    // One second after the end of February, so it must be missing from the month's list; no check
    // needs its ID.
    Trip(1, At(2024, 3, 1, 0, 0, 0), 10, {11});
    QString e;
    ASSERT_TRUE(WriteStoredTruck(db, 3, 103, QStringLiteral("練馬あ33"), 0, &e));
    // Written last although it starts before the trip of 7 May, which makes the order of IDs
    // differ from the order of start times.
    const qint32 other = Trip(3, At(2024, 5, 3, 8), 10, {11});
    auto ids = [&](const TripPeriod& p, const QString& from, const QString& to) {
        QList<qint32> out;
        const TripRows rows = Load(ModelOptions(0), p, from, to);
        for (size_t i = 1; i < rows.size(); ++i)
            out << rows[i].ID;
        return out;
    };
    const TripPeriod week = WeekPeriod(QDate(2024, 5, 7));
    // The list begins with the highest ID, not the latest start: the trip of 3 May stands before
    // the one of 7 May because it was written later.
    EXPECT_EQ(ids(week, {}, {}), (QList<qint32>{other, last, first}));
    EXPECT_EQ(ids(MonthPeriod(QDate(2024, 2, 10)), {}, {}), (QList<qint32>{leap}));
    EXPECT_EQ(ids(week, QStringLiteral("101"), QStringLiteral("102")), (QList<qint32>{last, first}));
    // Both ends of the vehicle range are included.
    EXPECT_EQ(ids(week, QStringLiteral("102"), QStringLiteral("103")), (QList<qint32>{other, last}));
    // One number alone means that vehicle only, not everything from 101 upward.
    EXPECT_EQ(ids(week, QStringLiteral("101"), QString()), (QList<qint32>{first}));
    // The same holds when only the second box is filled; a box with nothing but blanks counts as
    // not filled.
    EXPECT_EQ(ids(week, QStringLiteral("  "), QStringLiteral("103")), (QList<qint32>{other}));
    // The two trips outside the week are covered by the exact lists above, from which they must be
    // absent. The macro only keeps the compiler from warning about the unused IDs.
    Q_UNUSED(before);
    Q_UNUSED(after);
}

TEST_F(TripListDbTest, TimeOutIsToldApart)
{
    // A trip that would be listed, so the empty result at the end comes from the time-out and not
    // from a lack of data.
    Trip(1, At(2024, 5, 6, 8), 10, {11});
    // The lock has to be held by a second connection, since a session is not blocked by its own
    // locks.
    DbConnection locker;
    ASSERT_TRUE(locker.open(tdb.connectionString(), DbEngine::PostgreSql));
    // PostgreSQL keeps a table lock until the transaction ends, and ACCESS EXCLUSIVE is the mode
    // that makes even a plain SELECT wait.
    ASSERT_TRUE(locker.beginTransaction());
    ASSERT_TRUE(locker.execute(QStringLiteral("LOCK TABLE General IN ACCESS EXCLUSIVE MODE")));
    db.setCommandTimeout(1);
    // The lock stands in for a statement that runs past the command time-out: waited for
    // without the connection's own shorter lock wait.
    ASSERT_TRUE(db.execute(QStringLiteral("SET lock_timeout = 0")));
    TripRows rows;
    const TripListOptions o = ModelOptions(0);
    const TripListResult r = LoadTripRows(db, o, BuildTripListSql(o, {WeekPeriod(QDate(2024, 5, 7)), {}, {}}), rows);
    // Ending the transaction releases the table; the result to be checked has already been stored
    // in r.
    locker.rollback();
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.TimedOut) << r.Error.toStdString();
    // For a time-out the user sees a fixed text without the database's own error.
    EXPECT_EQ(r.message(), QStringLiteral("時間切れになりました\n少し時間をおいてからもう一度試してください"));
    EXPECT_EQ(TripRowCount(rows), 0);
    // A failure built by hand with TimedOut left at its default: here the message is a heading
    // line followed by the error text.
    TripListResult other;
    other.Ok = false;
    other.Error = QStringLiteral("relation missing");
    EXPECT_EQ(other.message(), QStringLiteral("運行データ一覧作成中\nrelation missing"));
}

} // namespace
