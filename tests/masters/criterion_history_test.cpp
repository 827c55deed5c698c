// Re-application of the vehicles' templates to stored GPS-logger trips: history names, the
// written columns, all vehicles against the ticked trips of one, update against insert, a run
// that fails at its second vehicle leaving every row as it was, and the period read at "適用".
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "fixtures/LoggerGenerator.h"
#include "fixtures/StoredTrip.h"
#include "masters/CriterionHistory.h"
#include "masters/FrmSaveCriterionHistory.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Each test gets a test database and its own connection to it. Trips are stored through Trip, the
// form or the write functions change their history rows, and History reads the result back from
// the table, so the checks do not depend on what the form displays.
class CriterionHistoryTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    }

    void Exec(const QString& sql, const QVariantList& params = {})
    {
        // A fatal assertion leaves only this helper. The failure is recorded, but the calling test
        // carries on with its next statement.
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }

    // Stores an eight-hour trip and returns its id. The vehicle's row is not written, so a test
    // needing one adds it separately. `general` sets further columns, such as ManualFlag. The
    // check is an EXPECT because a fatal assertion cannot be used in a function that returns a
    // value.
    qint32 Trip(qint32 truckId, const QDateTime& start, qint32 dataKind = 100, QVariantMap general = {})
    {
        StoredTrip t;
        t.TruckID = truckId;
        t.WriteTruck = false;
        t.DataKind = dataKind;
        t.StartTime = start;
        t.EndTime = start.addSecs(8 * 3600);
        t.General = general;
        QString e;
        const qint32 id = WriteStoredTrip(db, t, &e);
        EXPECT_GT(id, 0) << e.toStdString();
        return id;
    }

    // "name|Wave20Value0" of each trip's history rows ("-" without one).
    QStringList History(const std::vector<qint32>& trips)
    {
        QStringList out;
        for (qint32 id : trips) {
            DbReader r = db.query(QStringLiteral("SELECT CriterionID, Wave20Value0 FROM CriterionHistory WHERE GeneralID=?"), {id});
            QStringList rows;
            while (r.next())
                rows << NzText(r.value(0)) + u'|' + NzText(r.value(1));
            // The loop also ends when reading fails, which would otherwise pass for a trip without
            // a history row.
            EXPECT_TRUE(r.ok()) << r.error().toStdString();
            // Several rows for one trip are joined by a semicolon, so a duplicate shows up in the
            // comparison.
            out << (rows.isEmpty() ? QStringLiteral("-") : rows.join(u';'));
        }
        return out;
    }
};

// Drives the real form through its widgets, looked up by object name, so the tests go through the
// same mouse and signal handling as a user. The accessors turn the list and the vehicle box into
// plain texts to compare.
struct Page {
    explicit Page(DbConnection& db) : w(nullptr, &db)
    {
        // The widgets have to be shown before the row rectangles used for the clicks are
        // meaningful.
        w.show();
        list = w.findChild<QTreeWidget*>(QStringLiteral("lstTruck"));
        trucks = w.findChild<QComboBox*>(QStringLiteral("cmbTruck"));
        from = w.findChild<QDateEdit*>(QStringLiteral("dtpDay_0"));
        to = w.findChild<QDateEdit*>(QStringLiteral("dtpDay_1"));
    }
    // Setting the dates does not refresh the vehicles by itself. DayCloseUp does, as when the
    // calendar closes.
    void Period(const QDate& a, const QDate& b)
    {
        from->setDate(a);
        to->setDate(b);
        w.DayCloseUp();
    }
    void Click(const char* name) { QTest::mouseClick(w.findChild<QAbstractButton*>(QString::fromLatin1(name)), Qt::LeftButton); }
    // Hits the middle of the row, away from its check box. Qt's own toggling does not cover that
    // spot, so the form has to react to it.
    void Tick(int row) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center()); }
    // A click on the row's check box itself, where the style draws it.
    void TickBox(int row)
    {
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualRect(list->model()->index(row, 0));
        // Without this feature the style reserves no place for a check box, and the rectangle
        // asked for below would not be that of the box.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }
    QList<Qt::CheckState> Ticks() const
    {
        QList<Qt::CheckState> ticks;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            ticks << list->topLevelItem(i)->checkState(0);
        return ticks;
    }
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = list->topLevelItem(i);
            rows << it->text(0) + u'|' + it->text(1) + u'|' + it->text(2);
        }
        return rows;
    }
    // Gives text=id for each entry; the entry that stands for no vehicle reads -----=-1.
    QStringList Trucks() const
    {
        QStringList t;
        for (int i = 0; i < trucks->count(); ++i)
            t << trucks->itemText(i) + u'=' + trucks->itemData(i).toString();
        return t;
    }

    FrmSaveCriterionHistory w;
    QTreeWidget* list = nullptr;
    QComboBox* trucks = nullptr;
    QDateEdit* from = nullptr;
    QDateEdit* to = nullptr;
};

} // namespace

