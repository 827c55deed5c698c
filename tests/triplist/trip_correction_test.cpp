// Trip correction on a real database: only the shown driver's rows move, a vehicle change
// rewrites the template snapshot (insert, update, delete), a template that cannot be read writes
// nothing, the pick lists and the dialog's boxes.
#include "TripListTestDb.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "triplist/DataOpen.h"
#include "triplist/FrmDataRepair.h"
#include "triplist/TripCorrection.h"
#include "triplist/TripListWindows.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Seeds one trip shared by drivers 11 and 12 on vehicle 1, with one event and one time row for
// each driver. The tests correct it through TripCorrection, the dialog or the trip list, then read
// single columns back as comma-joined text. "11,13" therefore shows at once who was replaced and
// who was left alone.
class TripCorrectionTest : public TripListDbTest {
protected:
    ScopedDialogService dialogs;
    qint32 trip = 0;

    void SetUp() override
    {
        TripListDbTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this check the
        // inserts below would run on a fixture that isn't ready.
        if (HasFatalFailure())
            return;
        // Vehicle 3 (no. 103) has template T1; vehicle 2 (no. 102) has none.
        Exec(QStringLiteral("INSERT INTO Criterion (CriterionID, REC_Update, Wave20Value0, SpdHi140) VALUES ('T1', ?, 1.5, 0.125)"),
             {At(2023, 7, 9, 10)});
        ASSERT_TRUE(WriteStoredTruck(db, 3, 103, QStringLiteral("品川100あ1003")));
        // H_RES_01 ties a vehicle to its template by CriterionID. The vehicle must be written
        // first, or this update would match no row.
        Exec(QStringLiteral("UPDATE Trucks SET H_RES_01='T1' WHERE ID=3"));
        StoredTrip t;
        t.TruckID = 1;
        t.WriteTruck = false;
        t.DataKind = 100;
        t.StartTime = At(2024, 5, 1, 8);
        t.EndTime = At(2024, 5, 1, 17);
        t.DriverIDs = {11, 12};
        // Each event belongs to a different driver, so a correction that rewrote the whole trip
        // would show up as "13,13".
        t.Events = {{1, At(2024, 5, 1, 8), 1, 11}, {2, At(2024, 5, 1, 9), 1, 12}};
        QString e;
        trip = WriteStoredTrip(db, t, &e);
        ASSERT_GT(trip, 0) << e.toStdString();
        // Puts the events on vehicle 1 so that a later vehicle change can be seen in them.
        Exec(QStringLiteral("UPDATE EventLog SET VehicleID=1 WHERE GeneralID=?"), {trip});
        for (qint32 d : {11, 12})
            Exec(QStringLiteral("INSERT INTO DriversTime (GeneralID, DriverID) VALUES (?, ?)"), {trip, d});
    }
    // Both settings outlive the fixture. The last test registers a factory that captures `this`,
    // which must not be called once the fixture is gone.
    void TearDown() override
    {
        TheConfig().KeepCurrentInRepairList = false;
        WindowRegistry::Reset();
    }

    // `sql` needs exactly one placeholder, filled with the trip's ID, and only its first column is
    // read. No rows give an empty string, which is how History() shows a missing snapshot. The
    // ok() check keeps a failed query from passing as that.
    QString Column(const QString& sql)
    {
        QStringList v;
        DbReader r = db.query(sql, {trip});
        EXPECT_TRUE(r.ok()) << db.lastError().toStdString();
        while (r.next())
            v << NzText(r.value(0));
        return v.join(u',');
    }
    QString Drivers() { return Column(QStringLiteral("SELECT DriverID FROM DriversOfOp WHERE GeneralID=? ORDER BY DriverID")); }
    // Ordered by event rather than by driver, so the position in the result tells which event
    // changed.
    QString EventDrivers() { return Column(QStringLiteral("SELECT DriverID FROM EventLog WHERE GeneralID=? ORDER BY SeqNo")); }
    QString TimeDrivers() { return Column(QStringLiteral("SELECT DriverID FROM DriversTime WHERE GeneralID=? ORDER BY DriverID")); }
    QString Truck() { return Column(QStringLiteral("SELECT TruckID FROM General WHERE ID=?")); }
    QString EventTrucks() { return Column(QStringLiteral("SELECT VehicleID FROM EventLog WHERE GeneralID=? ORDER BY SeqNo")); }
    QString History() { return Column(QStringLiteral("SELECT CriterionID FROM CriterionHistory WHERE GeneralID=?")); }
};

