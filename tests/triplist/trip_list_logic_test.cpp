// The trip list's in-memory parts: the scroll bar, wheel and edge keys, the highway colours,
// the sort keys and order, the selection rules and the comparison record, and the CSV export
// compared byte for byte.
#include "core/GlobalConfig.h"
#include "platform/Cp932.h"
#include "support/TestDb.h"
#include "triplist/TripListColumns.h"
#include "triplist/TripListCsv.h"
#include "core/ValueConverters.h"
#include "triplist/TripListPaging.h"
#include "triplist/TripListQuery.h"
#include "triplist/TripListSort.h"
#include "triplist/TripSelection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The time parts default to 0, so At(2024, 5, 8, 7) is 07:00:00 and a bare date is midnight. No
// time zone is passed, so Qt takes the value as local time.
QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

TEST(TripListPaging, ScrollBarWheelAndEdgeKeys)
{
    // A page holds 23 rows, and the scroll value is the number of rows above it. The maximum is
    // therefore n - 23, as in 30 - 23 = 7. The entries 23 and 24 sit on the two sides of the point
    // where the bar becomes usable; below it the large change is 1, not 23.
    const struct {
        int n, max, large;
        bool enabled;
    } setups[] = {{0, 0, 1, false}, {23, 0, 1, false}, {24, 1, 23, true}, {30, 7, 23, true}, {100000, 99977, 23, true}};
    for (const auto& c : setups) {
        const TripScrollSetup s = ScrollSetupFor(c.n);
        EXPECT_EQ(s.Maximum, c.max) << c.n;
        EXPECT_EQ(s.LargeChange, c.large) << c.n;
        EXPECT_EQ(s.Enabled, c.enabled) << c.n;
    }
    // Wheel: positive notches scroll up, three rows a notch, stopping at the ends.
    const struct {
        // The target is v - 3 * notches, held within 0..max. From 3, two notches down would give 9
        // and stop at 7; from 2, one notch up would give -1 and stop at 0.
        int v, max, notches, to;
    } wheel[] = {{0, 7, -1, 3}, {3, 7, -2, 7}, {7, 7, -1, 7}, {0, 7, 1, 0}, {7, 7, 1, 4}, {2, 7, 1, 0},
                 {5, 99977, -2, 11}, {99975, 99977, -1, 99977}};
    for (const auto& c : wheel)
        EXPECT_EQ(WheelScrollTarget(c.v, c.max, c.notches), c.to) << c.v << " " << c.notches;
    // Edge keys move the rows only when the focus sits on the edge item.
    EXPECT_EQ(EdgeKeyTarget(0, 7, true, true), 1);
    // The third argument is true for a downward key and false for an upward one, and the fourth
    // tells whether the focus is on the edge item. At the last scroll value a downward key changes
    // nothing.
    EXPECT_EQ(EdgeKeyTarget(7, 7, true, true), 7);
    // With the focus off the edge item the value stays at 3, although there is room to scroll.
    EXPECT_EQ(EdgeKeyTarget(3, 7, true, false), 3);
    EXPECT_EQ(EdgeKeyTarget(3, 7, false, true), 2);
    EXPECT_EQ(EdgeKeyTarget(0, 7, false, true), 0);
    // The page at the maximum shows rows N-22..N.
    EXPECT_EQ(PageAt(7, 30).First, 8);
    // Seven rows lie above the page, so it starts at row 7 + 1 = 8 and ends at 7 + 23 = 30.
    EXPECT_EQ(PageAt(7, 30).Last, 30);
    // A list shorter than a page ends at its own last row, not at row 23.
    EXPECT_EQ(PageAt(0, 5).Last, 5);
}