TEST(CriterionHistoryNames, DateOfTheTemplateAndItsName)
{
    // The name is the template's date as yyMMdd, an underscore and the trimmed template name; the
    // time of day is dropped.
    EXPECT_EQ(CriterionHistoryName(At(2024, 3, 5, 17, 30), QStringLiteral(" MODEL_GPS ")), QStringLiteral("240305_MODEL_GPS"));
    // A missing or unreadable date counts as 1 January 2000, hence 000101.
    EXPECT_EQ(CriterionHistoryName(QVariant(), QStringLiteral("city")), QStringLiteral("000101_city"));
    EXPECT_EQ(CriterionHistoryName(QStringLiteral("abc"), QStringLiteral("X")), QStringLiteral("000101_X"));
    EXPECT_EQ(CriterionHistoryColumns(false).size(), 43);
    EXPECT_EQ(CriterionHistoryColumns(true).size(), 72);
    // The 29 additional columns follow the first 43, starting with Mil100.
    EXPECT_EQ(CriterionHistoryColumns(true).mid(43, 2), (QStringList{"Mil100", "Mil0"}));
    EXPECT_EQ(CriterionHistoryColumns(true).last(), QStringLiteral("RevPk2500"));
}

// Trips registered by the real import server from a three-day logger drive, and a second
// vehicle's trips beside them.
TEST_F(CriterionHistoryTest, ReappliedToImportedLoggerTrips)
{
    // Vehicle 102 has no registration number, so the list shows its id instead. Vehicle 103 names
    // a template that is never created.
    Exec(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, ?, 'MODEL_GPS'), (102, 8, '', 'OTHER'), "
                        "(103, 9, ?, 'NONE')"),
         {QStringLiteral("品川100あ1"), QStringLiteral("品川100あ3")});
    Exec(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")});
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    loggergen::WriteTrackFolder(loggergen::DemoScript(3), server.workFolder());
    const QList<QStringList> records =
        SendImportRequest(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("101"), QStringLiteral("100"),
                                   QStringLiteral("201"), QStringLiteral("0"), QStringLiteral("1")});
    ASSERT_FALSE(records.isEmpty());
    ASSERT_EQ(records.back().value(0), QStringLiteral("I")) << server.log().toStdString();
    std::vector<qint32> imported;
    // The last record of the reply carries the new trip ids as one comma-separated field.
    for (const QString& id : records.back().value(1).split(u',', Qt::SkipEmptyParts))
        imported.push_back(id.toInt());
    ASSERT_EQ(imported.size(), 3u);
    const std::vector<qint32> other{Trip(102, At(2024, 3, 5, 9)), Trip(102, At(2024, 3, 6, 9))};
    const qint32 without = Trip(103, At(2024, 3, 5, 9));
    // A trip flagged as manual and one of data kind 0 lie inside the period and belong to a
    // vehicle with a valid template. They must still get no history row.
    const qint32 manual = Trip(102, At(2024, 3, 5, 12), 100, {{QStringLiteral("ManualFlag"), 1}});
    const qint32 card = Trip(102, At(2024, 3, 5, 13), 0);

    // The templates: MODEL_GPS last changed on 5 March 2024, OTHER never stamped.
    Exec(QStringLiteral("UPDATE Criterion SET REC_Update=?, Wave20Value0=11.5 WHERE CriterionID='MODEL_GPS'"), {At(2024, 3, 5, 10)});
    // Without a change date the history name becomes 000101_OTHER.
    Exec(QStringLiteral("INSERT INTO Criterion (CriterionID, REC_Update, Wave20Value0) VALUES ('OTHER', NULL, 7)"));
    // One imported trip without a row (insert), one whose row lost its name (updated all the same).
    Exec(QStringLiteral("DELETE FROM CriterionHistory WHERE GeneralID=?"), {imported[1]});
    Exec(QStringLiteral("UPDATE CriterionHistory SET CriterionID='' WHERE GeneralID=?"), {imported[2]});
    // Vehicle 103 has no matching template, so this row shows whether a run over all vehicles
    // leaves it alone.
    Exec(QStringLiteral("INSERT INTO CriterionHistory (GeneralID, CriterionID, Wave20Value0) VALUES (?, 'KEEP', 1)"), {without});

    ScopedDialogService dialogs;
    Page page(db);
    page.Period(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(page.Trucks(), (QStringList{QStringLiteral("品川100あ1=101"), QStringLiteral("102=102"),
                                          QStringLiteral("品川100あ3=103")}));

    // All vehicles.
    page.Click("optTruck_0");
    // Choosing all vehicles selects the placeholder entry and disables the trip list, as single
    // trips no longer matter.
    EXPECT_EQ(page.trucks->currentText(), QStringLiteral("-----"));
    EXPECT_FALSE(page.list->isEnabled());
    page.Click("cmdExec_1");
    ASSERT_EQ(dialogs->messages(), QStringList{QStringLiteral("テンプレートの更新が終了しました。")});
    // The same result by three routes: an ordinary update, the insert for the deleted row and the
    // update of the row whose name was blank.
    EXPECT_EQ(History(imported), QStringList(3, QStringLiteral("240305_MODEL_GPS|11.5")));
    EXPECT_EQ(History(other), QStringList(2, QStringLiteral("000101_OTHER|7")));
    EXPECT_EQ(History({without, manual, card}), (QStringList{QStringLiteral("KEEP|1"), QStringLiteral("-"), QStringLiteral("-")}));

    // The template changes; a failure at the second vehicle takes the first vehicle's rows back too.
    Exec(QStringLiteral("UPDATE Criterion SET REC_Update=?, Wave20Value0=22 WHERE CriterionID='MODEL_GPS'"), {At(2024, 3, 6, 10)});
    // Rejects any history row whose name ends in OTHER, so the run gets through vehicle 101 and
    // fails at vehicle 102.
    Exec(QStringLiteral("CREATE FUNCTION refuse_other() RETURNS trigger AS $$ BEGIN IF NEW.CriterionID LIKE '%OTHER' THEN "
                        "RAISE EXCEPTION 'history locked'; END IF; RETURN NEW; END; $$ LANGUAGE plpgsql"));
    Exec(QStringLiteral("CREATE TRIGGER history_locked BEFORE INSERT OR UPDATE ON CriterionHistory FOR EACH ROW "
                        "EXECUTE FUNCTION refuse_other()"));
    dialogs->entries.clear();
    page.Click("cmdExec_1");
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("更新エラー"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("CriterionHistoryテーブルを更新できません:")));
    EXPECT_TRUE(dialogs->entries[0].text.contains(QStringLiteral("history locked")));
    // Still 11.5 and the name of 5 March. Had the first vehicle's writes been kept, the rows would
    // show 240306 and 22.
    EXPECT_EQ(History(imported), QStringList(3, QStringLiteral("240305_MODEL_GPS|11.5")));
    // Otherwise the trigger would stay on the table for the runs that follow.
    Exec(QStringLiteral("DROP TRIGGER history_locked ON CriterionHistory"));

    // One vehicle: its trips newest first; only the ticked one changes.
    dialogs->entries.clear();
    page.Click("optTruck_1");
    EXPECT_EQ(page.trucks->currentIndex(), 0);
    ASSERT_EQ(page.list->topLevelItemCount(), 3);
    // imported[2] is the newest trip and comes first. Its name is that of the first run, as the
    // failed one left nothing behind.
    EXPECT_EQ(page.Rows().value(0), QString::number(imported[2]) + QStringLiteral("|2024/03/06～2024/03/06|240305_MODEL_GPS"));
    page.Click("cmdExec_1");
    // With no row ticked, applying only asks for a selection and writes nothing.
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("データを選択してください。")});
    page.Tick(1);
    page.Click("cmdExec_1");
    // Row 1 of three is imported[1] in either sort order, and it alone takes the template's new
    // values.
    EXPECT_EQ(History(imported), (QStringList{QStringLiteral("240305_MODEL_GPS|11.5"), QStringLiteral("240306_MODEL_GPS|22"),
                                              QStringLiteral("240305_MODEL_GPS|11.5")}));
    // The list shows the new name after the run without the vehicle being chosen again.
    EXPECT_EQ(page.Rows().value(1).section(u'|', 2), QStringLiteral("240306_MODEL_GPS"));
    DbReader count = db.query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT GeneralID) FROM CriterionHistory"));
    ASSERT_TRUE(count.next());
    // Equal counts mean that no trip has two rows, so existing rows were updated and not inserted
    // a second time.
    EXPECT_EQ(NzInteger(count.value(0)), NzInteger(count.value(1)));

    // A vehicle whose template name matches no template.
    page.trucks->setCurrentIndex(2);
    dialogs->entries.clear();
    page.Tick(0);
    page.Click("cmdExec_1");
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("No Template"));
    EXPECT_EQ(History({without}), QStringList{QStringLiteral("KEEP|1")});
}

