// The demo-data program against a test database, as run.sh starts it: masters written, then the
// trips of the database's model (three logger tracks on the full schema, three cards on a
// classic-model database) imported by the real import server with the expected vehicles, kinds,
// times and drivers, figures that differ from trip to trip, every trip in the trip list's
// default week and the cards' roll-call answers backed by their questions; an import the server refuses ends the program with a failure status and the
// server with it.
#include "core/DbConnection.h"
#include "core/FeatureFlags.h"
#include "core/SchemaCheck.h"
#include "core/ValueConverters.h"
#include "platform/IniFile.h"
#include "support/TestDb.h"
#include "trip/TenkoQuestions.h"
#include "triplist/DataOpen.h"
#include "triplist/RollCallTexts.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The port for the demo program's own server. The program talks to whatever answers on the
// port of its settings, so no other test's server may take it before ours binds it: those
// (TestDb::freeServerPort) and the test clusters take theirs below the kernel's range of ports
// for outgoing connections, so this one comes from above that range, where no client's socket
// holds one either; a lock file per port keeps demo tests run at once, of any worktree, off one
// port. Held while the object lives; 0 when none was found.
class DemoPort {
public:
    DemoPort()
    {
        QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
        int high = 60999;
        if (range.open(QIODevice::ReadOnly))
            high = range.readAll().simplified().split(' ').value(1).toInt();
        for (int attempt = 0; attempt < 200 && port_ == 0 && high >= 1024 && high < 65000; ++attempt) {
            const auto port = quint16(high + 1 + QRandomGenerator::global()->bounded(65535 - high));
            lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(QStringLiteral("zz-demodata-port-%1.lock").arg(port)));
            QTcpServer probe;
            if (lock_->tryLock(0) && probe.listen(QHostAddress::LocalHost, port))
                port_ = port;
        }
        if (port_ == 0)
            lock_.reset();
    }
    quint16 port() const { return port_; }

private:
    std::unique_ptr<QLockFile> lock_;
    quint16 port_ = 0;
};

