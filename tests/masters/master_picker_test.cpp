// The master picker: its statements, the period of the vehicle list, and the window on a real
// database (names, codes, colours, preselection, choosing and cancelling).
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "fixtures/StoredTrip.h"
#include "masters/FrmSelectMaster.h"
#include "masters/MasterPickerQuery.h"
#include "support/TestDb.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The time parts default to zero, so At(2024, 2, 1) is midnight, the first second of that month's
// period.
QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// Statement and period building need no connection, so this test uses no fixture and runs without
// a database.
TEST(MasterPickerSql, StatementsAndPeriods)
{
    // The statements are compared character by character. The driver list alone carries ID>0,
    // which keeps the schema's row with ID -1 out of it. Kind 3 has no list and must give an empty
    // statement.
    const struct {
        int kind;
        const char* sql;
    } plain[] = {
        {4, "SELECT ID,Name FROM Class WHERE REC_DelFlag=0 ORDER BY ID"},
        {5, "SELECT ID,Name FROM Belongs WHERE REC_DelFlag=0 ORDER BY ID"},
        {7, "SELECT ID,Name FROM Drivers WHERE REC_DelFlag=0 AND ID>0 ORDER BY ID"},
        {8, "SELECT ID,Name FROM Places WHERE REC_DelFlag=0 ORDER BY ID"},
        {3, ""},
    };
    for (const auto& c : plain) {
        MasterPickerOptions o;
        o.MasterType = c.kind;
        EXPECT_EQ(BuildMasterSql(o).Sql, QString::fromUtf8(c.sql)) << c.kind;
    }
    MasterPickerOptions v;
    v.MasterType = 6;
    // Type 2 widens the date to its whole calendar month: 2024/02/10 becomes 1 to 29 February,
    // 2024 being a leap year.
    v.MasterSelectType = 2;
    v.SelectDate = QDate(2024, 2, 10);
    v.BBMode = 0;
    const MasterStatement s = BuildMasterSql(v);
    // Spacing and letter case count here, including the two blanks before ON. Mode 0 takes
    // vehicles whose Type is NULL or 0. The period appears as two placeholders, and its values
    // travel in Params.
    EXPECT_EQ(s.Sql, QStringLiteral("SELECT DISTINCT T.TruckNo AS ID,T.RegNumber AS Name,T.Type FROM General AS G "
                                    "WITH (READPAST) INNER JOIN Trucks AS T  ON T.ID=G.TruckID WHERE G.ID>0 AND "
                                    "G.Distance>0 AND G.ManualFlag=0 AND G.Rec_DelFlag=0 AND (Type IS NULL OR TYPE = 0) "
                                    "AND G.StartTime BETWEEN ? AND ? ORDER BY T.TruckNo"));
    // An ASSERT, because the next two checks index Params and must not run on a shorter list.
    ASSERT_EQ(s.Params.size(), 2);
    EXPECT_EQ(FormatDateTimeText(s.Params[0].toDateTime()), QStringLiteral("2024/02/01 00:00:00"));
    EXPECT_EQ(FormatDateTimeText(s.Params[1].toDateTime()), QStringLiteral("2024/02/29 23:59:59"));
    // Type 1 ends on the given day and starts seven days earlier: 3 March 2026 minus 7 is 24
    // February. With both ends included that covers eight calendar days.
    const MasterPeriod week = MasterPickerPeriod(1, QDate(2026, 3, 3));
    EXPECT_EQ(FormatDateTimeText(week.Start), QStringLiteral("2026/02/24 00:00:00"));
    EXPECT_EQ(FormatDateTimeText(week.End), QStringLiteral("2026/03/03 23:59:59"));
    // Mode 1 narrows the list to Type 1, and the condition must stand directly before the period.
    // Mode 2 drops it, so both sorts of vehicle come in one list.
    v.BBMode = 1;
    EXPECT_TRUE(BuildMasterSql(v).Sql.contains(QLatin1String(" AND Type = 1 AND G.StartTime")));
    v.BBMode = 2;
    EXPECT_FALSE(BuildMasterSql(v).Sql.contains(QLatin1String("Type =")));
    // The same word begins the window title and the prompt that the vehicle test below expects.
    EXPECT_EQ(MasterKindWord(6), QStringLiteral("車両"));
}