TEST_F(CriterionHistoryTest, PeriodIsReadAtApplyAndDatesAreNotTyped)
{
    ASSERT_TRUE(WriteStoredTruck(db, 1, 11, QStringLiteral("品川1")));
    ASSERT_TRUE(WriteStoredTruck(db, 2, 12, QStringLiteral("品川2")));
    Exec(QStringLiteral("UPDATE Trucks SET H_RES_01='MODEL_GPS'"));
    Exec(QStringLiteral("UPDATE Criterion SET REC_Update=NULL, Wave20Value0=0.5 WHERE CriterionID='MODEL_GPS'"));
    // The last second of the month, which checks that the period's final day counts in full.
    const qint32 march = Trip(1, At(2024, 3, 31, 23, 59, 59));
    const qint32 april = Trip(2, At(2024, 4, 10, 8));
    // Midnight after the later end date of 30 April, so this trip must stay without a row.
    const qint32 later = Trip(2, At(2024, 5, 1, 0, 0, 0));

    ScopedDialogService dialogs;
    Page page(db);
    // A first day after the last: no vehicles.
    page.Period(QDate(2024, 4, 1), QDate(2024, 3, 1));
    // A reversed period finds no trips, and only the placeholder remains.
    EXPECT_EQ(page.Trucks(), QStringList{QStringLiteral("-----=-1")});
    page.Period(QDate(2024, 3, 1), QDate(2024, 3, 31));
    // Vehicle 2 has no trip in March and is missing from the list.
    EXPECT_EQ(page.Trucks(), QStringList{QStringLiteral("品川1=1")});
    page.Click("optTruck_0");
    // Choosing all vehicles appends the placeholder behind the vehicles found.
    EXPECT_EQ(page.Trucks(), (QStringList{QStringLiteral("品川1=1"), QStringLiteral("-----=-1")}));

    // Typed digits change nothing; a date stepped without the calendar refreshes nothing ...
    QTest::keyClicks(page.to, QStringLiteral("5"));
    EXPECT_EQ(page.to->date(), QDate(2024, 3, 31));
    // DayCloseUp is left out here on purpose: the date moves on to April while the vehicle list
    // still belongs to March.
    page.to->setDate(QDate(2024, 4, 30));
    EXPECT_EQ(page.Trucks(), (QStringList{QStringLiteral("品川1=1"), QStringLiteral("-----=-1")}));
    // ... but "適用" works on the dates shown, vehicle 2 included.
    page.Click("cmdExec_1");
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("テンプレートの更新が終了しました。")});
    // The April trip of vehicle 2 is updated although the list never showed that vehicle, so the
    // run searches by the dates and not by the list.
    EXPECT_EQ(History({march, april, later}),
              (QStringList{QStringLiteral("000101_MODEL_GPS|0.5"), QStringLiteral("000101_MODEL_GPS|0.5"), QStringLiteral("-")}));
}