TEST(TripListPaging, HighwayColours)
{
    // A row turns red when the distance off the highway, DistSum less DistHigh, is more than 250
    // km, or when DrvTime is more than 6 hours. Either condition is enough, and both limits are
    // exclusive: 300 - 50 = 250 km in 21600 seconds stays black.
    const QColor red(255, 0, 0), black(0, 0, 0);
    const struct {
        float distSum;
        const char* distHigh;
        qint32 drvTime;
        QColor colour;
    } cases[] = {
        {300.0f, "60", 5 * 3600, black},   // 240 km on ordinary roads
        {300.0f, "40", 5 * 3600, red},     // 260 km
        {300.0f, "60", 7 * 3600, red},     // over 6 hours
        {300.0f, "50", 6 * 3600, black},   // exactly 250 km and exactly 6 hours
        {251.0f, "", 0, red},
    };
    for (const auto& c : cases) {
        TripListRow r;
        r.DistSum = c.distSum;
        // The highway distance is held as text and has to be read as a number before it is
        // subtracted, whereas DrvTime is a count of seconds.
        r.DistHigh = QString::fromUtf8(c.distHigh);
        r.DrvTime = c.drvTime;
        EXPECT_EQ(HighwayRowColour(r), c.colour) << c.distHigh << " " << c.drvTime;
    }
}

TripListRow Row(qint32 id, const QString& name, float wave = -1)
{
    // Values are derived from the ID so that a test can work them out: Row(42) has truck number
    // 942 and starts 42 hours after midnight on 1 May. The default wave of -1 stands for a row
    // without an index, which the list shows as "---".
    TripListRow r;
    r.ID = id;
    r.Name = name;
    r.WaveIndex = wave;
    r.TruckNo = 900 + id;
    r.StartTime = At(2024, 5, 1).addSecs(id * 3600);
    r.EndTime = r.StartTime.addSecs(3600);
    r.InputDate = r.EndTime;
    return r;
}

// The band total is the sum to 0.1 km as its text reads back, ties included, whatever way it
// is worked out.
TEST(TripListWaveIndex, BandTotalIsTheSumToATenthAsItsTextReads)
{
    // With each loss above zero, a band is left out of the total only because of its distance.
    const float loss[4] = {1, 1, 1, 1};
    const float sums[][2] = {{0.25f, 0}, {0.35f, 0}, {2.45f, 0}, {-0.05f, 0}, {-0.04f, 0}, {0, -0.26f},
                             {12345.65f, 0.1f}, {3.0e9f, 0.15f}, {3.0e30f, 1}, {0.049999f, 0}, {1.0f / 3, 0.05f}};
    for (const auto& s : sums) {
        // Only one of the four bands carries a distance. The other part of the sum goes in as the
        // separate lowest band, and the first argument is a trip distance other than zero, without
        // which there would be no total.
        const float dist[4] = {s[0], 0, 0, 0};
        float wave = 0, total = 0;
        ComputeWaveIndex(1, loss, dist, s[1], wave, total);
        // The reference sum is made in double. A negative band distance counts as nothing, so
        // {-0.05, 0} totals 0, but a negative lowest band is added as it is, so {0, -0.26} totals
        // -0.3.
        const double exact = (s[0] > 0 ? double(s[0]) : 0.0) + double(s[1]);
        // The sum is formatted to one decimal and read back, and the comparison is exact. A total
        // rounded by float arithmetic that lands on a neighbouring float would fail.
        const float expected = float(Val(FormatFixed(exact, 1)));
        EXPECT_EQ(total, expected) << s[0] << " + " << s[1];
        // EXPECT_EQ takes 0 and -0 as equal, so the sign of a zero total needs a check of its own.
        if (expected == 0) {
            EXPECT_FALSE(std::signbit(total)) << s[0] << " + " << s[1];   // "-0.0" reads as 0
        }
    }
}

