// The trip check-lists against a real database: which trips the list takes (data kind, hand
// entry, distance, deletion, period ends, office and driver, vehicle type), one row per driver,
// newest first; and the two windows offscreen: ticks kept in the rows through scrolling and
// repainting, the selected trip kept when the list is read again, the row count, "ＡＬＬ" and
// "クリア", the nothing-ticked messages, the deviation boxes, a reopened window as it was left, and
// status-bar panels shown only while they have something to say.
#include "batch/CheckList.h"
#include "batch/FrmRptRealAndIdealSpeed.h"
#include "batch/FrmSupportBatch.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks which trips the check-lists take from the database and how their two windows behave
// around that list. Some tests call LoadTripRows directly with a TripQueryInput and compare the
// rows; the others drive the windows offscreen through their buttons, pickers and model. Each test
// stores its own trips through the fixture, which supplies offices, drivers and trucks. The
// windows take today from a fixed date, so periods and future-day checks give the same result on
// any day. Dialogs go to a recording service, where the tests compare their texts.
const QDate kToday(2024, 6, 15);

// The texts carry no time zone, so they are read as local time.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

class CheckListTest : public ::testing::Test {
protected:
    // The settings variable has to be set before InitSettingsLocation and the database opened
    // before the inserts. Driver 2 alone belongs to office 20, and truck 3 has no type, which
    // later tests rely on.
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        qputenv("ZZ_SETTINGS_DIR", settingsDir_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        BatchDialogFrame::SetTodayFunction([] { return kToday; });
        // Only the vehicle mode is remembered here, and TearDown puts it back.
        bbModeBefore_ = TheConfig().BBMode;
        exec("INSERT INTO Belongs (ID, Name) VALUES (10, '東'), (20, '')");
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (1, '一郎', 10), (2, '二郎', 20), (3, '三郎', 10)");
        exec("INSERT INTO Trucks (ID, TruckNo, RegNumber, Type) VALUES (1, 1, '品川100あ1', 0), (2, 2, '品川200い2', 1),"
             " (3, 3, '品川300う3', NULL)");
    }
    void TearDown() override
    {
        TheConfig().BBMode = bbModeBefore_;
        BatchDialogFrame::SetTodayFunction(nullptr);
        // The variable must go before InitSettingsLocation is called again, or the settings would
        // still point to the temporary folder that is about to be deleted.
        qunsetenv("ZZ_SETTINGS_DIR");
        InitSettingsLocation();
        TheDb().close();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(TheDb().execute(sql, params)) << TheDb().lastError().toStdString() << "\n" << sql.toStdString();
    }
    // The defaults describe a trip the list takes, so a test names only what differs. The fields
    // are filled by position, so moving one changes the meaning of the calls in month.
    struct Trip {
        qint32 id;
        const char* start;
        QList<qint32> drivers;
        qint32 truck = 1;
        qint32 kind = 100;
        qint32 manual = 0;
        double distance = 12.5;
        qint32 deleted = 0;
    };
    void trip(const Trip& t)
    {
        const QDateTime start = At(t.start);
        // The end lies 26 hours after the start, so a trip always reaches into the next day. Trip
        // 102 starts on 10 May at 08:00 and ends on 11 May at 10:00, which lets the period text
        // show two dates.
        exec("INSERT INTO General (ID, TruckID, StartTime, EndTime, flgOrvane, ManualFlag, Distance, REC_DelFlag)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {t.id, t.truck, start, start.addSecs(3600 * 26), t.kind, t.manual, t.distance, t.deleted});
        for (qint32 d : t.drivers)
            exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {t.id, d});
    }
    // May 2024: what the list takes, and one of each kind it leaves out.
    void month()
    {
        // Trips 101 and 103 sit on the first and last second of May. Trips 109 and 110 lie one
        // second outside at either end, so a bound that is off by one second changes the result.
        trip({101, "2024-05-01T00:00:00", {1}});
        trip({102, "2024-05-10T08:00:00", {1, 2}});          // two drivers: two rows
        trip({103, "2024-05-31T23:59:59", {3}, 2});          // a business motorcycle, last second
        trip({104, "2024-05-12T08:00:00", {2}, 3});          // a vehicle without a type
        trip({105, "2024-05-12T09:00:00", {1}, 1, 99});      // card data
        trip({106, "2024-05-12T10:00:00", {1}, 1, 100, 1});  // entered by hand
        trip({107, "2024-05-12T11:00:00", {1}, 1, 100, 0, 0});      // not driven
        trip({108, "2024-05-12T12:00:00", {1}, 1, 100, 0, 5, 1});   // deleted
        trip({109, "2024-04-30T23:59:59", {1}});             // before the month
        trip({110, "2024-06-01T00:00:00", {1}});             // after it
        // This trip would be taken but for its drivers: its single link is marked deleted, so it
        // must give no row at all.
        trip({111, "2024-05-13T08:00:00", {}});
        exec("INSERT INTO DriversOfOp (GeneralID, DriverID, REC_DelFlag) VALUES (111, 1, 1)");   // deleted link
    }
    // Turns each row into one line of ID, driver, office and plate, so a failed comparison prints
    // readable text. The three names are filled in by one arg call, which keeps a percent sign
    // inside a name from being taken as a placeholder.
    static QStringList Rows(const std::vector<BatchTripRow>& rows)
    {
        QStringList out;
        for (const BatchTripRow& r : rows)
            out << QStringLiteral("%1 %2 %3 %4").arg(r.ID).arg(r.DriverName, r.BelongName, r.RegNumber);
        return out;
    }
    // Any day can stand for its month: the 20th is given here, yet trips from the 1st and the 31st
    // are expected.
    TripQueryInput May() const
    {
        TripQueryInput in;
        in.Month = QDate(2024, 5, 20);
        return in;
    }