TEST_F(CriterionHistoryTest, RowTickedByItsBoxOrItsText)
{
    ASSERT_TRUE(WriteStoredTruck(db, 1, 11, QStringLiteral("品川1")));
    Exec(QStringLiteral("UPDATE Trucks SET H_RES_01='MODEL_GPS'"));
    Exec(QStringLiteral("UPDATE Criterion SET REC_Update=NULL, Wave20Value0=0.5 WHERE CriterionID='MODEL_GPS'"));
    // The oldest of the three trips, hence row 2 in a list sorted newest first.
    const qint32 first = Trip(1, At(2024, 3, 5, 9));
    Trip(1, At(2024, 3, 6, 9));
    Trip(1, At(2024, 3, 7, 9));

    ScopedDialogService dialogs;
    Page page(db);
    page.Period(QDate(2024, 3, 1), QDate(2024, 3, 31));
    page.Click("optTruck_1");
    ASSERT_EQ(page.list->topLevelItemCount(), 3);
    using enum Qt::CheckState;
    // Both Qt and the form could react to a click on the box. If both toggled, the row would end
    // as it began, so the tick must change exactly once.
    page.TickBox(0);
    EXPECT_EQ(page.Ticks(), (QList<Qt::CheckState>{Checked, Unchecked, Unchecked}));
    page.Tick(1);
    EXPECT_EQ(page.Ticks(), (QList<Qt::CheckState>{Checked, Checked, Unchecked}));
    page.TickBox(1);
    page.TickBox(2);
    EXPECT_EQ(page.Ticks(), (QList<Qt::CheckState>{Checked, Unchecked, Checked}));
    page.Tick(2);
    // Row 2 was ticked by its box and is cleared through its text, and row 0 is cleared by its box
    // again: both ways act on the same state.
    page.TickBox(0);
    EXPECT_EQ(page.Ticks(), (QList<Qt::CheckState>{Unchecked, Unchecked, Unchecked}));

    // What is ticked by its box is what "適用" applies.
    page.TickBox(2);
    page.Click("cmdExec_1");
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("テンプレートの更新が終了しました。")});
    EXPECT_EQ(History({first}), QStringList{QStringLiteral("000101_MODEL_GPS|0.5")}) << dialogs->messages().join(u'\n').toStdString();
}