TEST(TripListSort, KeysOfEachLayout)
{
    // The numeric fields all get different values, so a key taken from the wrong field cannot
    // match by chance.
    TripListRow r = Row(42, QStringLiteral("名"), 0.5f);
    r.BelongCode = 7;
    r.DrvTime = 3600;
    r.Distance = 12.5f;
    // The text carries a unit, yet the highway layout's key is the number 33.5: the column sorts
    // by value, not as text.
    r.DistHigh = QStringLiteral("33.5km");
    r.AccFlow = 4;
    r.Mileage = 3;
    r.Idling = 9;
    r.Acceleration = 5;
    r.Deceleration = 6;
    r.SupplyFuel = QStringLiteral("20.5");
    r.DeliveryInstNo = QStringLiteral("D1");
    TripListOptions delivery, highway, supply, m0, m1;
    delivery.HasDeliveryResults = true;
    highway.HasHighwayDistance = true;
    supply.HasSupplyFuel = true;
    supply.SystemModel = 1;
    m1.SystemModel = 1;
    const TripSortKey start = r.StartTime, input = r.InputDate, name = r.Name;
    // Keys differ in kind as well as in value: ID, truck number and the counts are whole numbers,
    // while distances, fuel and the index are doubles.
    const TripSortKey zero = qint64(0), id = qint64(42), truck = qint64(942), wave = 0.5, dist = 12.5;
    const struct {
        const char* label;
        TripListOptions o;
        // The entry after the input date lies past the layout's last shown column and gives the
        // key 0. The highway layout gives 0 for its first column too.
        std::vector<TripSortKey> keys;   // columns 1..
    } cases[] = {
        {"delivery", delivery, {start, truck, name, id, wave, dist, 4.0, 3.0, 9.0, QStringLiteral("D1"), input, zero}},
        {"highway", highway, {zero, id, start, qint64(7), name, truck, wave, qint64(3600), dist, 33.5, input, zero}},
        {"supply", supply, {start, truck, name, id, wave, dist, 20.5, QString(), 9.0, input, zero}},
        {"model 0", m0, {start, truck, name, id, wave, dist, 4.0, 3.0, 9.0, input, zero}},
        {"model 1", m1, {start, truck, name, id, wave, dist, qint64(5), qint64(6), 9.0, input, zero}},
    };
    // Columns count from 1 and the vector from 0, hence the col - 1.
    for (const auto& c : cases)
        for (size_t col = 1; col <= c.keys.size(); ++col)
            EXPECT_TRUE(TripSortKeyOf(r, int(col), c.o) == c.keys[col - 1]) << c.label << " column " << col;
}

QList<qint32> Ids(const TripRows& rows)
{
    // Element 0 of a TripRows is a filler, so that an index equals the row number on screen;
    // reading starts at 1.
    QList<qint32> out;
    for (size_t i = 1; i < rows.size(); ++i)
        out << rows[i].ID;
    return out;
}

TEST(TripListSort, OrderTiesAndNoIndex)
{
    TripListOptions o;
    // The vector starts with the filler at index 0, and the sorts below are given the range 1..5
    // so that it stays in place.
    TripRows rows(1);
    rows.push_back(Row(1, QStringLiteral("b"), 0.2f));
    rows.push_back(Row(2, QStringLiteral("a"), -1));
    rows.push_back(Row(3, QStringLiteral("b"), 0.1f));
    rows.push_back(Row(4, QStringLiteral("a"), 0.3f));
    rows.push_back(Row(5, QStringLiteral("B"), -1));
    // Names: by UTF-16 code unit ("B" before "a"), equal names by ID, largest first, both ways.
    SortTripRows(rows, o, 3, 1, 5, true);
    EXPECT_EQ(Ids(rows), (QList<qint32>{5, 4, 2, 3, 1}));
    SortTripRows(rows, o, 3, 1, 5, false);
    // Descending is not the ascending result turned round, which would be 1, 3, 2, 4, 5. Only the
    // name order flips; within a name the larger ID still comes first.
    EXPECT_EQ(Ids(rows), (QList<qint32>{3, 1, 4, 2, 5}));
    // Wave index ascending: "---" first.
    SortTripRows(rows, o, 5, 1, 5, true);
    // Rows 5 and 2 both hold -1, which is below any real index, and the tie between them again
    // goes to the larger ID.
    EXPECT_EQ(Ids(rows), (QList<qint32>{5, 2, 3, 1, 4}));
    SortTripRows(rows, o, 4, 1, 5, false);
    EXPECT_EQ(Ids(rows), (QList<qint32>{5, 4, 3, 2, 1}));
    // Marks travel with their rows.
    rows[2].Selected = true;   // ID 4
    // The sort before left ID 4 in row 2. Sorting by ID upward moves it to row 4, and the mark has
    // to arrive there with it.
    SortTripRows(rows, o, 4, 1, 5, true);
    EXPECT_TRUE(rows[4].Selected);
    EXPECT_EQ(rows[4].ID, 4);
}

