// Complete deletion of trips on a real database: the trip's rows in every table go and nothing
// else changes; the calendars, cost totals, driver times, work days and delivery entries are
// backed out; an accepted trip stops the whole deletion; optional tables may be missing.
#include "TripListTestDb.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "triplist/DataOpen.h"
#include "triplist/TripDeletion.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <map>
#include <memory>

namespace {

class TripDeletionTest : public TripListDbTest {
protected:
    ScopedDialogService dialogs;
    qint32 a = 0, c = 0, d = 0;   // a: 31 March – 1 April, drivers 11 and 12; c: 1 April, driver 11; d: 10 April

    TripDeletionFlags AllFlags(int systemModel = 0)
    {
        TripDeletionFlags f;
        f.SystemModel = systemModel;
        f.HasGSensorAv = f.HasTenko = f.HasAlldataWarn = f.HasNP = f.HasMi = f.HasJL = f.HasWorkingMng =
            f.HasCriterionHistory = f.HasDeliveryResults = true;
        return f;
    }

    qint32 Stored(qint32 truck, const QDateTime& start, int hours, std::vector<qint32> drivers, bool rollCall)
    {
        StoredTrip t;
        t.TruckID = truck;
        t.WriteTruck = false;
        t.StartTime = start;
        t.EndTime = start.addSecs(hours * 3600);
        t.Distance = 120;
        t.DriverIDs = std::move(drivers);
        t.Events.push_back({1, start, 1, t.DriverIDs.front()});
        if (rollCall) {
            StoredRollCall rc;
            rc.RCDate = start;
            rc.DriverID = t.DriverIDs.front();
            rc.TenkoID = 1;
            rc.Answers = {{1, 1}, {2, 0}};
            t.RollCalls.push_back(rc);
        }
        QString e;
        const qint32 id = WriteStoredTrip(db, t, &e);
        EXPECT_GT(id, 0) << e.toStdString();
        return id;
    }

    // The trip list of 2 April on the test database, shown.
    std::unique_ptr<DataOpen> ShowList()
    {
        DataOpenSetup s;
        s.Options = ModelOptions(0);
        s.Db = &db;
        s.Today = QDate(2024, 4, 2);
        auto dlg = std::make_unique<DataOpen>(s);
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }

    // Lists every trip (the selection label's right click with Shift, Ctrl and Alt) and clicks
    // the row of trip `id`: false when it is not listed.
    static bool ClickTrip(DataOpen& dlg, qint32 id)
    {
        auto* list = dlg.findChild<QTreeWidget*>(QStringLiteral("ListView"));
        QTest::mouseClick(dlg.findChild<QLabel*>(QStringLiteral("lblSelect")), Qt::RightButton,
                          Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (dlg.Rows()[size_t(list->topLevelItem(i)->text(list->columnCount() - 1).toInt())].ID == id) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(i)).center());
                QCoreApplication::processEvents();
                return true;
            }
        return false;
    }

    void SetUp() override
    {
        TripListDbTest::SetUp();
        if (HasFatalFailure())
            return;
        a = Stored(1, At(2024, 3, 31, 20), 9, {11, 12}, true);
        c = Stored(2, At(2024, 4, 1, 8), 9, {11}, true);
        d = Stored(1, At(2024, 4, 10, 8), 9, {13}, false);
        for (qint32 id : {a, d}) {
            Exec(QStringLiteral("INSERT INTO OpDataSub (GeneralID) VALUES (?)"), {id});
            Exec(QStringLiteral("INSERT INTO CruisingSpeed (GeneralID) VALUES (?)"), {id});
            Exec(QStringLiteral("INSERT INTO PeakOfRev (GeneralID) VALUES (?)"), {id});
            Exec(QStringLiteral("INSERT INTO RevValue (GeneralID) VALUES (?)"), {id});
            Exec(QStringLiteral("INSERT INTO GSensorAv (GeneralID) VALUES (?)"), {id});
            Exec(QStringLiteral("INSERT INTO NP_Zisseki (GeneralID) VALUES (?)"), {id});
            Exec(QStringLiteral("INSERT INTO NP_ZissekiShobun (GeneralID) VALUES (?)"), {id});
            Exec(QStringLiteral("INSERT INTO Mi_EventOpt (GeneralID) VALUES (?)"), {id});
            Exec(QStringLiteral("INSERT INTO CriterionHistory (GeneralID, CriterionID) VALUES (?, 'X')"), {id});
            Exec(QStringLiteral("INSERT INTO DeliveryResults (GeneralID, DeliveryInstNo) VALUES (?, '1')"), {id});
            Exec(QStringLiteral("INSERT INTO JL_Payment (GeneralID) VALUES (?)"), {id});
            Exec(QStringLiteral("INSERT INTO GeneralCost (GeneralID, Cost1) VALUES (?, 5)"), {id});
            Exec(QStringLiteral("INSERT INTO TruckExpDetails (ID, HighwayCredit) VALUES (?, 700)"), {id});
            Exec(QStringLiteral("INSERT INTO EntrysNew (GeneralID, VehicleID) VALUES (?, 1)"), {id});
            Exec(QStringLiteral("INSERT INTO QEVU_GeneralCheck (GeneralID, Check1, Check2) VALUES (?, 0, NULL)"), {id});
        }
        Exec(QStringLiteral("INSERT INTO AlldataWarn (TruckID, StartTime, EndTime, Warning) VALUES (1, ?, ?, 1)"),
             {At(2024, 3, 31, 20), At(2024, 4, 1, 5)});
        Exec(QStringLiteral("INSERT INTO AlldataWarn (TruckID, StartTime, EndTime, Warning) VALUES (1, ?, ?, 2)"),
             {At(2024, 4, 10, 8), At(2024, 4, 10, 17)});
        for (auto [gid, drv] : {std::pair{a, 11}, std::pair{a, 12}, std::pair{d, 13}})
            Exec(QStringLiteral("INSERT INTO DriversTime (GeneralID, DriverID, WorkTime) VALUES (?, ?, 60)"), {gid, drv});
        // Calendars: the vehicle's March and April rows, driver 11 both months, driver 12 March only.
        Exec(QStringLiteral("INSERT INTO TruckCalendar (ID, Years, D30, D31, MD31, Kadou) VALUES (1, ?, 1, 1, 0, 2)"),
             {At(2024, 3, 1)});
        Exec(QStringLiteral("INSERT INTO TruckCalendar (ID, Years, D1, D10, Kadou) VALUES (1, ?, 2, 1, 2)"), {At(2024, 4, 1)});
        Exec(QStringLiteral("INSERT INTO DrvCalendar (ID, Years, D31, Kadou) VALUES (11, ?, 1, 1)"), {At(2024, 3, 1)});
        Exec(QStringLiteral("INSERT INTO DrvCalendar (ID, Years, D1, Kadou) VALUES (11, ?, 2, 1)"), {At(2024, 4, 1)});
        Exec(QStringLiteral("INSERT INTO DrvCalendar (ID, Years, D31, MD31, Kadou) VALUES (12, ?, 1, 1, 1)"), {At(2024, 3, 1)});
        // Cost lines: the trip's own in March, trip d's in April; both months have totals.
        Exec(QStringLiteral("INSERT INTO TruckCost (VehicleID, Date, Kubun, Quantity, Kingaku, GeneralID, REC_DelFlag) "
                            "VALUES (1, ?, 3, 10, 1000, ?, 0)"),
             {At(2024, 3, 31), a});
        Exec(QStringLiteral("INSERT INTO TruckCost (VehicleID, Date, Kubun, Quantity, Kingaku, GeneralID, REC_DelFlag) "
                            "VALUES (1, ?, 5, 2, 300, ?, 0)"),
             {At(2024, 4, 10), d});
        Exec(QStringLiteral("INSERT INTO TruckCostJisseki (VehicleID, VDate, Quantity3, Cost3) VALUES (1, ?, 10, 1000)"),
             {At(2024, 3, 1)});
        Exec(QStringLiteral("INSERT INTO TruckCostJisseki (VehicleID, VDate, Quantity3, Cost3, Quantity5, Cost5) "
                            "VALUES (1, ?, 4, 400, 0, 0)"),
             {At(2024, 4, 1)});
        for (auto [day, drv] : {std::pair{31, 11}, std::pair{31, 12}})
            Exec(QStringLiteral("INSERT INTO WorkingMng (BelongID, WorkDate, DriverID) VALUES (5, ?, ?)"),
                 {At(2024, 3, day), drv});
        for (qint32 drv : {11, 12, 13})
            Exec(QStringLiteral("INSERT INTO WorkingMng (BelongID, WorkDate, DriverID) VALUES (5, ?, ?)"),
                 {At(2024, 4, 1), drv});
    }

    DeletedTrip Row(qint32 id)
    {
        DbReader r = db.query(QStringLiteral("SELECT TruckID, StartTime, EndTime, flgOrvane FROM General WHERE ID=?"), {id});
        EXPECT_TRUE(r.ok() && r.next());
        return {id, qint32(NzInteger(r.value(0))), qint32(NzInteger(r.value(3))), NzDate(r.value(1)), NzDate(r.value(2))};
    }

    QStringList Tables()
    {
        QStringList t;
        DbReader r = db.query(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname='public' ORDER BY 1"));
        while (r.next())
            t << r.value(0).toString();
        return t;
    }

    // Every row of a table as text, sorted.
    QStringList Rows(const QString& table, const QString& where = {})
    {
        QStringList rows;
        DbReader r = db.query(QStringLiteral("SELECT t::text FROM ") + table + QStringLiteral(" t") +
                              (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        EXPECT_TRUE(r.ok()) << table.toStdString() << db.lastError().toStdString();
        while (r.next())
            rows << r.value(0).toString();
        rows.sort();
        return rows;
    }

    qint64 Int(const QString& sql, const QVariantList& p = {})
    {
        bool ok = false;
        const qint64 v = NzInteger(db.scalar(sql, p, &ok));
        EXPECT_TRUE(ok) << sql.toStdString() << db.lastError().toStdString();
        return v;
    }

    qint64 Count(const QString& table, qint32 id, const char* column = "GeneralID")
    {
        return Int(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + QLatin1String(column) +
                   QStringLiteral("=?"),
                   {id});
    }
};

TEST_F(TripDeletionTest, CommittedDeletionRemovesTheTripsRowsAndNothingElse)
{
    // Rows that the deletion updates rather than removes are checked one by one below.
    const QStringList updated{QStringLiteral("truckcalendar"), QStringLiteral("drvcalendar"),
                              QStringLiteral("truckcostjisseki"), QStringLiteral("driverstime"),
                              QStringLiteral("truckcost"), QStringLiteral("truckexpdetails"),
                              QStringLiteral("entrysnew"), QStringLiteral("workingmng")};
    // The rows of each table that must survive: all but the trip's own.
    auto survivors = [&](const QString& table) -> QString {
        const QString id = QString::number(a);
        if (table == QLatin1String("general"))
            return QStringLiteral("ID<>") + id;
        if (table == QLatin1String("tenkoans"))
            return QStringLiteral("TenkoLogID NOT IN (SELECT TenkoLogID FROM TenkoLog WHERE GeneralID=") + id + u')';
        if (table == QLatin1String("alldatawarn"))
            return QStringLiteral("Warning<>1");
        if (Int(QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_name=? AND column_name='generalid'"),
                {table}) > 0)
            return QStringLiteral("GeneralID<>") + id;
        return {};
    };
    std::map<QString, QStringList> before;
    for (const QString& t : Tables())
        if (!updated.contains(t))
            before[t] = Rows(t, survivors(t));

    TripDeletion deletion(db, AllFlags());
    std::vector<qint32> progress;
    ASSERT_TRUE(deletion.DeleteTrips({Row(a)}, [&](qint32 id) { progress.push_back(id); })) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(progress, std::vector<qint32>{a});
    EXPECT_TRUE(dialogs->entries.isEmpty());

    for (const auto& [t, rows] : before)
        EXPECT_EQ(Rows(t), rows) << t.toStdString();
    EXPECT_EQ(Count(QStringLiteral("General"), a, "ID"), 0);
    EXPECT_EQ(Count(QStringLiteral("EventLog"), a), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM AlldataWarn")), 1);

    // Calendars: one day off March and one off April, for the vehicle and each driver.
    auto row = [&](const QString& sql, const QVariantList& p) {
        DbReader r = db.query(sql, p);
        EXPECT_TRUE(r.ok() && r.next()) << sql.toStdString();
        QStringList v;
        for (int i = 0; i < r.columnCount(); ++i)
            v << QString::number(NzInteger(r.value(i)));
        return v.join(u',');
    };
    // D 1 / MD 0 lowers Kadou; D 2 keeps it.
    EXPECT_EQ(row(QStringLiteral("SELECT D30,D31,Kadou FROM TruckCalendar WHERE ID=1 AND Years=?"), {At(2024, 3, 1)}),
              QStringLiteral("1,0,1"));
    EXPECT_EQ(row(QStringLiteral("SELECT D1,D10,Kadou FROM TruckCalendar WHERE ID=1 AND Years=?"), {At(2024, 4, 1)}),
              QStringLiteral("1,1,2"));
    EXPECT_EQ(row(QStringLiteral("SELECT D31,Kadou FROM DrvCalendar WHERE ID=11 AND Years=?"), {At(2024, 3, 1)}),
              QStringLiteral("0,0"));
    EXPECT_EQ(row(QStringLiteral("SELECT D1,Kadou FROM DrvCalendar WHERE ID=11 AND Years=?"), {At(2024, 4, 1)}),
              QStringLiteral("1,1"));
    // An MD count keeps the day worked; driver 12 has no April row and gets none.
    EXPECT_EQ(row(QStringLiteral("SELECT D31,MD31,Kadou FROM DrvCalendar WHERE ID=12 AND Years=?"), {At(2024, 3, 1)}),
              QStringLiteral("0,1,1"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM DrvCalendar WHERE ID=12")), 1);

    // Cost lines marked; March's totals all zero, April's rebuilt from the live line of trip d.
    EXPECT_EQ(Int(QStringLiteral("SELECT REC_DelFlag FROM TruckCost WHERE GeneralID=?"), {a}), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT REC_DelFlag FROM TruckCost WHERE GeneralID=?"), {d}), 0);
    EXPECT_EQ(row(QStringLiteral("SELECT Quantity3,Cost3,Quantity5,Cost5 FROM TruckCostJisseki WHERE VDate=?"), {At(2024, 3, 1)}),
              QStringLiteral("0,0,0,0"));
    EXPECT_EQ(row(QStringLiteral("SELECT Quantity3,Cost3,Quantity5,Cost5 FROM TruckCostJisseki WHERE VDate=?"), {At(2024, 4, 1)}),
              QStringLiteral("0,0,2,300"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM TruckCostJisseki")), 2);

    // Classic model: driver times and the toll total only marked; delivery entries detached.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM DriversTime WHERE GeneralID=? AND REC_DelFlag=1"), {a}), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM DriversTime WHERE GeneralID=? AND REC_DelFlag=0"), {d}), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT REC_DelFlag FROM TruckExpDetails WHERE ID=?"), {a}), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT REC_DelFlag FROM TruckExpDetails WHERE ID=?"), {d}), 0);
    EXPECT_EQ(Count(QStringLiteral("EntrysNew"), a), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM EntrysNew WHERE GeneralID=0 AND VehicleID=1")), 1);
    EXPECT_EQ(Count(QStringLiteral("EntrysNew"), d), 1);

    // Work days: driver 11 keeps 1 April (trip c covers it); driver 12 loses both; 13 keeps his.
    EXPECT_EQ(Rows(QStringLiteral("WorkingMng"), QStringLiteral("TRUE")).size(), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=11 AND WorkDate=?"), {At(2024, 4, 1)}), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=13")), 1);
}

TEST_F(TripDeletionTest, EveryTableHoldingATripKeyKeepsNoLiveRowOfTheDeletedTrip)
{
    // Derived from the schema, so that a table added later cannot be forgotten: a row of the
    // deleted trip and of a kept one wherever the fixture put none.
    QStringList keyed;
    {
        DbReader r = db.query(QStringLiteral("SELECT table_name FROM information_schema.columns WHERE "
                                             "table_schema=current_schema() AND column_name='generalid' ORDER BY 1"));
        while (r.next())
            keyed << r.value(0).toString();
    }
    ASSERT_GE(keyed.size(), 20);
    for (const QString& t : keyed)
        for (const qint32 id : {a, d})
            if (Count(t, id) == 0)
                Exec(QStringLiteral("INSERT INTO ") + t + QStringLiteral(" (GeneralID) VALUES (?)"), {id});
    TripDeletionFlags all = AllFlags();
    all.HasHighwayDistance = all.HasSupplyFuel = all.HasConsumpFuel = true;
    TripDeletion deletion(db, all);
    ASSERT_TRUE(deletion.DeleteTrips({Row(a)})) << dialogs->messages().join(u'|').toStdString();
    // Rows kept for the office's history are marked deleted; nothing live stays under the key.
    for (const QString& t : keyed) {
        const bool marked = Int(QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE "
                                               "table_schema=current_schema() AND table_name=? AND column_name='rec_delflag'"),
                                {t}) > 0;
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM ") + t + QStringLiteral(" WHERE GeneralID=?") +
                          (marked ? QStringLiteral(" AND REC_DelFlag=0") : QString()),
                      {a}),
                  0)
            << t.toStdString();
        EXPECT_GT(Count(t, d), 0) << t.toStdString();
    }
}

TEST_F(TripDeletionTest, AcceptedTripStopsTheWholeDeletion)
{
    Exec(QStringLiteral("UPDATE QEVU_GeneralCheck SET Check2=1 WHERE GeneralID=?"), {d});
    const qint64 rows = Int(QStringLiteral("SELECT COUNT(*) FROM General"));
    TripDeletion deletion(db, AllFlags());
    EXPECT_FALSE(deletion.DeleteTrips({Row(a), Row(d), Row(c)}));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM General")), rows);
    EXPECT_EQ(Count(QStringLiteral("EventLog"), a), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT D31 FROM TruckCalendar WHERE Years=?"), {At(2024, 3, 1)}), 1);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("データ削除"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("検収が行われているので、削除できません。"));
    EXPECT_TRUE(deletion.CheckOffice(d));
    EXPECT_FALSE(deletion.CheckOffice(a));   // Check1 0 and Check2 NULL
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(TripDeletionTest, GpsLoggerModelDeletesDriverTimes)
{
    TripDeletion deletion(db, AllFlags(1));
    ASSERT_TRUE(deletion.DeleteTrips({Row(a), Row(c)}));
    EXPECT_EQ(Count(QStringLiteral("DriversTime"), a), 0);
    EXPECT_EQ(Count(QStringLiteral("DriversTime"), d), 1);
    // Both trips of driver 11 on 1 April are gone, so is the work day.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=11")), 0);
}

TEST_F(TripDeletionTest, MissingOptionalTablesAndFlagsAreSkipped)
{
    for (const char* t : {"OpDataSub", "QEVU_GeneralCheck", "TruckExpDetails", "TruckCost", "GeneralCost", "EntrysNew",
                          "TruckCalendar", "DrvCalendar", "TruckCostJisseki", "GSensorAv", "TenkoAns", "AlldataWarn",
                          "NP_Zisseki", "NP_ZissekiShobun", "Mi_EventOpt", "JL_Payment", "WorkingMng", "CriterionHistory",
                          "DeliveryResults"})
        Exec(QStringLiteral("DROP TABLE ") + QLatin1String(t));
    TripDeletion deletion(db, TripDeletionFlags{});
    ASSERT_TRUE(deletion.DeleteTrips({Row(a)})) << db.lastError().toStdString();
    EXPECT_EQ(Count(QStringLiteral("General"), a, "ID"), 0);
    EXPECT_EQ(Count(QStringLiteral("TenkoLog"), a), 1) << "without the roll-call flag its rows stay";
}

TEST_F(TripDeletionTest, FailingStepRollsBackWithItsMessage)
{
    Exec(QStringLiteral("DROP TABLE TenkoAns"));
    TripDeletion deletion(db, AllFlags());
    EXPECT_FALSE(deletion.DeleteTrips({Row(d), Row(a)}));
    EXPECT_EQ(Count(QStringLiteral("General"), d, "ID"), 1);
    EXPECT_EQ(Count(QStringLiteral("EventLog"), d), 1);
    ASSERT_FALSE(dialogs->entries.isEmpty());
    EXPECT_EQ(dialogs->entries.back().title, QStringLiteral("点呼データ削除"));
    EXPECT_TRUE(dialogs->entries.back().text.startsWith(QStringLiteral("DeleteTenkoでエラーが発生しました\n")));
}

TEST_F(TripDeletionTest, AFailedTransactionAlwaysShowsAMessage)
{
    // A step that reports nothing itself, then the connection lost in the middle of the
    // transaction (the server ends the session while deleting a trip's speed rows).
    Exec(QStringLiteral("CREATE FUNCTION zz_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
    Exec(QStringLiteral("CREATE FUNCTION zz_drop() RETURNS trigger AS $$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); "
                        "RETURN OLD; END $$ LANGUAGE plpgsql"));
    const struct {
        const char* what;
        const char* trigger;
        const char* detail;
    } cases[] = {
        {"refused", "CREATE TRIGGER zz_t BEFORE DELETE ON PeakOfRev FOR EACH ROW EXECUTE FUNCTION zz_refuse()",
         "データベースのエラー（SQLSTATE P0001）のため、処理を中止しました。"},
        {"connection lost", "CREATE TRIGGER zz_t BEFORE DELETE ON CruisingSpeed FOR EACH ROW EXECUTE FUNCTION zz_drop()",
         "データベースとの接続が切れたため、処理を中止しました。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Exec(QStringLiteral("DROP TRIGGER IF EXISTS zz_t ON PeakOfRev"));
        Exec(QStringLiteral("DROP TRIGGER IF EXISTS zz_t ON CruisingSpeed"));
        Exec(QString::fromUtf8(c.trigger));
        dialogs->entries.clear();
        TripDeletion deletion(db, AllFlags());
        EXPECT_FALSE(deletion.DeleteTrips({Row(a), Row(d)}));
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("データ削除"));
        EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("運行データを削除できませんでした。データは削除されていません。\n")))
            << dialogs->entries[0].text.toStdString();
        EXPECT_TRUE(dialogs->entries[0].text.contains(QString::fromUtf8(c.detail))) << dialogs->entries[0].text.toStdString();
        EXPECT_FALSE(db.inTransaction());
        // Nothing went, and the connection serves the next statement.
        EXPECT_EQ(Count(QStringLiteral("General"), a, "ID"), 1);
        EXPECT_EQ(Count(QStringLiteral("EventLog"), d), 1);
    }
}

TEST_F(TripDeletionTest, DeletionAfterTheServerDroppedTheConnectionGoesThrough)
{
    const DeletedTrip row = Row(a);
    DbConnection other;
    ASSERT_TRUE(other.open(tdb.connectionString(), DbEngine::PostgreSql));
    const QVariant pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()"));
    ASSERT_TRUE(NzText(other.scalar(QStringLiteral("SELECT CAST(pg_terminate_backend(?, 10000) AS text)"), {pid})) ==
                QStringLiteral("true"));
    TripDeletion deletion(db, AllFlags());
    EXPECT_TRUE(deletion.DeleteTrips({row})) << dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(dialogs->entries.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("General"), a, "ID"), 0);
}

TEST_F(TripDeletionTest, DeleteButtonAsksThenDeletesTheSelectedTripsAndRefreshes)
{
    TheConfig().FeatureFlags = {};
    TheConfig().FeatureFlags.HasTenko = true;
    const std::unique_ptr<DataOpen> dlg = ShowList();
    auto* del = dlg->findChild<QPushButton*>(QStringLiteral("cmdDelete"));
    ASSERT_TRUE(del);
    const int before = TripRowCount(dlg->Rows());
    ASSERT_GE(before, 3);   // a twice (two drivers) and c

    // The row of trip a with its first driver.
    ASSERT_TRUE(ClickTrip(*dlg, a));
    ASSERT_TRUE(del->isVisible());
    ASSERT_TRUE(del->isEnabled());

    dialogs->yesNoAnswers = {false};
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(Count(QStringLiteral("General"), a, "ID"), 1);
    EXPECT_TRUE(del->isVisible());
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("削除確認"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("選択した運行データを完全に削除します。\n\n本当に削除しますか？"));

    dialogs->yesNoAnswers = {true};
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(Count(QStringLiteral("General"), a, "ID"), 0);
    EXPECT_EQ(Count(QStringLiteral("TenkoLog"), a), 0);
    EXPECT_FALSE(del->isVisible());
    EXPECT_EQ(TripRowCount(dlg->Rows()), before - 2) << "both driver rows of the trip";
    for (int k = 1; k <= TripRowCount(dlg->Rows()); ++k)
        EXPECT_NE(dlg->Rows()[size_t(k)].ID, a);
    TheConfig().FeatureFlags = {};
    WindowRegistry::Reset();
}

// A deletion from the list that the database refuses (a trigger on the drivers' calendars, the
// month costs, working days and vehicle calendar changed and locked by then): its box appears
// only once the transaction is rolled back, so a third session takes those rows at once while it
// is up; the box tells why in Japanese by the state code, and the list no longer shows 「削除中」.
TEST_F(TripDeletionTest, RefusedDeletionTellsWhyAfterItsLocksAreGone)
{
    TheConfig().FeatureFlags = {};
    TheConfig().FeatureFlags.HasWorkingMng = true;
    Exec(QStringLiteral("CREATE FUNCTION zz_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'calendar % is kept', OLD.ID; "
                        "END $$ LANGUAGE plpgsql"));
    Exec(QStringLiteral("CREATE TRIGGER zz_t BEFORE UPDATE ON DrvCalendar FOR EACH ROW EXECUTE FUNCTION zz_refuse()"));
    const QStringList truckCalendarBefore = Rows(QStringLiteral("TruckCalendar"));
    const std::unique_ptr<DataOpen> dlg = ShowList();
    auto* del = dlg->findChild<QPushButton*>(QStringLiteral("cmdDelete"));
    auto* status = dlg->findChild<QStatusBar*>(QStringLiteral("stBar"));
    ASSERT_TRUE(del && status);
    ASSERT_TRUE(ClickTrip(*dlg, a));
    ASSERT_TRUE(del->isEnabled());

    DbConnection third;
    ASSERT_TRUE(third.open(tdb.connectionString(), DbEngine::PostgreSql));
    bool checked = false;
    dialogs->onMessage = [&](const ScriptedDialogService::Entry& e) {
        if (e.kind != QLatin1String("message"))
            return;
        checked = true;
        EXPECT_FALSE(db.inTransaction());
        EXPECT_FALSE(status->currentMessage().startsWith(QStringLiteral("削除中"))) << status->currentMessage().toStdString();
        // The rows the deletion had changed are free: taken at once, not waited for.
        EXPECT_TRUE(third.beginTransaction());
        for (const char* table : {"DrvCalendar WHERE ID=11", "TruckCalendar WHERE ID=1", "TruckCostJisseki WHERE VehicleID=1",
                                  "WorkingMng WHERE DriverID=11"})
            EXPECT_TRUE(third.execute(QStringLiteral("SELECT 1 FROM ") + QLatin1String(table) + QStringLiteral(" FOR UPDATE NOWAIT")))
                << table << ": " << third.lastError().toStdString();
        EXPECT_TRUE(third.rollback());
    };
    dialogs->yesNoAnswers = {true};
    QTest::mouseClick(del, Qt::LeftButton);
    dialogs->onMessage = nullptr;
    EXPECT_TRUE(checked);

    ASSERT_EQ(dialogs->entries.size(), 2);   // the question, then the failure
    EXPECT_EQ(dialogs->entries[1].title, QStringLiteral("[DrvCalendar]データ削除"));
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("DeleteCalendarDataでエラーが発生しました\n"
                                                       "データベースのエラー（SQLSTATE P0001）のため、処理を中止しました。"));
    EXPECT_FALSE(status->currentMessage().startsWith(QStringLiteral("削除中"))) << status->currentMessage().toStdString();
    EXPECT_EQ(Count(QStringLiteral("General"), a, "ID"), 1);
    EXPECT_EQ(Rows(QStringLiteral("TruckCalendar")), truckCalendarBefore);
    TheConfig().FeatureFlags = {};
    WindowRegistry::Reset();
}

// An office's own table referencing General (a row for the trip): the database refuses the
// deletion by its foreign key, and the list says so as a deletion refused because related data
// still points at the trip, never as a registration lacking related data.
TEST_F(TripDeletionTest, DeletionRefusedByAnOfficeForeignKeyIsToldAsADeletion)
{
    TheConfig().FeatureFlags = {};
    Exec(QStringLiteral("CREATE TABLE office_note (gid int REFERENCES general(id))"));
    Exec(QStringLiteral("INSERT INTO office_note (gid) VALUES (?)"), {a});
    const std::unique_ptr<DataOpen> dlg = ShowList();
    ASSERT_TRUE(ClickTrip(*dlg, a));
    dialogs->yesNoAnswers = {true};
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("cmdDelete")), Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 2);   // the question, then the failure
    EXPECT_EQ(dialogs->entries[1].text,
              QStringLiteral("運行データを削除できませんでした。データは削除されていません。\n"
                             "関連するデータがデータベースにあり、削除するデータを参照しているため、削除できませんでした。"));
    EXPECT_EQ(Count(QStringLiteral("General"), a, "ID"), 1);
    WindowRegistry::Reset();
}

// A failing step of the office rows names its step, and the reason is the database's state
// code in Japanese, never the driver's English.
TEST_F(TripDeletionTest, FailingSharedRowStepNamesItselfInJapanese)
{
    Exec(QStringLiteral("CREATE FUNCTION zz_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'no'; END $$ LANGUAGE plpgsql"));
    const struct {
        const char* table;
        const char* title;
        const char* lead;
    } cases[] = {
        {"TruckCostJisseki", "[TruckCostJisseki]データ更新", "車両経費実績データ更新エラー"},
        {"WorkingMng", "[DeleteWorkingMng]データ削除", "DeleteWorkingMngでエラーが発生しました"},
        {"TruckCalendar", "[TruckCalendar]データ削除", "DeleteCalendarDataでエラーが発生しました"},
        {"DrvCalendar", "[DrvCalendar]データ削除", "DeleteCalendarDataでエラーが発生しました"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        Exec(QStringLiteral("CREATE TRIGGER zz_t BEFORE UPDATE OR DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION zz_refuse()")
                 .arg(QLatin1String(c.table)));
        dialogs->entries.clear();
        // The box is up only after the rollback: the month rows are free for the import.
        bool unlocked = false;
        dialogs->onMessage = [&](const ScriptedDialogService::Entry&) { unlocked = !db.inTransaction(); };
        TripDeletion deletion(db, AllFlags());
        EXPECT_FALSE(deletion.DeleteTrips({Row(a)}));
        dialogs->onMessage = nullptr;
        EXPECT_TRUE(unlocked);
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(dialogs->entries[0].text, QString::fromUtf8(c.lead) +
                                                QStringLiteral("\nデータベースのエラー（SQLSTATE P0001）のため、処理を中止しました。"));
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(Count(QStringLiteral("General"), a, "ID"), 1);
        Exec(QStringLiteral("DROP TRIGGER zz_t ON %1").arg(QLatin1String(c.table)));
    }
}

// A deletion from the list while another session holds one of the month rows it changes past
// the time the connection waits for a lock (its own, below the command time-out; the database
// has none):
// the deletion fails whole with the reason in Japanese by the state code, and its box opens only
// once it has rolled back: a fourth session takes every row the deletion had changed, without
// waiting, while the box is up.
TEST_F(TripDeletionTest, MonthRowHeldPastTheTimeOutFailsTheDeletionWholeAndTellsWhyAfterwards)
{
    TheConfig().FeatureFlags = {};
    TheConfig().FeatureFlags.HasWorkingMng = true;
    const struct {
        const char* held;
        const char* title;
        const char* lead;
        std::vector<const char*> changedBefore;   // rows the deletion had changed when it met the lock
    } cases[] = {
        {"DrvCalendar WHERE ID=11", "[DrvCalendar]データ削除", "DeleteCalendarDataでエラーが発生しました",
         {"TruckCostJisseki WHERE VehicleID=1", "WorkingMng WHERE DriverID IN (11, 12)", "TruckCalendar WHERE ID=1"}},
        {"TruckCostJisseki WHERE VehicleID=1", "[TruckCostJisseki]データ更新", "車両経費実績データ更新エラー", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        std::map<QString, QStringList> before;
        for (const QString& t : Tables())
            before[t] = Rows(t);
        DbConnection third, fourth;
        ASSERT_TRUE(third.open(tdb.connectionString(), DbEngine::PostgreSql));
        ASSERT_TRUE(fourth.open(tdb.connectionString(), DbEngine::PostgreSql));
        ASSERT_TRUE(third.beginTransaction());
        ASSERT_TRUE(third.execute(QStringLiteral("SELECT 1 FROM ") + QLatin1String(c.held) + QStringLiteral(" FOR UPDATE")));
        db.setCommandTimeout(3);   // the connection's lock wait by the same rule: two seconds

        const std::unique_ptr<DataOpen> dlg = ShowList();
        auto* del = dlg->findChild<QPushButton*>(QStringLiteral("cmdDelete"));
        auto* status = dlg->findChild<QStatusBar*>(QStringLiteral("stBar"));
        ASSERT_TRUE(del && status);
        ASSERT_TRUE(ClickTrip(*dlg, a));
        ASSERT_TRUE(del->isEnabled());

        bool checked = false;
        dialogs->entries.clear();
        dialogs->onMessage = [&](const ScriptedDialogService::Entry& e) {
            if (e.kind != QLatin1String("message"))
                return;
            checked = true;
            EXPECT_FALSE(db.inTransaction());
            EXPECT_FALSE(status->currentMessage().startsWith(QStringLiteral("削除中"))) << status->currentMessage().toStdString();
            std::vector<QString> rows{QStringLiteral("General WHERE ID=%1").arg(a), QStringLiteral("EventLog WHERE GeneralID=%1").arg(a),
                                      QStringLiteral("TruckCost WHERE GeneralID=%1").arg(a),
                                      QStringLiteral("DriversTime WHERE GeneralID=%1").arg(a)};
            for (const char* row : c.changedBefore)
                rows.push_back(QLatin1String(row));
            EXPECT_TRUE(fourth.beginTransaction());
            for (const QString& row : rows)
                EXPECT_TRUE(fourth.execute(QStringLiteral("SELECT 1 FROM ") + row + QStringLiteral(" FOR UPDATE NOWAIT")))
                    << row.toStdString() << ": " << fourth.lastError().toStdString();
            EXPECT_TRUE(fourth.rollback());
        };
        dialogs->yesNoAnswers = {true};
        QTest::mouseClick(del, Qt::LeftButton);
        dialogs->onMessage = nullptr;
        EXPECT_TRUE(checked);
        ASSERT_TRUE(third.rollback());
        db.setCommandTimeout(180);

        ASSERT_EQ(dialogs->entries.size(), 2);   // the question, then the failure
        EXPECT_EQ(dialogs->entries[1].title, QString::fromUtf8(c.title));
        EXPECT_EQ(dialogs->entries[1].text, QString::fromUtf8(c.lead) +
                                                QStringLiteral("\nほかの処理が同じデータを使用中のため、処理を中止しました。"
                                                               "もう一度実行してください。"));
        EXPECT_FALSE(status->currentMessage().startsWith(QStringLiteral("削除中"))) << status->currentMessage().toStdString();
        // Nothing of the deletion stays: the trip and every row are as they were.
        for (const auto& [t, rows] : before)
            EXPECT_EQ(Rows(t), rows) << t.toStdString();
    }
    TheConfig().FeatureFlags = {};
    WindowRegistry::Reset();
}

} // namespace