// GoogleTest builds a new fixture object for each test. Members are destroyed in reverse order, so
// the connection goes before the test database it was opened on; keep tdb declared above db.
class MasterPickerTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;
    ScopedDialogService dialogs;

    // The macro comes first because the next line already needs the database's connection string.
    // If the ASSERT fails here, GoogleTest skips the test body.
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    }
    // A failing ASSERT leaves only this helper: the test is marked as failed but carries on with
    // its next line.
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }
    // Stores a one-hour trip for a vehicle written beforehand, hence WriteTruck is off. The
    // picker's period looks at the start alone, so a trip starting at 23:59:59 on the last day
    // counts although it ends in the next month. The map sets further General columns such as
    // ManualFlag.
    void Trip(qint32 truckId, const QDateTime& start, float distance, QVariantMap general = {})
    {
        StoredTrip t;
        t.TruckID = truckId;
        t.WriteTruck = false;
        t.StartTime = start;
        t.EndTime = start.addSecs(3600);
        t.Distance = distance;
        t.General = general;
        QString e;
        ASSERT_GT(WriteStoredTrip(db, t, &e), 0) << e.toStdString();
    }
    // The lookup goes by object name, so renaming the grid in the form breaks every test that uses
    // it.
    static QTableWidget* Grid(FrmSelectMaster& f) { return f.findChild<QTableWidget*>(QStringLiteral("flxMaster")); }
    // Gives each row as "code|name" in display order, so one comparison covers content, sorting
    // and row count. Both cells of a row must hold an item.
    static QStringList Rows(FrmSelectMaster& f)
    {
        QStringList out;
        QTableWidget* g = Grid(f);
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->item(r, 0)->text() + QLatin1Char('|') + g->item(r, 1)->text();
        return out;
    }
};

TEST_F(MasterPickerTest, VehiclesWithTripsInThePeriod)
{
    QString e;
    // Row IDs (1 to 5) and vehicle numbers (101 to 105) differ on purpose: trips refer to the ID
    // while the list shows the number, so mixing them up makes the test fail.
    ASSERT_TRUE(WriteStoredTruck(db, 1, 101, QStringLiteral("品川あ1"), 0, &e));
    // A vehicle without a registration number is still listed, with "102:未登録" in place of the
    // name.
    ASSERT_TRUE(WriteStoredTruck(db, 2, 102, QString(), 0, &e));
    ASSERT_TRUE(WriteStoredTruck(db, 3, 103, QStringLiteral("練馬あ3"), 1, &e));
    ASSERT_TRUE(WriteStoredTruck(db, 4, 104, QStringLiteral("足立あ4"), 0, &e));
    ASSERT_TRUE(WriteStoredTruck(db, 5, 105, QStringLiteral("杉並あ5"), 0, &e));
    // Vehicle 1 has trips at the first and the last second of February. The join yields two rows
    // for it, which DISTINCT must fold into one.
    Trip(1, At(2024, 2, 1), 10);
    Trip(1, At(2024, 2, 29, 23, 59, 59), 10);   // listed once
    Trip(2, At(2024, 2, 15), 10);
    Trip(3, At(2024, 2, 15), 10);
    Trip(4, At(2024, 3, 1), 10);                // after the month
    Trip(4, At(2024, 2, 10), 0);                // no distance
    // Both trips lie inside the month and have a distance, so only their flags keep vehicle 105
    // out of every list.
    Trip(5, At(2024, 2, 10), 5, {{QStringLiteral("ManualFlag"), 1}});
    Trip(5, At(2024, 2, 11), 5, {{QStringLiteral("REC_DelFlag"), 1}});

    const struct {
        int bb;
        QStringList rows;
    } cases[] = {
        {0, {QStringLiteral("101|品川あ1"), QStringLiteral("102|102:未登録")}},
        {1, {QStringLiteral("103|練馬あ3")}},
        {2, {QStringLiteral("101|品川あ1"), QStringLiteral("102|102:未登録"), QStringLiteral("103|練馬あ3 (BB)")}},
    };
    for (const auto& c : cases) {
        // The options must be set before LoadForm, which builds the list from them.
        FrmSelectMaster f(nullptr, &db);
        f.MasterType = 6;
        f.MasterSelectType = 2;
        f.SelectDate = QDate(2024, 2, 10);
        f.BBMode = c.bb;
        f.LoadForm();
        EXPECT_EQ(Rows(f), c.rows) << c.bb;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("車両選択"));
        EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("lblInfo"))->text(), QStringLiteral("車両を選択してください。"));
        EXPECT_EQ(Grid(f)->horizontalHeaderItem(0)->text(), QStringLiteral("車両No"));
        // Row 2 is vehicle 103. Value gives its number, not the row ID 3, and StrValue joins the
        // code and the name as shown, including the " (BB)" that mode 1 leaves off.
        if (c.bb == 2) {
            Grid(f)->setCurrentCell(2, 0);
            f.ChooseCurrentRow();
            EXPECT_EQ(f.Value(), 103);
            EXPECT_EQ(f.StrValue(), QStringLiteral("103:練馬あ3 (BB)"));
        }
    }
    // The week up to 2024/03/03 reaches back to 2024/02/24: vehicle 101 (29 Feb) and 104 (1 Mar).
    FrmSelectMaster week(nullptr, &db);
    week.MasterType = 6;
    week.MasterSelectType = 1;
    week.SelectDate = QDate(2024, 3, 3);
    // Mode 2 filters no type, yet 103 is missing: its only trip, on 15 February, lies before this
    // week.
    week.BBMode = 2;
    week.LoadForm();
    EXPECT_EQ(Rows(week), (QStringList{QStringLiteral("101|品川あ1"), QStringLiteral("104|足立あ4")}));
}