    TestDb testDb_;
    QTemporaryDir settingsDir_;
    ScopedDialogService dialogs_;
    qint16 bbModeBefore_ = 0;
};

}   // namespace

TEST_F(CheckListTest, ListsDrivenLoggerTripsOfThePeriodNewestFirstOneRowPerDriver)
{
    month();
    std::vector<BatchTripRow> rows;
    ASSERT_TRUE(LoadTripRows(TheDb(), May(), rows));
    // The expected order runs down the trip IDs, not the start times: 104 starts on 12 May but
    // stands before 103 of 31 May. Within trip 102, driver 1 comes before driver 2.
    EXPECT_EQ(Rows(rows), (QStringList{"104 二郎 (所属登録なし) 品川300う3", "103 三郎 東 品川200い2",
                                       "102 一郎 東 品川100あ1", "102 二郎 (所属登録なし) 品川100あ1",
                                       "101 一郎 東 品川100あ1"}));
    // Rows come ticked from a fresh read, so an operator unticks what is not wanted.
    for (const BatchTripRow& r : rows)
        EXPECT_TRUE(r.IsChecked);
    EXPECT_EQ(TripRowPeriodText(rows[2]), QStringLiteral("2024/05/10～2024/05/11"));
    // The list holds one ID for each ticked row, so trip 102 appears twice and duplicates are not
    // merged.
    EXPECT_EQ(CheckedTripIdList(rows), QStringLiteral("104,103,102,102,101"));

    // A day range ends at its last second; office and driver narrow the list.
    struct Case {
        QDate from, to;
        qint32 belong, driver;
        QList<qint32> ids;
    };
    // The first two ranges meet between 10 and 11 May: trip 102, at 08:00 on the 10th, belongs to
    // the first, and 103, in the last second of the 31st, to the second. Office 20 keeps only
    // driver 2, so trip 102 shrinks to one row. Office and driver apply together, so office 20
    // with driver 1 finds nothing.
    const QList<Case> cases{
        {{2024, 5, 1}, {2024, 5, 10}, 0, 0, {102, 102, 101}},
        {{2024, 5, 11}, {2024, 5, 31}, 0, 0, {104, 103}},
        {{2024, 5, 1}, {2024, 5, 31}, 20, 0, {104, 102}},
        {{2024, 5, 1}, {2024, 5, 31}, 0, 1, {102, 101}},
        {{2024, 5, 1}, {2024, 5, 31}, 20, 1, {}},
    };
    for (const Case& c : cases) {
        TripQueryInput in;
        // Without this the month would be used and the two day fields would have no effect.
        in.MonthOption = false;
        in.DayFrom = c.from;
        in.DayTo = c.to;
        in.BelongID = c.belong;
        in.DriverID = c.driver;
        // The same vector is passed for each case, so a read has to replace the old rows; the last
        // case expects it to end up empty.
        ASSERT_TRUE(LoadTripRows(TheDb(), in, rows));
        QList<qint32> ids;
        for (const BatchTripRow& r : rows)
            ids << r.ID;
        EXPECT_EQ(ids, c.ids) << c.from.toString().toStdString() << " " << c.belong << "/" << c.driver;
    }
}