TEST_F(CriterionHistoryTest, TemporaryStopValuesOnlyWithTheFeature)
{
    ASSERT_TRUE(WriteStoredTruck(db, 1, 11, QStringLiteral("品川1")));
    Exec(QStringLiteral("UPDATE Trucks SET H_RES_01='STOP'"));
    Exec(QStringLiteral("INSERT INTO Criterion (CriterionID, REC_Update, IdlCut, Mil0, Mil100, RevLo2500, RevHi0, RevPk0, RevPk500, "
                        "RevPk2500, SpdHi140) VALUES ('STOP', ?, 3, 0.25, 90, 1.5, 2.5, 3.5, 4.5, 2.5, 140)"),
         {At(2026, 1, 2)});
    const qint32 a = Trip(1, At(2026, 1, 5, 8));
    const qint32 b = Trip(1, At(2026, 1, 6, 8));
    // Trip a starts with a row of its own and b with none, so one run covers both an update and an
    // insert. The two nines reveal whether the stop columns are touched.
    Exec(QStringLiteral("INSERT INTO CriterionHistory (GeneralID, CriterionID, Mil0, RevPk2500) VALUES (?, 'OLD', 9, 9)"), {a});

    const HistoryPeriod january{QDate(2026, 1, 1), QDate(2026, 1, 31)};
    std::vector<CriterionHistoryRow> rows;
    QString error;
    // Without the feature the stop columns are neither read nor written: the old row keeps them.
    ASSERT_TRUE(ReadCriterion(db, 0, false, rows, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 1u);
    // The selection holds the all-vehicles flag, the period, the vehicle and the chosen trips. The
    // last two are left at 0 and empty because the flag is set.
    ASSERT_TRUE(WriteCriterionHistory(db, {true, january, 0, {}}, rows, false, &error)) << error.toStdString();
    const QString stop = QStringLiteral("SELECT CriterionID, IdlCut, SpdHi140, Mil0, Mil100, RevLo2500, RevHi0, RevPk0, RevPk500, "
                                        "RevPk2500 FROM CriterionHistory WHERE GeneralID=?");
    // Joins ten columns with blanks in the order of the SELECT, so each expected text below reads
    // name, IdlCut, SpdHi140 and then the seven stop values.
    const auto read = [&](qint32 id) {
        DbReader r = db.query(stop, {id});
        QStringList v;
        if (r.next()) {
            for (int i = 0; i < 10; ++i)
                v << NzText(r.value(i));
        }
        return v.join(u' ');
    };
    // IdlCut and SpdHi140 belong to the first 43 columns and are written, while the nines in Mil0
    // and RevPk2500 survive.
    EXPECT_EQ(read(a), QStringLiteral("260102_STOP 3 140 9 0 0 0 0 0 9"));
    // The inserted row shows 0 for the stop values, although the template holds others.
    EXPECT_EQ(read(b), QStringLiteral("260102_STOP 3 140 0 0 0 0 0 0 0"));

    // With it every stop value goes, RevPk2500 as a whole number (halves to even); one trip alone.
    ASSERT_TRUE(ReadCriterion(db, 1, true, rows, &error));
    ASSERT_TRUE(WriteCriterionHistory(db, {false, january, 1, {b}}, rows, true, &error)) << error.toStdString();
    // RevPk2500 goes from 2.5 to 2, where rounding halves up would give 3. RevHi0 holds the same
    // 2.5 and keeps its fraction.
    EXPECT_EQ(read(b), QStringLiteral("260102_STOP 3 140 0.25 90 1.5 2.5 3.5 4.5 2"));
    // Only b was among the chosen trips, so a is untouched although it shares the vehicle and the
    // period.
    EXPECT_EQ(read(a), QStringLiteral("260102_STOP 3 140 9 0 0 0 0 0 9"));
}