qint64 ParentProcess(qint64 pid)
{
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = stat.readAll();
    return s.mid(s.lastIndexOf(')') + 1).simplified().split(' ').value(1).toLongLong();
}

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

    // Runs the program as run.sh does: the login in the shared settings file, the first day
    // two days back (the default), nothing else.
    int runDemo(QString* output)
    {
        const QString settings = dir.filePath(QStringLiteral("settings"));
        const QString home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(settings);
        QDir().mkpath(home);
        const DemoPort own;
        const quint16 port = own.port();
        EXPECT_NE(port, 0) << "no free port above the kernel's range for outgoing connections";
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
        p.start(QStringLiteral(ZZ_BIN_DIR "/demodata"), QStringList{});
        const bool started = p.waitForStarted(10000);
        // Whatever listens on the port while the program runs is the server it started.
        const qint64 demo = p.processId();
        std::set<qint64> strangers;
        QDeadlineTimer deadline(280000);
        while (p.state() != QProcess::NotRunning && !deadline.hasExpired() && !p.waitForFinished(100)) {
            const qint64 listener = TestDb::portListener(port);
            if (listener != 0 && ParentProcess(listener) != demo && p.state() == QProcess::Running)
                strangers.insert(listener);
        }
        const bool finished = started && p.state() == QProcess::NotRunning;
        *output = QString::fromUtf8(p.readAll());
        EXPECT_TRUE(finished) << output->toStdString();
        EXPECT_TRUE(strangers.empty()) << "another process listened on the demo program's port " << port;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return finished ? p.exitCode() : -1;
    }

    QString serverLog() const
    {
        QFile f(dir.filePath(QStringLiteral("home/.local/share/QUORBA/KVX/KVXlog.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    // The classic model, as run.sh --classic makes it: the full schema without the tables that
    // select the GPS-logger model.
    void makeClassic()
    {
        for (const char* table : {"DeliveryResults", "HighwayDistance", "SupplyFuel"})
            ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE ") + QLatin1String(table))) << db.lastError().toStdString();
    }

    struct Trip {
        QString truck, kind, start, drivers;
        int pages;
    };
    struct Figures {
        double distance, fuel, idling;
    };

    // The trips as registered, in start order, against what is expected; returns their figures.
    std::vector<Figures> checkTrips(const std::vector<Trip>& expected)
    {
        DbReader g = db.query(QStringLiteral(
            "SELECT g.TruckID, g.flgOrvane, g.StartTime, g.EndTime, "
            "(SELECT string_agg(CAST(d.DriverID AS varchar), ',' ORDER BY d.DriverID) FROM DriversOfOp d "
            " WHERE d.GeneralID=g.ID AND d.REC_DelFlag=0), "
            "(SELECT COUNT(*) FROM OpData o WHERE o.GeneralID=g.ID), g.Distance, g.AccFlow, g.Idling "
            "FROM General g ORDER BY g.StartTime, g.TruckID"));
        std::vector<Figures> figures;
        while (g.next()) {
            if (figures.size() >= expected.size()) {
                ADD_FAILURE() << "more than " << expected.size() << " trips";
                break;
            }
            const Trip& t = expected[figures.size()];
            SCOPED_TRACE(t.start.toStdString());
            EXPECT_EQ(NzText(g.value(0)), t.truck);
            EXPECT_EQ(NzText(g.value(1)), t.kind);
            // A logger trip starts where its track is trimmed, within the first minutes.
            EXPECT_TRUE(FormatDateTimeText(g.value(2).toDateTime()).startsWith(t.start))
                << FormatDateTimeText(g.value(2).toDateTime()).toStdString();
            EXPECT_LT(g.value(2).toDateTime().secsTo(g.value(3).toDateTime()), 11 * 3600);
            EXPECT_GT(g.value(2).toDateTime().secsTo(g.value(3).toDateTime()), 3600);
            EXPECT_EQ(NzText(g.value(4)), t.drivers);
            EXPECT_EQ(NzInteger(g.value(5)), t.pages);
            EXPECT_GT(NzNumber(g.value(6)), 25.0);
            figures.push_back({NzNumber(g.value(6)), NzNumber(g.value(7)), NzNumber(g.value(8))});
        }
        EXPECT_EQ(figures.size(), expected.size());
        return figures;
    }

    // The trip list as the program opens it on this database: the model and its tables from the
    // schema, the default week ending today. Its status bar counts one row per trip and driver.
    QString defaultWeekCount()
    {
        DataOpenSetup setup;
        FeatureFlags flags;
        setup.Options.SystemModel = DetectSystemModel(db, flags);
        setup.Options.HasDeliveryResults = flags.HasDeliveryResults;
        setup.Options.HasHighwayDistance = flags.HasHighwayDistance;
        setup.Options.HasSupplyFuel = flags.HasSupplyFuel;
        setup.Options.HasConsumpFuel = flags.HasConsumpFuel;
        setup.Db = &db;
        DataOpen list(setup);
        return list.findChild<QStatusBar*>(QStringLiteral("stBar"))->currentMessage();
    }

    QString everyTripRow()
    {
        return QStringLiteral("全%1件").arg(NzInteger(db.scalar(QStringLiteral(
            "SELECT COUNT(*) FROM DriversOfOp d JOIN General g ON g.ID=d.GeneralID WHERE d.REC_DelFlag=0"))));
    }

    static QString day(int offset)
    {
        return QDate::currentDate().addDays(-2 + offset).toString(QStringLiteral("yyyy/MM/dd "));
    }
};

TEST_F(DemoDataTest, FullSchemaGetsThreeLoggerDaysAllInTheDefaultWeek)
{
    QString output;
    ASSERT_EQ(runDemo(&output), 0) << output.toStdString() << serverLog().toStdString();

    DbReader m = db.query(QStringLiteral("SELECT ID, H_RES_01 FROM Trucks WHERE ID IN (101, 102) ORDER BY ID"));
    QStringList trucks;
    while (m.next())
        trucks << NzText(m.value(0)) + QLatin1Char(':') + NzText(m.value(1));
    EXPECT_EQ(trucks, (QStringList{QStringLiteral("101:DEMO"), QStringLiteral("102:DEMO")}));
    bool ok = false;
    EXPECT_EQ(NzInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Criterion WHERE CriterionID='DEMO'"), {}, &ok)), 1);

    const std::vector<Figures> f = checkTrips({
        {"101", "100", day(0) + "08:3", "201", 1},
        {"102", "100", day(1) + "09:0", "202", 1},
        {"101", "100", day(1) + "13:0", "201", 1},
    });
    ASSERT_EQ(f.size(), 3u) << output.toStdString();
    EXPECT_NE(f[0].distance, f[1].distance);
    EXPECT_NE(f[1].distance, f[2].distance);
    EXPECT_NE(f[0].distance, f[2].distance);
    EXPECT_EQ(defaultWeekCount(), everyTripRow());
    EXPECT_EQ(everyTripRow(), QStringLiteral("全3件"));
}

TEST_F(DemoDataTest, ClassicModelGetsThreeCardsThatDifferAllInTheDefaultWeek)
{
    makeClassic();
    QString output;
    ASSERT_EQ(runDemo(&output), 0) << output.toStdString() << serverLog().toStdString();

    const std::vector<Figures> f = checkTrips({
        {"101", "1", day(0) + "08:00:00", "201", 1},
        {"102", "0", day(0) + "22:00:00", "202", 2},
        {"101", "1", day(1) + "07:00:00", "201,202", 1},
    });
    ASSERT_EQ(f.size(), 3u) << output.toStdString();
    for (size_t i = 0; i < f.size(); ++i) {
        for (size_t j = i + 1; j < f.size(); ++j) {
            EXPECT_GT(std::abs(f[i].distance - f[j].distance), 5.0) << i << " and " << j;
            EXPECT_GT(std::abs(f[i].fuel - f[j].fuel), 0.5) << i << " and " << j;
        }
    }
    // The second vehicle has no fuel meter: its night run is the demo's trip whose fuel the
    // office enters by hand (燃料入力); the others carry measured fuel.
    EXPECT_EQ(f[1].fuel, 0.0);
    EXPECT_GT(f[0].fuel, 0.0);
    EXPECT_GT(f[2].fuel, 0.0);
    // Engine-off rests leave some stopped time without idling.
    EXPECT_LT(std::min({f[0].idling, f[1].idling, f[2].idling}), 100.0);
    EXPECT_GT(std::min({f[0].idling, f[1].idling, f[2].idling}), 0.0);
    EXPECT_EQ(defaultWeekCount(), everyTripRow());
    EXPECT_EQ(everyTripRow(), QStringLiteral("全4件")); // the third card has two drivers

    // Every roll-call answer names a question of the stored set, so 点呼結果 shows its text.
    LoadTenkoQuestions(db, true, TenkoQuestions());
    DbReader a = db.query(QStringLiteral("SELECT DISTINCT TenkoID, SeqNo FROM TenkoAns ORDER BY TenkoID, SeqNo"));
    QStringList questions;
    while (a.next())
        questions << GetRollCallQuestionText(qint32(NzInteger(a.value(0))), qint32(NzInteger(a.value(1))));
    EXPECT_EQ(questions, (QStringList{QStringLiteral("体調は良好ですか"), QStringLiteral("睡眠は十分にとりましたか")}));
    TenkoQuestions().clear();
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
    EXPECT_TRUE(output.contains(QStringLiteral("logger track 1 was not imported"))) << output.toStdString();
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