TEST_F(MasterPickerTest, DriversPreselectionColoursAndChoosing)
{
    // The administrator row (ID -1) comes with the schema and is never listed.
    for (int id : {3, 5, 8, 9})
        Exec(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (?, ?)"), {id, id == 5 ? QString() : QStringLiteral("乗務員%1").arg(id)});
    // A logically deleted driver keeps its row but must not be listed.
    Exec(QStringLiteral("UPDATE Drivers SET REC_DelFlag=1 WHERE ID=9"));
    FrmSelectMaster f(nullptr, &db);
    f.MasterType = 7;
    f.ID = 8;
    f.LoadForm();
    EXPECT_EQ(Rows(f), (QStringList{QStringLiteral("3|乗務員3"), QStringLiteral("5|5:未登録"), QStringLiteral("8|乗務員8")}));
    EXPECT_EQ(Grid(f)->currentRow(), 2);
    // Row colours alternate, white for even indexes and light yellow for odd ones. The middle
    // check reads column 1, so the name cell is coloured too.
    EXPECT_EQ(Grid(f)->item(0, 0)->background().color(), QColor(255, 255, 255));
    EXPECT_EQ(Grid(f)->item(1, 1)->background().color(), QColor(255, 255, 128));
    EXPECT_EQ(Grid(f)->item(2, 0)->background().color(), QColor(255, 255, 255));
    // The mask strips the vertical alignment flags, which would otherwise spoil the comparison.
    EXPECT_EQ(Grid(f)->item(0, 0)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // Esc leaves it open; Enter in the grid chooses the current row.
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    // The current cell is in the name column, yet the choice must still return the row's code.
    Grid(f)->setCurrentCell(1, 1);
    QTest::keyClick(Grid(f), Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Value(), 5);
    // StrValue is code, colon, shown name. The shown name of driver 5 is already "5:未登録", so the 5
    // appears twice.
    EXPECT_EQ(f.StrValue(), QStringLiteral("5:5:未登録"));

    // An unknown ID preselects row 1; cancel gives nothing.
    FrmSelectMaster g(nullptr, &db);
    g.MasterType = 7;
    g.ID = 77;
    g.LoadForm();
    EXPECT_EQ(Grid(g)->currentRow(), 0);
    g.show();
    // cmdExec_0 cancels and cmdExec_1 is OK. Row 0 is current at this moment, but cancelling must
    // still leave Value at 0 and StrValue empty.
    QTest::mouseClick(g.findChild<QPushButton*>(QStringLiteral("cmdExec_0")), Qt::LeftButton);
    EXPECT_FALSE(g.isVisible());
    EXPECT_EQ(g.Value(), 0);
    EXPECT_EQ(g.StrValue(), QString());
}

TEST_F(MasterPickerTest, OfficesAsSixDigitCodesAndEmptyLists)
{
    Exec(QStringLiteral("INSERT INTO Belongs (ID, Name) VALUES (12345, ?), (654321, ?)"),
         {QStringLiteral("本社"), QStringLiteral("支店")});
    FrmSelectMaster plain(nullptr, &db);
    plain.MasterType = 5;
    plain.HighwayDistanceMode = false;
    plain.LoadForm();
    // value(0) yields an empty string when the list is empty, so the check fails cleanly where an
    // index would go out of range.
    EXPECT_EQ(Rows(plain).value(0), QStringLiteral("12345|本社"));

    FrmSelectMaster f(nullptr, &db);
    f.MasterType = 5;
    f.HighwayDistanceMode = true;
    f.LoadForm();
    EXPECT_EQ(Rows(f), (QStringList{QStringLiteral("012345|本社"), QStringLiteral("654321|支店")}));
    // The width is 380 (5700 / 15) in highway mode, where 12345 is also padded to "012345".
    EXPECT_EQ(f.width(), 5700 / 15);
    EXPECT_GT(f.width(), plain.width());
    f.show();
    // No ID was set, so OK takes the first row. Value is the plain number, while StrValue keeps
    // the padded code.
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("cmdExec_1")), Qt::LeftButton);
    EXPECT_EQ(f.Value(), 12345);
    EXPECT_EQ(f.StrValue(), QStringLiteral("012345:本社"));

    // An empty list (no classes) and an unknown kind: OK does nothing, only cancel closes.
    for (int kind : {4, 42}) {
        FrmSelectMaster e(nullptr, &db);
        e.MasterType = kind;
        e.LoadForm();
        EXPECT_EQ(Grid(e)->rowCount(), 0);
        e.show();
        QTest::mouseClick(e.findChild<QPushButton*>(QStringLiteral("cmdExec_1")), Qt::LeftButton);
        EXPECT_TRUE(e.isVisible()) << kind;
        EXPECT_EQ(e.Value(), 0);
        // A kind without a word of its own leaves the bare title "選択".
        if (kind == 42) {
            EXPECT_EQ(e.windowTitle(), QStringLiteral("選択"));
        }
        e.close();
        EXPECT_FALSE(e.isVisible());
        EXPECT_EQ(e.StrValue(), QString());
    }
}

} // namespace