TEST_F(TripCorrectionTest, DriverOnlyMovesTheShownDriversRows)
{
    // A marker value: a correction of the driver alone must not touch the snapshot, so OLD has to
    // survive.
    Exec(QStringLiteral("INSERT INTO CriterionHistory (GeneralID, CriterionID) VALUES (?, 'OLD')"), {trip});
    // The constructor takes the driver whose rows are shown, ExecRepair the new driver and the new
    // vehicle number. Zero leaves that part as it is.
    ASSERT_TRUE(TripCorrection(db, trip, 12).ExecRepair(13, 0)) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(Drivers(), QStringLiteral("11,13")) << "the co-driver keeps his row";
    EXPECT_EQ(EventDrivers(), QStringLiteral("11,13"));
    EXPECT_EQ(TimeDrivers(), QStringLiteral("11,13"));
    EXPECT_EQ(Truck(), QStringLiteral("1"));
    EXPECT_EQ(EventTrucks(), QStringLiteral("1,1"));
    EXPECT_EQ(History(), QStringLiteral("OLD"));
}

TEST_F(TripCorrectionTest, VehicleChangeRewritesTheTemplateSnapshot)
{
    // No snapshot yet: inserted from the new vehicle's template.
    ASSERT_TRUE(TripCorrection(db, trip, 11).ExecRepair(0, 103));
    // The choice is made by vehicle number, but the trip stores the ID: number 103 becomes ID 3.
    EXPECT_EQ(Truck(), QStringLiteral("3"));
    // Unlike the driver, the vehicle belongs to the whole trip, so the co-driver's event moves
    // too.
    EXPECT_EQ(EventTrucks(), QStringLiteral("3,3"));
    EXPECT_EQ(Drivers(), QStringLiteral("11,12"));
    // The snapshot's name joins the template's update date and its ID: 9 July 2023 and T1 give
    // 230709_T1.
    EXPECT_EQ(History(), QStringLiteral("230709_T1"));
    EXPECT_FLOAT_EQ(NzSingle(db.scalar(QStringLiteral("SELECT SpdHi140 FROM CriterionHistory WHERE GeneralID=?"), {trip})), 0.125f);
    // A snapshot in place is updated, not doubled.
    Exec(QStringLiteral("UPDATE Criterion SET Wave20Value0=2.75 WHERE CriterionID='T1'"));
    // The trip is already on 103, yet choosing it again still refreshes the snapshot from the
    // edited template.
    ASSERT_TRUE(TripCorrection(db, trip, 11).ExecRepair(0, 103));
    EXPECT_EQ(NzInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CriterionHistory WHERE GeneralID=?"), {trip})), 1);
    EXPECT_FLOAT_EQ(NzSingle(db.scalar(QStringLiteral("SELECT Wave20Value0 FROM CriterionHistory WHERE GeneralID=?"), {trip})), 2.75f);
    // A vehicle without a template takes the snapshot away; both at once moves driver and vehicle.
    ASSERT_TRUE(TripCorrection(db, trip, 11).ExecRepair(13, 102));
    EXPECT_EQ(History(), QString());
    EXPECT_EQ(Truck(), QStringLiteral("2"));
    // Driver 11 became 13 while 12 stayed; the result is sorted by ID, not by who was replaced.
    EXPECT_EQ(Drivers(), QStringLiteral("12,13"));
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(TripCorrectionTest, RefusalsAndFailuresWriteNothing)
{
    // An existing snapshot makes an unwanted delete or update visible in each case below.
    Exec(QStringLiteral("INSERT INTO CriterionHistory (GeneralID, CriterionID) VALUES (?, 'OLD')"), {trip});
    struct Case {
        qint32 driver, truckNo;
        const char* prepare;
        const char* title;
        const char* text;   // empty: the database's error text
    } cases[] = {
        {0, 0, nullptr, "ロダミナ", "乗務員または車両を選択してください。"},
        {0, 999, nullptr, "データ更新エラー", "車両IDを取得できません。"},
        // A template that cannot be read is not a missing template: the snapshot stays.
        {0, 102, "ALTER TABLE Criterion RENAME TO CriterionGone", "データ更新エラー", ""},
    };
    for (const Case& c : cases) {
        dialogs->entries.clear();
        // The rename is not undone within the loop, so a case placed after it would run without
        // the template table. Keep it last.
        if (c.prepare)
            Exec(QLatin1String(c.prepare));
        EXPECT_FALSE(TripCorrection(db, trip, 11).ExecRepair(c.driver, c.truckNo)) << c.text;
        // Fatal, because entries[0] is read next.
        ASSERT_EQ(dialogs->entries.size(), 1) << c.text;
        EXPECT_EQ(dialogs->entries[0].title, QString::fromUtf8(c.title));
        if (*c.text)
            EXPECT_EQ(dialogs->entries[0].text, QString::fromUtf8(c.text));
        else
            EXPECT_FALSE(dialogs->entries[0].text.isEmpty());
        EXPECT_EQ(Truck(), QStringLiteral("1"));
        EXPECT_EQ(History(), QStringLiteral("OLD"));
        // A transaction left open after a failed statement would make PostgreSQL reject everything
        // that follows on this connection until a rollback.
        EXPECT_FALSE(db.inTransaction());
    }
}

TEST_F(TripCorrectionTest, VehicleNumberReachesTheLiveVehicle)
{
    // A deleted vehicle with a lower ID once carried number 103.
    Exec(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, REC_DelFlag) VALUES (-5, 103, 'old', 1)"));
    // Two rows now carry number 103. The lookup has to pass over the deleted one, although its ID
    // of -5 sorts first.
    ASSERT_TRUE(TripCorrection(db, trip, 11).ExecRepair(0, 103));
    EXPECT_EQ(Truck(), QStringLiteral("3"));
}

TEST_F(TripCorrectionTest, PickListsFollowModelModeAndMarker)
{
    Exec(QStringLiteral("UPDATE Trucks SET Type=1 WHERE ID=2"));
    // A vehicle without a registration is listed by its number and a fixed "no name" text, as 103
    // shows below.
    Exec(QStringLiteral("UPDATE Trucks SET RegNumber='' WHERE ID=3"));
    RepairListOptions o;
    o.SystemModel = 1;
    o.BBMode = 2;
    // The second argument picks the list, 1 for vehicles and 0 for drivers, and the third is the
    // current number. Vehicle 101 is left out of the entries as the current one but still supplies
    // CurrentText.
    RepairList v = LoadRepairList(db, 1, 101, o);
    QStringList texts;
    for (const RepairListEntry& e : v.Entries)
        texts << e.Text + u'=' + QString::number(e.Number);
    EXPECT_EQ(texts.join(u'|'), QStringLiteral("未選択=0|品川100あ1002 (BB)=102|103:名称未定義=103"));
    EXPECT_EQ(v.CurrentText, QStringLiteral("品川100あ1001"));
    o.BBMode = 1;
    // The "not selected" entry counts too: it and vehicle 102 make two.
    EXPECT_EQ(LoadRepairList(db, 1, 101, o).Entries.size(), 2u) << "business motorcycles only";
    o.KeepCurrent = true;
    o.BBMode = 0;
    v = LoadRepairList(db, 1, 101, o);
    // Mode 0 drops the motorcycle 102, and keeping the current vehicle brings back 101: "not
    // selected", 101 and 103.
    ASSERT_EQ(v.Entries.size(), 3u);
    EXPECT_EQ(v.Entries[1].Number, 101);
    RepairList d = LoadRepairList(db, 0, 12, o);
    EXPECT_EQ(d.CurrentText, QStringLiteral("鈴木 次郎"));
    EXPECT_TRUE(std::any_of(d.Entries.begin(), d.Entries.end(), [](const RepairListEntry& e) { return e.Number == 12; }))
        << "the marker keeps the current driver in the list";
}

TEST_F(TripCorrectionTest, DialogCouplesBoxesAndListsAndCorrects)
{
    FrmDataRepair dlg(nullptr, &db);
    // The caller hands over its selection through properties before show(). TruckNo is the
    // vehicle's number, not the TruckID stored in the trip.
    dlg.setProperty("ID", trip);
    dlg.setProperty("DriverID", 11);
    dlg.setProperty("TruckNo", 101);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* box0 = dlg.findChild<QLineEdit*>(QStringLiteral("txtEdit_0"));
    auto* list0 = dlg.findChild<QComboBox*>(QStringLiteral("cmbData_0"));
    auto* list1 = dlg.findChild<QComboBox*>(QStringLiteral("cmbData_1"));
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("lblID"))->text(), QString::number(trip));
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("lblDriver"))->text(), QStringLiteral("山田 一郎"));
    // Both start unselected, so the current driver appears only in the label and nothing is
    // changed until the user picks something.
    EXPECT_EQ(box0->text(), QString());
    EXPECT_EQ(list0->currentIndex(), 0);

    // Typed numbers pick their entries; the current driver is not offered without the marker.
    EXPECT_FALSE(dlg.CheckInputID(QStringLiteral("11"), 0));
    EXPECT_EQ(dialogs->entries.back().text, QStringLiteral("指定されたIDは存在しません。"));
    EXPECT_EQ(dialogs->entries.back().title, QStringLiteral("入力値エラー"));
    EXPECT_TRUE(dlg.CheckInputID(QStringLiteral("13"), 0));
    EXPECT_EQ(list0->currentData().toInt(), 13);
    // Zero is valid input because it matches the "not selected" entry, whose number is 0.
    EXPECT_TRUE(dlg.CheckInputID(QStringLiteral("0"), 0));
    EXPECT_EQ(list0->currentIndex(), 0);
    // Choosing in the list writes the box.
    list1->setCurrentIndex(list1->findData(103));
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("txtEdit_1"))->text(), QStringLiteral("103"));
    list0->setCurrentIndex(list0->findData(13));
    EXPECT_EQ(box0->text(), QStringLiteral("13"));

    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("cmdExec_1")), Qt::LeftButton);
    // A return value of 1 goes with a completed correction, after which the dialog has closed
    // itself.
    EXPECT_EQ(dlg.GetRet(), 1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Drivers(), QStringLiteral("12,13"));
    EXPECT_EQ(Truck(), QStringLiteral("3"));

    // Without a trip only キャンセル works.
    FrmDataRepair none(nullptr, &db);
    none.setProperty("ID", trip);
    // Driver 0 is enough to count as no selection, even though the trip ID and the vehicle number
    // are valid.
    none.setProperty("DriverID", 0);
    none.setProperty("TruckNo", 101);
    none.show();
    EXPECT_EQ(none.findChild<QLabel*>(QStringLiteral("lblID"))->text(), QStringLiteral("データ未選択"));
    EXPECT_FALSE(none.findChild<QPushButton*>(QStringLiteral("cmdExec_1"))->isEnabled());
    EXPECT_TRUE(none.findChild<QPushButton*>(QStringLiteral("cmdExec_0"))->isEnabled());
}

