// The import server on a database made before this system's additions (no unique keys on the
// shared rows, no OpData.Holes), holding rows of an earlier import with a duplicate: three cards
// sent one after the other (two vehicles, one driver; 3, 3 and 10 February) give one row of each
// month, working day and month cost, and the driver's 3rd counts both trips. Once with the
// server's login, which brings the database up to date when the server starts, and once with a
// clerk's, which may not change a table and is told so in the log.
#include "core/DbConnection.h"
#include "core/DatabaseServices.h"
#include "core/SharedRowsSchema.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "ImportRequest.h"
#include "KvxImportFixture.h"
#include "platform/IniFile.h"
#include "support/ImportServer.h"
#include "support/OldDatabase.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

class OldDatabaseImport : public KvxImportFixture, public ::testing::WithParamInterface<bool> {
protected:
    qint64 Count(const QString& sql)
    {
        bool ok = false;
        const QVariant v = db.scalar(sql, {}, &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << db.lastError().toStdString();
        return NzInteger(v);
    }
};

TEST_P(OldDatabaseImport, ThreeCardsOfOneDriverMakeOneRowOfEachMonthAndDay)
{
    const bool clerkLogin = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeOldDatabase(db));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (102, 8, ?)"),
                           {QStringLiteral("品川100あ2")}));
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE Drivers SET BelongID=1 WHERE ID=201")));
    // An earlier import of 15 January, whose driver's month the writer of that time added twice.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO General (TruckID,StartTime,EndTime,flgOrvane) "
                                          "VALUES (101,'2024-01-15 08:00','2024-01-15 17:00',0)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DriversOfOp (GeneralID,DriverID) SELECT ID,201 FROM General")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DrvCalendar (ID,Years,D15,Kadou) VALUES "
                                          "(201,'2024-01-01',1,1),(201,'2024-01-01',1,1)")));

    ClerkRole clerk(tdb, db);
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    IniFile settings(server.settingsFile());
    settings.write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("5"));
    if (clerkLogin) {
        ASSERT_NO_FATAL_FAILURE(clerk.create());
        settings.write(QStringLiteral("AllUser\\Vantelo\\Login"), QStringLiteral("UID"), clerk.name());
    }
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();

    struct Card {
        int truck;
        int day;
    };
    for (const Card& card : {Card{101, 3}, Card{102, 3}, Card{101, 10}}) {
        SCOPED_TRACE(QStringLiteral("vehicle %1, February %2").arg(card.truck).arg(card.day).toStdString());
        cardgen::Script script = DriveHours(0, WallTime(2024, 2, card.day, 8, 0), 2);
        script.TruckID = card.truck;
        script.Driver1 = 201;
        cardgen::WriteCardFolder(script, server.workFolder());
        const QList<QStringList> records =
            SendImportRequest(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
        ASSERT_FALSE(records.isEmpty());
        ASSERT_EQ(records.back().value(0), QStringLiteral("I")) << records.back().join(u'|').toStdString()
                                                                << server.log().toStdString();
    }

    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 4);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DrvCalendar WHERE ID=201 AND Years='2024-01-01'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT D15 FROM DrvCalendar WHERE ID=201 AND Years='2024-01-01'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DrvCalendar WHERE ID=201 AND Years='2024-02-01'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT D3 FROM DrvCalendar WHERE ID=201 AND Years='2024-02-01'")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT D10 FROM DrvCalendar WHERE ID=201 AND Years='2024-02-01'")), 1);
    for (const int truck : {101, 102}) {
        const QString id = QString::number(truck);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TruckCalendar WHERE ID=") + id), 1) << truck;
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TruckCostJisseki WHERE VehicleID=") + id), 1) << truck;
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT D3+D10 FROM TruckCalendar WHERE ID=101")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=201 AND WorkDate='2024-02-03'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=201")), 2);

    const QString log = server.log();
    for (const SharedRowsTable& t : SharedRowsTables())
        EXPECT_EQ(HasUniqueKey(db, t.Table, t.Key), !clerkLogin) << t.Table.toStdString();
    EXPECT_EQ(CountColumns(db, QStringLiteral("OpData"), {QStringLiteral("Holes")}), clerkLogin ? 0 : 1);
    EXPECT_EQ(log.contains(QStringLiteral("DrvCalendar(ID,Years)の一意キー（データベースの権限が足りないため")), clerkLogin)
        << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Logins, OldDatabaseImport, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ClerkWhoMayNotChangeTables") : std::string("ServerLogin");
                         });

} // namespace