TEST(TripSelection, ClicksCountsButtonsAndStatus)
{
    TripRows rows(1);
    for (int i = 1; i <= 40; ++i)
        rows.push_back(Row(i, QStringLiteral("n")));
    int anchor = 0;
    // SelectOnly also writes the clicked row to anchor, from which the range selections below
    // start.
    SelectOnly(rows, 5, anchor);
    EXPECT_EQ(anchor, 5);
    SelectRange(rows, anchor, 2);   // upward, both ends included
    EXPECT_EQ(CountSelectedRows(rows).Selected, 4);
    EXPECT_TRUE(rows[2].Selected && rows[5].Selected && !rows[6].Selected);
    // A range replaces the earlier marks: 2..5 shrinks to row 5 alone instead of leaving rows 2 to
    // 4 marked.
    SelectRange(rows, anchor, 5);   // on the anchor itself
    EXPECT_EQ(CountSelectedRows(rows).Selected, 1);
    SelectRange(rows, 1, 30);
    // Thirty rows are marked at this point. The page unmarks 1 and 3 and confirms 2, which leaves
    // 28.
    TakePageMarks(rows, {{1, false}, {2, true}, {3, false}});   // rows beyond the page keep theirs
    EXPECT_EQ(CountSelectedRows(rows).Selected, 28);
    EXPECT_EQ(SelectionStatusText(40, 28), QStringLiteral("全40件 ／ 選択28件"));
    // With nothing selected the second half of the text is dropped, not shown as zero.
    EXPECT_EQ(SelectionStatusText(152, 0), QStringLiteral("全152件"));
    const struct {
        // The counts are the edges of each rule: a single trip needs exactly one row, reading
        // several needs 2 to 15, and deleting needs at least one with no upper limit in the cases
        // tried.
        int k;
        bool multi, single, del;
    } buttons[] = {{0, false, false, false}, {1, false, true, true}, {2, true, false, true},
                   {15, true, false, true},  {16, false, false, true}};
    for (const auto& b : buttons) {
        const SelectionButtons s = ButtonsForSelection(b.k);
        EXPECT_EQ(s.MultiReadVisible, b.multi) << b.k;
        EXPECT_EQ(s.SingleTripEnabled, b.single) << b.k;
        EXPECT_EQ(s.DeleteEnabled, b.del) << b.k;
    }
}

TEST(TripSelection, PaletteAndComparisonRecord)
{
    // Colours hold red in the low byte and blue in the high one, so 0x0000FF is red. The palette
    // counts from 1 and has 15 entries, matching the largest selection that can be read together.
    const qint32 expected[] = {0x0000FF, 0xFFCC00, 0x008000, 0x00FFFF, 0x00FF00, 0xCC6600, 0xCC99FF, 0x660066,
                               0xFFCC99, 0x008000, 0x663399, 0x00CCFF, 0x0066FF, 0x8080FF, 0x800080};
    for (int k = 1; k <= 15; ++k)
        EXPECT_EQ(MultiTripPaletteColor(k), expected[k - 1]) << k;
    // Entries 3 and 10 are the same green; a colour alone does not identify a trip.
    EXPECT_EQ(MultiTripPaletteColor(3), MultiTripPaletteColor(10));
    EXPECT_EQ(MultiTripPaletteColor(1) & 0xFF, 0xFF) << "red in the low byte";

    TripRows rows(1);
    for (int i = 1; i <= 12; ++i)
        rows.push_back(Row(100 + i, QStringLiteral("運転者%1").arg(i)));
    // Row 3 is marked last but must come out second: the record is filled in row order, not in the
    // order of marking. Rows 1 and 4 stay unmarked, so row 5 goes to slot 3 and row 12 to slot 10.
    for (int i : {2, 5, 6, 7, 8, 9, 10, 11, 12, 3})
        rows[size_t(i)].Selected = true;
    MultiTripSelection s;
    FillMultiTripSelection(rows, s);
    EXPECT_EQ(s.Count, 10);
    EXPECT_EQ(s.CountCopy, 10);
    EXPECT_EQ(s.IDs[1], 102);
    EXPECT_EQ(s.IDs[2], 103);
    EXPECT_EQ(s.IDs[10], 112);
    EXPECT_EQ(s.IdTexts[2], QStringLiteral("103"));
    EXPECT_EQ(s.Colors[3], s.Colors[10]);
    // Row 2 has ID 102, and 102 hours after 1 May is 06:00 on 5 May. The trip ends an hour later,
    // so both dates in the label are the same.
    EXPECT_EQ(s.Labels[1], QStringLiteral("2024/05/05～2024/05/05／運転者2"));
}