TEST_F(TripCorrectionTest, TripListOpensTheDialogAndRefreshesAfterACommit)
{
    RegisterTripListForms();
    // The registered form uses the program's connection; the test's stands in for it here.
    WindowRegistry::RegisterFactory(QStringLiteral("frmDataRepair"),
                                    [this](QWidget* parent) { return new FrmDataRepair(parent, &db); });
    DataOpenSetup s;
    s.Options = ModelOptions(1);
    s.Db = &db;
    s.Today = QDate(2024, 5, 2);
    DataOpen list(s);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto* view = list.findChild<QTreeWidget*>(QStringLiteral("ListView"));
    // The single trip appears once for each of its two drivers.
    ASSERT_EQ(view->topLevelItemCount(), 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->topLevelItem(0)).center());
    // The last column holds the row's index into Rows(). The driver is noted now because the list
    // is read again after the correction, and it may be either 11 or 12.
    const qint32 shownDriver = list.Rows()[size_t(view->topLevelItem(0)->text(view->columnCount() - 1).toInt())].DriverID;
    // Queued before the click because the click does not return until the dialog is closed. The
    // timer fires inside the dialog's own event loop and operates it from there.
    QTimer::singleShot(0, [] {
        auto* dlg = WindowRegistry::FindAs<FrmDataRepair>(QStringLiteral("frmDataRepair"));
        ASSERT_NE(dlg, nullptr);
        auto* l0 = dlg->findChild<QComboBox*>(QStringLiteral("cmbData_0"));
        l0->setCurrentIndex(l0->findData(13));
        dlg->findChild<QPushButton*>(QStringLiteral("cmdExec_1"))->click();
    });
    list.findChild<QPushButton*>(QStringLiteral("cmdEdit_0"))->click();
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(Drivers().contains(QStringLiteral("13")));
    EXPECT_FALSE(Drivers().contains(QString::number(shownDriver)));
    // The list was read again: one of its rows now names driver 13.
    bool found = false;
    // Rows() is used from index 1, so TripRowCount is also the last valid index.
    for (int k = 1; k <= TripRowCount(list.Rows()); ++k)
        found = found || list.Rows()[size_t(k)].DriverID == 13;
    EXPECT_TRUE(found);
}

} // namespace
