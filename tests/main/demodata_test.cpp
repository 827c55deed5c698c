// The demo-data program against a test database: masters written, three cards and a logger
// track imported by the real import server with the expected vehicles, kinds, times and drivers; an import the
// server refuses ends the program with a failure status and the server with it.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "platform/IniFile.h"
#include "support/TestDb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class DemoDataTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;
    QTemporaryDir dir{TestDb::scratchDir() + QStringLiteral("/demo-XXXXXX")};

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    }

    // Runs the program as run.sh does: the login in the shared settings file, nothing else.
    int runDemo(QString* output)
    {
        const QString settings = dir.filePath(QStringLiteral("settings"));
        const QString home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(settings);
        QDir().mkpath(home);
        const quint16 port = TestDb::freeServerPort();
        EXPECT_NE(port, 0);
        IniFile ini(settings + QStringLiteral("/ZizodAzuda.int"));
        const QString login = QStringLiteral("AllUser\\Vantelo\\Login");
        ini.write(login, QStringLiteral("DSN"), TestDb::dsn());
        ini.write(login, QStringLiteral("UID"), TestDb::user());
        ini.write(login, QStringLiteral("DBN"), tdb.name());
        ini.write(login, QStringLiteral("DBEngine"), QStringLiteral("1"));
        ini.write(login, QStringLiteral("DBPort"), QString::number(port));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("ZZ_SETTINGS_DIR"), settings);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(ZZ_BIN_DIR "/demodata"), {QStringLiteral("--first-day"), QStringLiteral("2024-05-06")});
        const bool finished = p.waitForFinished(280000);
        *output = QString::fromUtf8(p.readAll());
        EXPECT_TRUE(finished) << output->toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return finished ? p.exitCode() : -1;
    }

    QString serverLog() const
    {
        QFile f(dir.filePath(QStringLiteral("home/.local/share/QUORBA/KVX/KVXlog.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
};

TEST_F(DemoDataTest, RegistersThreeCardsAndALoggerTrackWithTheirVehiclesAndDrivers)
{
    QString output;
    ASSERT_EQ(runDemo(&output), 0) << output.toStdString() << serverLog().toStdString();

    DbReader m = db.query(QStringLiteral("SELECT ID, H_RES_01 FROM Trucks ORDER BY ID"));
    QStringList trucks;
    while (m.next())
        trucks << NzText(m.value(0)) + QLatin1Char(':') + NzText(m.value(1));
    EXPECT_EQ(trucks, (QStringList{QStringLiteral("101:DEMO"), QStringLiteral("102:DEMO")}));
    bool ok = false;
    EXPECT_EQ(NzInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Criterion WHERE CriterionID='DEMO'"), {}, &ok)), 1);

    struct Trip { QString truck, kind, start, drivers; int pages; };
    const Trip expected[] = {
        {"101", "1", "2024/05/06 08:00:00", "201", 1},
        {"102", "0", "2024/05/06 22:00:00", "202", 2},
        {"101", "1", "2024/05/07 08:00:00", "201,202", 1},
        {"102", "100", "2024/05/07 09:0", "202", 1},
    };
    DbReader g = db.query(QStringLiteral(
        "SELECT g.TruckID, g.flgOrvane, g.StartTime, g.EndTime, "
        "(SELECT string_agg(CAST(d.DriverID AS varchar), ',' ORDER BY d.DriverID) FROM DriversOfOp d "
        " WHERE d.GeneralID=g.ID AND d.REC_DelFlag=0), "
        "(SELECT COUNT(*) FROM OpData o WHERE o.GeneralID=g.ID), g.Distance "
        "FROM General g ORDER BY g.StartTime, g.TruckID"));
    int n = 0;
    while (g.next()) {
        ASSERT_LT(n, 4) << "more than four trips";
        const Trip& t = expected[n++];
        SCOPED_TRACE(t.start.toStdString());
        EXPECT_EQ(NzText(g.value(0)), t.truck);
        EXPECT_EQ(NzText(g.value(1)), t.kind);
        // The logger trip starts where its track is trimmed, within the first minutes.
        EXPECT_TRUE(FormatDateTimeText(g.value(2).toDateTime()).startsWith(t.start))
            << FormatDateTimeText(g.value(2).toDateTime()).toStdString();
        EXPECT_LT(g.value(2).toDateTime().secsTo(g.value(3).toDateTime()), 10 * 3600);
        EXPECT_GT(g.value(2).toDateTime().secsTo(g.value(3).toDateTime()), 7 * 3600);
        EXPECT_EQ(NzText(g.value(4)), t.drivers);
        EXPECT_EQ(NzInteger(g.value(5)), t.pages);
        EXPECT_GT(NzNumber(g.value(6)), 100.0);
    }
    EXPECT_EQ(n, 4) << output.toStdString();
}

TEST_F(DemoDataTest, RefusedImportEndsWithFailureAndStopsTheServer)
{
    ASSERT_TRUE(db.execute(QStringLiteral(
        "CREATE FUNCTION refuse_trip() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'no trips here'; END $$ "
        "LANGUAGE plpgsql")))
        << db.lastError().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral(
        "CREATE TRIGGER refuse_trip BEFORE INSERT ON General FOR EACH ROW EXECUTE FUNCTION refuse_trip()")));
    QString output;
    EXPECT_EQ(runDemo(&output), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("card 1 was not imported"))) << output.toStdString();
    bool ok = false;
    EXPECT_EQ(NzInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM General"), {}, &ok)), 0);
    // The server was asked to end, so its session goes.
    const QString others = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() "
                                          "AND pid<>pg_backend_pid()");
    QDeadlineTimer gone(10000);
    while (NzInteger(db.scalar(others)) > 0 && !gone.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(NzInteger(db.scalar(others)), 0);
}

} // namespace