// Far past what 16-bit counters hold (32,790 rows listed, 32,767 exported): every row is
// listed, paged, sorted, selected and exported.
TEST(TripListLarge, HundredThousandRowsPageSortSelectAndExport)
{
    const int n = 100000;
    TripRows rows(1);
    // One element more than the row count, for the filler at index 0.
    rows.reserve(n + 1);
    for (int i = 1; i <= n; ++i)
        rows.push_back(Row(i, QStringLiteral("n%1").arg(i % 97)));
    const TripScrollSetup s = ScrollSetupFor(n);
    EXPECT_EQ(PageAt(s.Maximum, n).First, n - 22);
    EXPECT_EQ(PageAt(s.Maximum, n).Last, n);
    TripListOptions o;
    // The rows were added in rising ID order, so this sort reverses the whole list.
    SortTripRows(rows, o, 4, 1, n, false);
    EXPECT_EQ(rows[1].ID, n);
    EXPECT_EQ(rows[size_t(n)].ID, 1);
    int anchor = 0;
    SelectOnly(rows, 40000, anchor);
    // Both ends count: 99999 - 40000 + 1 = 60000.
    SelectRange(rows, anchor, 99999);
    EXPECT_EQ(CountSelectedRows(rows).Selected, 60000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("all.csv"));
    ASSERT_TRUE(WriteTripListCsv(path, TripListCsvLines(rows, o)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line break for the header and one for each row. The 60,000 marked rows do not narrow the
    // export, which writes the whole list.
    EXPECT_EQ(f.readAll().count("\r\n"), n + 1);
}

// ---- Export -----------------------------------------------------------------------------------

TripListRow CsvRow(qint32 id, const QString& name, float wave)
{
    // The fractions are chosen so that the number of decimals shows in the output: 312.04 becomes
    // 312.0, 5.1576 becomes 5.158 and 12.345 becomes 12.35.
    TripListRow r;
    r.ID = id;
    r.RegNumber = QStringLiteral("品川100あ1");
    r.Name = name;
    r.StartTime = At(2024, 5, 6, 22, 5, 9);
    r.EndTime = At(2024, 5, 8, 6, 0, 30);
    r.InputDate = At(2024, 5, 8, 7);
    r.Distance = 312.04f;
    r.AccFlow = 60.5f;
    r.Mileage = 5.1576f;
    r.Idling = 12.345f;
    r.WaveIndex = wave;
    r.Acceleration = 3;
    r.Deceleration = 1;
    r.DeliveryInstNo = QStringLiteral("D-1");
    r.DistHigh = QStringLiteral("80.04");
    // 18061 seconds, written as 05:01:01.
    r.DrvTime = 5 * 3600 + 61;
    r.BelongName = QStringLiteral("東京");
    // Hours run on past a day, giving 100:00:00.
    r.DriveTime = 100 * 3600;
    r.Waiting = 59;
    // A negative time is written as 00:00:00.
    r.IdlingTime = -5;
    r.SupplyFuel = QStringLiteral("40");
    return r;
}

TEST(TripListCsv, LayoutsByteForByte)
{
    TripRows rows(1);
    // The comma and the quotes force the name into quotes, with each inner quote doubled, as name1
    // below spells out.
    rows.push_back(CsvRow(1234, QStringLiteral("山田, \"太郎\""), 0.12345f));
    rows.push_back(CsvRow(7, QStringLiteral("鈴木～"), -1));
    TripListOptions delivery, highway, supply, m0, m1, times;
    delivery.HasDeliveryResults = true;
    delivery.DriversTimeColumns = true;   // the rows' layout decides the header too
    highway.HasHighwayDistance = true;
    supply.HasSupplyFuel = true;
    supply.SystemModel = 1;
    m1.SystemModel = 1;
    // In the on-screen list BBMode 2 adds " (BB)" to the number of a row with IsBB set; the
    // expected lines of this layout have the plain number.
    m1.BBMode = 2;
    rows[1].IsBB = true;   // never written with the list's mark
    times.DriversTimeColumns = true;
    // The period column takes only the dates of start and end; the times appear separately, in the
    // drivers' times layout.
    const QString p = QStringLiteral("2024/05/06～2024/05/08");
    const QString name1 = QStringLiteral("\"山田, \"\"太郎\"\"\"");
    // The blanks around each ID and before the highway header's ID belong to the expected bytes.
    const struct {
        const char* label;
        TripListOptions o;
        QStringList lines;
    } cases[] = {
        {"delivery", delivery,
         {QStringLiteral("運行期間,車両番号,乗務員,ID,波状指数,走行距離(km),消費燃料(L),燃費(km/L),ｱｲﾄﾞﾘﾝｸﾞ率(%),配送指示番号,取込み日"),
          p + QStringLiteral(",品川100あ1,") + name1 + QStringLiteral(", 1234 ,0.123,312.0,60.5,5.158,12.35,D-1,2024/05/08"),
          p + QStringLiteral(",品川100あ1,鈴木～, 7 ,---,312.0,60.5,5.158,12.35,D-1,2024/05/08")}},
        {"highway", highway,
         {QStringLiteral(" ID,運行期間,部署,乗務員,車両番号,波状指数,走行時間,走行距離(km),高速道路距離,取込み日"),
          QStringLiteral(" 1234 ,") + p + QStringLiteral(",東京,") + name1
              + QStringLiteral(",品川100あ1,0.123,05:01:01,312.0,80.0,2024/05/08"),
          QStringLiteral(" 7 ,") + p + QStringLiteral(",東京,鈴木～,品川100あ1,---,05:01:01,312.0,80.0,2024/05/08")}},
        {"supply", supply,
         {QStringLiteral("運行期間,車両番号,乗務員,ID,波状指数,走行距離(km),補給燃料(L),ｱｲﾄﾞﾘﾝｸﾞ率(%),取込み日"),
          p + QStringLiteral(",品川100あ1,") + name1 + QStringLiteral(", 1234 ,0.123,312.0,40.0,12.35,2024/05/08"),
          p + QStringLiteral(",品川100あ1,鈴木～, 7 ,---,312.0,40.0,12.35,2024/05/08")}},
        {"model 0", m0,
         {QStringLiteral("運行期間,車両番号,乗務員,ID,波状指数,走行距離(km),消費燃料(L),燃費(km/L),ｱｲﾄﾞﾘﾝｸﾞ率(%),取込み日"),
          p + QStringLiteral(",品川100あ1,") + name1 + QStringLiteral(", 1234 ,0.123,312.0,60.5,5.158,12.35,2024/05/08"),
          p + QStringLiteral(",品川100あ1,鈴木～, 7 ,---,312.0,60.5,5.158,12.35,2024/05/08")}},
        {"model 1", m1,
         {QStringLiteral("運行期間,車両番号,乗務員,ID,波状指数,走行距離(km),急加速回数,急減速回数,ｱｲﾄﾞﾘﾝｸﾞ率(%),取込み日"),
          p + QStringLiteral(",品川100あ1,") + name1 + QStringLiteral(", 1234 ,0.123,312.0,3,1,12.35,2024/05/08"),
          p + QStringLiteral(",品川100あ1,鈴木～, 7 ,---,312.0,3,1,12.35,2024/05/08")}},
        {"drivers' times", times,
         {QStringLiteral("運行期間,車両番号,乗務員,ID,波状指数,走行距離(km),出庫,帰庫,運転時間,停止時間,IDL時間"),
          p + QStringLiteral(",品川100あ1,") + name1
              + QStringLiteral(", 1234 ,0.123,312.0,22:05:09,06:00:30,100:00:00,00:00:59,00:00:00"),
          p + QStringLiteral(",品川100あ1,鈴木～, 7 ,---,312.0,22:05:09,06:00:30,100:00:00,00:00:59,00:00:00")}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // Each layout writes to the same path, so a write must replace the former content
        // completely; a remainder of a longer file would break the comparison.
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        ASSERT_TRUE(WriteTripListCsv(path, TripListCsvLines(rows, c.o))) << c.label;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The join puts a line break between lines and the added one ends the last, so each line
        // is terminated. ToCp932 supplies the expected encoding.
        EXPECT_EQ(f.readAll(), ToCp932(c.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) << c.label;
    }
    // A file that cannot be written is reported; no stray file is left beside it.
    EXPECT_FALSE(WriteTripListCsv(dir.filePath(QStringLiteral("missing/list.csv")), {QStringLiteral("x")}));
    // The listing covers the whole folder, so a leftover from one of the earlier successful writes
    // would fail here as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.csv")});
}

} // namespace