TEST_F(CheckListTest, VehicleTypeFollowsTheInstallationAndTheChoice)
{
    month();
    struct Case {
        qint16 bbMode;
        bool standardOnly;
        QList<qint32> ids;
    };
    // In mode 0 and mode 1 the installation decides, even where standardOnly says otherwise. Only
    // in mode 2 does the choice count.
    const QList<Case> cases{
        {0, false, {104, 102, 102, 101}},   // standard vehicles: type 0 or none
        {1, true, {103}},                   // motorcycles only
        {2, true, {104, 102, 102, 101}},
        {2, false, {103}},
    };
    for (const Case& c : cases) {
        TripQueryInput in = May();
        // The type is compared only with this switch on; the May test above leaves it alone and
        // gets vehicles of both kinds.
        in.VehicleTypeFilter = true;
        in.BBMode = c.bbMode;
        in.StandardOnly = c.standardOnly;
        std::vector<BatchTripRow> rows;
        ASSERT_TRUE(LoadTripRows(TheDb(), in, rows));
        QList<qint32> ids;
        for (const BatchTripRow& r : rows)
            ids << r.ID;
        EXPECT_EQ(ids, c.ids) << c.bbMode << " " << c.standardOnly;
    }
}

TEST_F(CheckListTest, TicksStayInTheRowsThroughScrollingAndRepaintsAndTheSelectedTripStays)
{
    // Sixty trips with one driver and one with two make 62 rows, more than the list shows at once,
    // so scrolling really moves rows out of view.
    for (int i = 1; i <= 60; ++i)
        trip({i, "2024-06-01T08:00:00", {1}});
    trip({61, "2024-06-02T08:00:00", {1, 2}});
    FrmSupportBatch w;
    w.SetMode(1);
    w.show();
    QTest::mouseClick(w.findChild<QPushButton*>("cmdReadData"), Qt::LeftButton);
    ASSERT_EQ(w.TripRows().size(), 62u);
    EXPECT_EQ(w.findChild<QLabel*>("stBar_1")->text(), QStringLiteral("[件数:62件]"));

    TripRowsModel* model = w.Model();
    // Unticking through the model (as the check box does) lands in the rows.
    ASSERT_TRUE(model->setData(model->index(5, 0), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(model->setData(model->index(50, 0), Qt::Unchecked, Qt::CheckStateRole));
    // Scrolling to the end and back and then refreshing makes the view draw rows anew. A tick kept
    // only in the drawn cell would be lost here.
    w.List()->verticalScrollBar()->setValue(w.List()->verticalScrollBar()->maximum());
    w.List()->verticalScrollBar()->setValue(0);
    model->Refresh();
    for (int row : {5, 50}) {
        EXPECT_FALSE(w.TripRows()[size_t(row)].IsChecked) << row;
        EXPECT_EQ(model->data(model->index(row, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked) << row;
    }
    EXPECT_EQ(model->data(model->index(6, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    // 62 rows less the two unticked leave 60 IDs, which are joined by 59 commas. With all rows
    // ticked again, the count further down is 61.
    EXPECT_EQ(CheckedTripIdList(w.TripRows()).count(u','), 59);

    QTest::mouseClick(w.findChild<QPushButton*>("cmdSelect_1"), Qt::LeftButton);
    EXPECT_FALSE(AnyRowChecked(w.TripRows()));
    QTest::mouseClick(w.findChild<QPushButton*>("cmdSelect_0"), Qt::LeftButton);
    EXPECT_EQ(CheckedTripIdList(w.TripRows()).count(u','), 61);

    // Reading again keeps the selected trip selected where it now stands.
    w.List()->selectRow(40);
    // The trip's ID is remembered instead of its row, because removing trips 59 and 60 can move
    // the selected trip to another row.
    const qint32 selected = w.SelectedTripID();
    exec("UPDATE General SET REC_DelFlag=1 WHERE ID IN (59, 60)");
    QTest::mouseClick(w.findChild<QPushButton*>("cmdReadData"), Qt::LeftButton);
    EXPECT_EQ(w.TripRows().size(), 60u);
    EXPECT_EQ(w.SelectedTripID(), selected);
    EXPECT_EQ(w.findChild<QLabel*>("stBar_1")->text(), QStringLiteral("[件数:60件]"));
}

TEST_F(CheckListTest, NothingTickedGivesEachWindowsMessage)
{
    // With Excel counted as available, the nothing-ticked message is the only one to expect from
    // either window.
    TheConfig().ExcelAvailable = true;
    trip({1, "2024-06-01T08:00:00", {1}});
    FrmSupportBatch support;
    support.SetMode(1);
    FrmRptRealAndIdealSpeed ideal;
    ideal.SetMode(1);
    struct Case {
        CheckListDialog* window;
        QString text;
    };
    for (const Case& c : {Case{&support, QStringLiteral("運転レポート出力対象データを選択してください。")},
                          Case{&ideal, QStringLiteral("帳票出力対象データを選択してください。")}}) {
        dialogs_->entries.clear();
        // HasCheckedRow shows the message itself when it finds no tick. It is called on an empty
        // list and again on a cleared one, which makes the two entries counted below.
        EXPECT_FALSE(c.window->HasCheckedRow());   // no rows at all
        c.window->cmdReadData_Click();
        EXPECT_TRUE(c.window->HasCheckedRow());
        c.window->cmdSelect_Click(1);
        EXPECT_FALSE(c.window->HasCheckedRow());
        ASSERT_EQ(dialogs_->entries.size(), 2);
        for (const auto& e : dialogs_->entries) {
            EXPECT_EQ(e.text, c.text);
            EXPECT_EQ(e.title, QStringLiteral("データ未選択"));
            EXPECT_EQ(e.icon, DialogIcon::Information);
        }
    }
}

TEST_F(CheckListTest, DeviationBoxesTakeOneTo180)
{
    FrmRptRealAndIdealSpeed w;
    w.SetMode(1);
    w.show();
    QLineEdit* box = w.txtEdit(0);
    struct Case {
        QString typed;
        bool accepted;
        QString message;
    };
    const QList<Case> cases{
        {"1", true, {}},
        {"180", true, {}},
        {"0", false, QStringLiteral("乖離幅は、1以上の数値を入力してください。")},
        {"", false, QStringLiteral("乖離幅は、1以上の数値を入力してください。")},
        {"181", false, QStringLiteral("乖離幅は、180以下の数値を入力してください。")},
    };
    for (const Case& c : cases) {
        // Each case starts from an accepted 7, because a refused entry is replaced by the last
        // accepted value: typing 181 gives the message and puts 7 back.
        box->setText(QStringLiteral("7"));
        ASSERT_TRUE(w.txtEdit_Validate(0));
        dialogs_->entries.clear();
        box->setText(c.typed);
        EXPECT_EQ(w.txtEdit_Validate(0), c.accepted) << c.typed.toStdString();
        EXPECT_EQ(box->text(), c.accepted ? c.typed : QStringLiteral("7")) << c.typed.toStdString();
        EXPECT_EQ(dialogs_->messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
    // Typing takes digits only, three at most.
    box->clear();
    box->setFocus();
    // The dot, the minus and the letter are dropped, which leaves 12345, and the limit of three
    // characters cuts that to 123.
    QTest::keyClicks(box, QStringLiteral("1.-a2345"));
    EXPECT_EQ(box->text(), QStringLiteral("123"));
}

TEST_F(CheckListTest, IdealWindowRefusesALongOrFutureDayRangeBeforeReading)
{
    // The only trip lies on 10 January, inside both accepted ranges, so one row shows that the
    // list was really read.
    trip({1, "2024-01-10T08:00:00", {1}});
    FrmRptRealAndIdealSpeed w;
    w.SetMode(1);
    w.findChild<QRadioButton*>("optDate_0")->setChecked(true);
    struct Case {
        QDate from, to;
        QString message;
        size_t rows;
    };
    // January from the 1st to the 31st is still within a month, while going on to 1 February is
    // too long. The June range is short enough but ends one day after the fixed today, so only the
    // future-day message can come.
    const QList<Case> cases{
        {{2024, 1, 1}, {2024, 1, 31}, {}, 1},
        {{2024, 1, 31}, {2024, 1, 1}, {}, 1},   // swapped first
        {{2024, 1, 1}, {2024, 2, 1}, QStringLiteral("日付範囲は、1ヶ月以内で指定してください。"), 0},
        {{2024, 6, 1}, {2024, 6, 16}, QStringLiteral("未来日は指定できません。"), 0},
    };
    for (const Case& c : cases) {
        dialogs_->entries.clear();
        w.cmdSelect_Click(1);
        w.dtDate(0)->setDate(c.from);
        w.dtDate(1)->setDate(c.to);
        w.cmdReadData_Click();
        EXPECT_EQ(dialogs_->messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // The pickers must end up in order in each case, including the one whose dates were
        // entered the wrong way round.
        EXPECT_LE(w.dtDate(0)->date(), w.dtDate(1)->date());
        // A refused range stops before reading, so the row count is compared only for the accepted
        // ones.
        if (c.message.isEmpty()) {
            EXPECT_EQ(w.TripRows().size(), c.rows);
        }
    }
}

TEST_F(CheckListTest, ReopeningShowsTheListAsItWasLeft)
{
    trip({1, "2024-06-01T08:00:00", {1}});
    trip({2, "2024-06-02T08:00:00", {2}});
    FrmSupportBatch w;
    w.SetMode(1);
    w.show();
    w.findChild<QComboBox*>("cmbBelong")->setCurrentIndex(0);
    w.cmdReadData_Click();
    ASSERT_EQ(w.TripRows().size(), 2u);
    w.Model()->setData(w.Model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    // Without a run going on, Cancel only hides the window; the object and its rows live on for
    // the next opening.
    QTest::mouseClick(w.findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());

    // The next opening loads nothing again: the rows, the tick and the period stay.
    exec("DELETE FROM General");
    w.findChild<QRadioButton*>("optDate_0")->setChecked(true);
    // The period is switched to the day range while the window is hidden. A second SetMode must
    // not set it back to the month, which is the choice at the first opening.
    w.SetMode(1);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("運転レポート一括出力"));
    ASSERT_EQ(w.TripRows().size(), 2u);
    EXPECT_FALSE(w.TripRows()[0].IsChecked);
    EXPECT_TRUE(w.TripRows()[1].IsChecked);
    EXPECT_TRUE(w.findChild<QRadioButton*>("optDate_0")->isChecked());
    EXPECT_EQ(w.findChild<QLabel*>("stBar_1")->text(), QStringLiteral("[件数:2件]"));
}

TEST_F(CheckListTest, StatusPanelsShowOnlyWithText)
{
    trip({1, "2024-06-01T08:00:00", {1}});
    FrmSupportBatch support;
    support.SetMode(1);
    FrmRptRealAndIdealSpeed ideal;
    ideal.SetMode(1);
    // The casts give both windows a common type, which the braced list needs.
    for (CheckListDialog* w : {static_cast<CheckListDialog*>(&support), static_cast<CheckListDialog*>(&ideal)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        auto* count = w->findChild<QLabel*>("stBar_1");
        auto* progress = w->findChild<QLabel*>("stBar_2");
        auto* bar = w->findChild<QWidget*>("stBar");
        // True when a panel is on screen without text. A hidden panel passes even if empty, and
        // hiding the whole bar hides both panels with it.
        const auto shownEmpty = [&] {
            return (count->isVisible() && count->text().isEmpty()) || (progress->isVisible() && progress->text().isEmpty());
        };
        EXPECT_FALSE(shownEmpty());

        QTest::mouseClick(w->findChild<QPushButton*>("cmdReadData"), Qt::LeftButton);
        EXPECT_TRUE(count->isVisible());
        EXPECT_EQ(count->text(), QStringLiteral("[件数:1件]"));
        EXPECT_FALSE(progress->isVisible());   // the report writer's progress text comes only with a run

        // A period without trips leaves nothing to show: no bar at all.
        w->findChild<QRadioButton*>("optDate_1")->setChecked(true);
        // The only trip is in June, so April gives an empty list and neither panel has anything to
        // say.
        w->findChild<QDateEdit*>("dtDate_2")->setDate(QDate(2024, 4, 1));
        QTest::mouseClick(w->findChild<QPushButton*>("cmdReadData"), Qt::LeftButton);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_FALSE(shownEmpty());
        w->hide();
    }
}

TEST_F(CheckListTest, AnUnknownReportKindLeavesOnlyCancel)
{
    FrmRptRealAndIdealSpeed w;
    // The other tests open their windows with 1; 0 is no known kind, so the window shows an error
    // title and must not let a list be read or a report started.
    w.SetMode(0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("帳票指定エラー"));
    EXPECT_EQ(w.findChild<QLabel*>("lblTitle")->text(), QStringLiteral("帳票指定エラー"));
    for (const char* name : {"cmdPrint", "lstData", "frDate", "frData", "cmdSelect_0"})
        EXPECT_FALSE(w.findChild<QWidget*>(name)->isEnabled()) << name;
    EXPECT_TRUE(w.findChild<QWidget*>("cmdCancel")->isEnabled());
}

TEST_F(CheckListTest, PeriodPickersKeepToTodayAndToAnOrderedRange)
{
    FrmSupportBatch w;
    w.SetMode(1);
    // At the first opening the month is chosen, its picker stands on the first of the month, and
    // the day range runs from there to the fixed today.
    EXPECT_TRUE(w.findChild<QRadioButton*>("optDate_1")->isChecked());   // the month at opening
    EXPECT_EQ(w.dtDate(2)->date(), QDate(2024, 6, 1));
    EXPECT_EQ(w.dtDate(0)->date(), QDate(2024, 6, 1));
    EXPECT_EQ(w.dtDate(1)->date(), kToday);
    struct Case {
        int picker;   // the one left
        QDate from, to, month;
        QDate wantFrom, wantTo, wantMonth;
    };
    const QDate june(2024, 6, 1);
    // The picker that was left wins when the range is crossed: with 10 June as start and 5 June as
    // end, leaving the start moves the end to the 10th, and leaving the end moves the start to the
    // 5th. A day or month after today falls back to today's, while an earlier month such as March
    // stays.
    const QList<Case> cases{
        {2, {2024, 6, 1}, {2024, 6, 15}, {2024, 8, 1}, {2024, 6, 1}, {2024, 6, 15}, june},   // a later month
        {2, {2024, 6, 1}, {2024, 6, 15}, {2024, 3, 1}, {2024, 6, 1}, {2024, 6, 15}, {2024, 3, 1}},
        {1, {2024, 6, 1}, {2024, 6, 20}, june, {2024, 6, 1}, kToday, june},                  // after today
        {0, {2024, 6, 10}, {2024, 6, 5}, june, {2024, 6, 10}, {2024, 6, 10}, june},          // start past the end
        {1, {2024, 6, 10}, {2024, 6, 5}, june, {2024, 6, 5}, {2024, 6, 5}, june},            // end before the start
    };
    for (const Case& c : cases) {
        w.dtDate(0)->setDate(c.from);
        w.dtDate(1)->setDate(c.to);
        w.dtDate(2)->setDate(c.month);
        // Setting a date from code does not emit this signal, so the test sends it by hand to act
        // as the operator leaving the picker; the correction hangs on it.
        emit w.dtDate(c.picker)->editingFinished();
        EXPECT_EQ(w.dtDate(0)->date(), c.wantFrom) << c.picker;
        EXPECT_EQ(w.dtDate(1)->date(), c.wantTo) << c.picker;
        EXPECT_EQ(w.dtDate(2)->date(), c.wantMonth) << c.picker;
    }
}
