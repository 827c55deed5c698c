// A generated card imported by the real import server over TCP: the progress records, the trip
// identifier, every table's rows against what the generator wrote; a repeated card refused, a
// corrupt one failed without a row, and a server killed inside the registration leaving nothing.
#include "core/DbConnection.h"
#include "core/DbFailure.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "ImportRequest.h"
#include "platform/IniFile.h"
#include "support/CuttingProxy.h"
#include "support/ImportServer.h"
#include "support/LockWaits.h"
#include "support/TestDb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Sends a card request and collects the records up to the final one; with stopAtCode, up to
// that progress code instead.
QList<QStringList> Import(QTcpSocket& client, const QString& folder, int stopAtCode = 0, int ms = 120000)
{
    return SendImportRequest(client, {QStringLiteral("read"), folder, QStringLiteral("0")}, stopAtCode, ms);
}

class ImportKvxTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;
    DbConnection gate;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        // The vehicle of the generated card, with an evaluation template named in another case than the
        // template row, and its driver.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, ?, 'Standard')"),
                               {QStringLiteral("品川100あ1")}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0, REC_Update) "
                                              "VALUES ('STANDARD', 3.25, '2021-03-05 10:00:00')")));
    }

    qint64 Count(const QString& sql, const QVariantList& params = {})
    {
        bool ok = false;
        const QVariant v = db.scalar(sql, params, &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << db.lastError().toStdString();
        return NzInteger(v);
    }

    // Every COMMIT that registers a trip is held at a deferred trigger until Release(): the
    // commit of a slow disk, or of a replica that must confirm it, for as long as a test needs.
    void HoldCommits()
    {
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE FUNCTION zz_held_commit() RETURNS trigger AS $$ BEGIN "
                                              "PERFORM pg_advisory_xact_lock_shared(4242); RETURN NULL; END $$ "
                                              "LANGUAGE plpgsql")));
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE CONSTRAINT TRIGGER zz_held_commit AFTER INSERT ON General "
                                              "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION zz_held_commit()")));
        ASSERT_TRUE(gate.open(tdb.connectionString(), DbEngine::PostgreSql));
        ASSERT_TRUE(gate.execute(QStringLiteral("SELECT pg_advisory_lock(4242)")));
    }
    void Release() { gate.close(); }
    // Sessions of other programs that wait for a lock, and those of them held in their COMMIT.
    qint64 Waiting(bool commits = false) { return SessionsWaitingForLock(db, commits); }
    static bool WaitFor(const std::function<bool()>& condition) { return WaitUntil(condition); }
    static void Send(QTcpSocket& client, const QString& folder)
    {
        WriteImportRequest(client, {QStringLiteral("read"), folder, QStringLiteral("0")});
    }

    void KillDuringCommitAndSendAgain()
    {
        HoldCommits();
        ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
        QTcpSocket client;
        ASSERT_TRUE(server.start(client)) << server.log().toStdString();
        cardgen::WriteCardFolder(cardgen::DemoScript(1, 2), server.workFolder());
        Send(client, server.workFolder());
        ASSERT_TRUE(WaitFor([&] { return Waiting(true) == 1; })) << server.log().toStdString();
        server.process().kill();
        ASSERT_TRUE(server.process().waitForFinished(5000));

        QTcpSocket again;
        ASSERT_TRUE(server.start(again)) << server.log().toStdString();
        Send(again, server.workFolder());
        ASSERT_TRUE(WaitFor([&] { return Waiting() == 2; })) << server.log().toStdString();
        Release();
        const QList<QStringList> records = CollectImportRecords(again);
        ASSERT_FALSE(records.isEmpty());
        const qint64 id = Count(QStringLiteral("SELECT MAX(ID) FROM General"));
        EXPECT_EQ(records.back().value(2), QStringLiteral("すでに運行ID:%1として記録されています").arg(id))
            << server.log().toStdString();
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OpData")), 2);
    }

    qint64 TripRows()
    {
        qint64 n = 0;
        for (const char* t : {"General", "OpData", "OpDataSub", "EventLog", "DriversOfOp", "CruisingSpeed", "RevValue",
                              "PeakOfRev", "GSensorAV", "DriversTime", "TenkoLog", "TenkoAns", "CriterionHistory"})
            n += Count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t));
        return n;
    }
};

TEST_F(ImportKvxTest, CardIsRegisteredWholeOnceAndACorruptOneLeavesNothing)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();

    // A card whose header cannot be read: failure records, no row, the folder kept.
    cardgen::WriteCardFolder(cardgen::DemoScript(1, 3), work);
    QFile header(work + QStringLiteral("/events/header.dat"));
    ASSERT_TRUE(header.open(QIODevice::WriteOnly | QIODevice::Truncate));
    header.write("garbage\r\n");
    header.close();
    QList<QStringList> records = Import(client, work);
    EXPECT_EQ(ImportCodes(records), (QStringList{"2", "93"})) << server.log().toStdString();
    EXPECT_EQ(TripRows(), 0);
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/events/header.dat")));

    // The same card whole: progress in order, one trip (card data is one operation), the rows.
    const cardgen::Written w = cardgen::WriteCardFolder(cardgen::DemoScript(1, 3), work);
    ASSERT_EQ(w.Pages, 3);
    records = Import(client, work);
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "3", "4", "5", "6", "I"})) << server.log().toStdString();
    const QStringList result = records.back();
    EXPECT_EQ(result.value(1), QString::number(result.value(1).toInt()));   // one identifier
    EXPECT_EQ(result.value(2), QStringLiteral("101"));
    const int id = result.value(1).toInt();
    ASSERT_GT(id, 0);
    EXPECT_FALSE(QFileInfo::exists(work)) << "the work folder goes once the trip is committed";

    // The header row against the script: distance counter (it wraps) and maximum speed.
    int64_t wrap = 0, previous = -1;
    int maxSpeed = 0;
    for (const cardgen::Sample& s : w.Samples) {
        int64_t c = s.Distance + wrap;
        if (c < previous) {
            c += 65536;
            wrap += 65536;
        }
        previous = c;
        maxSpeed = std::max(maxSpeed, s.Speed);
    }
    DbReader g = db.query(QStringLiteral("SELECT Distance, MaxSpeed, StartTime, EndTime, flgOrvane, LockFlag FROM General WHERE ID=?"),
                          {id});
    ASSERT_TRUE(g.next());
    // Counted from the trip's first record, whatever the card's counter showed then.
    EXPECT_NEAR(NzNumber(g.value(0)), (previous - w.Samples.front().Distance) / 10.0, 0.15);
    EXPECT_EQ(g.value(1).toInt(), maxSpeed);
    EXPECT_EQ(FormatDateTimeText(g.value(2).toDateTime()), FormatDateTimeText(w.Start));
    EXPECT_EQ(FormatDateTimeText(g.value(3).toDateTime()), FormatDateTimeText(w.End));
    EXPECT_EQ(g.value(4).toInt(), 1);
    EXPECT_EQ(g.value(5).toInt(), 4);

    // One day page per calendar day; every recorded second's speed in its byte, and the engine speed.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OpData WHERE GeneralID=?"), {id}), 3);
    DbReader pages = db.query(QStringLiteral("SELECT Page, RecStart, RecEnd, Speed, Revolution FROM OpData WHERE GeneralID=? ORDER BY Page"),
                              {id});
    size_t sample = 0;
    int checked = 0;
    bool pageStartsInGap = false;
    while (pages.next()) {
        const QDateTime start = WallTime(pages.value(1).toDateTime().date(), pages.value(1).toDateTime().time());
        const QDateTime end = WallTime(pages.value(2).toDateTime().date(), pages.value(2).toDateTime().time());
        const QByteArray speed = pages.value(3).toByteArray();
        const QByteArray rev = pages.value(4).toByteArray();
        ASSERT_EQ(speed.size(), start.secsTo(end) + 1) << pages.value(0).toInt();
        ASSERT_EQ(rev.size(), speed.size());
        for (; sample < w.Samples.size() && w.Samples[sample].Time <= end; ++sample, ++checked) {
            const cardgen::Sample& s = w.Samples[sample];
            const qint64 k = start.secsTo(s.Time);
            // Every record keeps its own second, also one closing a recorder-off gap and one on a
            // day page that begins inside the gap (the demo has one over midnight).
            const bool firstOnPage = sample == 0 || w.Samples[sample - 1].Time < start;
            const qint64 since = firstOnPage ? k : w.Samples[sample - 1].Time.secsTo(s.Time);
            pageStartsInGap = pageStartsInGap || (firstOnPage && since >= 4);
            const std::string at = FormatDateTimeText(s.Time).toStdString();
            ASSERT_EQ(uint8_t(speed[k]), s.Speed) << at;
            ASSERT_EQ(uint8_t(rev[k]), s.Revolution) << at;
        }
    }
    EXPECT_EQ(size_t(checked), w.Samples.size());
    EXPECT_TRUE(pageStartsInGap) << "the demo card no longer has a gap over midnight";

    // The other tables of the trip.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OpDataSub WHERE GeneralID=?"), {id}), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=? AND EventNo=62"), {id}),
              qint64(w.Tolls.size()));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=? AND EventNo=65"), {id}),
              std::count_if(w.Events.begin(), w.Events.end(), [](const cardgen::EventLine& e) { return e.Code == 65; }));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DriversOfOp WHERE GeneralID=? AND DriverID=201"), {id}), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DriversTime WHERE GeneralID=? AND DriverID=201"), {id}), 1);
    for (const char* t : {"CruisingSpeed", "RevValue", "PeakOfRev", "GSensorAV", "CriterionHistory"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t) + QStringLiteral(" WHERE GeneralID=?"), {id}), 1)
            << t;
    EXPECT_FLOAT_EQ(NzSingle(db.scalar(QStringLiteral("SELECT Mil0 FROM CriterionHistory WHERE GeneralID=?"), {id})), 3.25f);
    // Stored under the history name the analysis program compares with.
    EXPECT_EQ(NzText(db.scalar(QStringLiteral("SELECT CriterionID FROM CriterionHistory WHERE GeneralID=?"), {id})),
              QStringLiteral("210305_STANDARD"));
    qint64 answers = 0;
    for (const cardgen::CallLine& c : w.Calls)
        answers += qint64(c.Answers.size());
    const qint64 calls = Count(QStringLiteral("SELECT COUNT(*) FROM TenkoLog WHERE GeneralID=?"), {id});
    EXPECT_GT(calls, 0);
    EXPECT_EQ(calls, qint64(w.Calls.size()));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TenkoAns a JOIN TenkoLog l ON l.TenkoLogID=a.TenkoLogID "
                                   "WHERE l.GeneralID=?"),
                    {id}),
              answers);

    // The same card again is refused as registered and changes nothing.
    const qint64 before = TripRows();
    cardgen::WriteCardFolder(cardgen::DemoScript(1, 3), work);
    records = Import(client, work);
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "93"}));
    EXPECT_EQ(records.back().value(2),
              QStringLiteral("すでに運行ID:") + QString::number(id) + QStringLiteral("として記録されています"));
    EXPECT_EQ(TripRows(), before);
}

TEST_F(ImportKvxTest, ServerKilledInsideTheRegistrationLeavesNoRow)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    cardgen::WriteCardFolder(cardgen::DemoScript(1, 2), server.workFolder());

    // Hold the registration at its criterion-history row, after the trip's other rows.
    DbConnection blocker;
    ASSERT_TRUE(blocker.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(blocker.beginTransaction());
    ASSERT_TRUE(blocker.execute(QStringLiteral("LOCK TABLE CriterionHistory IN ACCESS EXCLUSIVE MODE")));

    const QList<QStringList> records = Import(client, server.workFolder(), 5);
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "3", "4", "5"})) << server.log().toStdString();
    const QString waiting = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() "
                                           "AND wait_event_type='Lock'");
    QDeadlineTimer deadline(30000);
    while (Count(waiting) == 0 && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(Count(waiting), 1) << "the registration never reached the locked table";

    server.process().kill();
    ASSERT_TRUE(server.process().waitForFinished(5000));
    ASSERT_TRUE(blocker.rollback());
    blocker.close();
    // The server's session ends once it finds its client gone; then nothing of the trip is left.
    const QString others = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() "
                                          "AND pid<>pg_backend_pid()");
    QDeadlineTimer gone(30000);
    while (Count(others) > 0 && !gone.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(Count(others), 0);
    EXPECT_EQ(TripRows(), 0);
}

// The answer to the COMMIT is lost while the server is still committing: the server is asked
// until it knows, and the trip is told registered. The same card sent to another server
// meanwhile waits for that commit and is refused as registered: one trip.
TEST_F(ImportKvxTest, CommitWhoseAnswerIsLostIsToldOnceKnownAndTheSameCardMeanwhileIsRefused)
{
    HoldCommits();
    CuttingProxy proxy(quint16(qEnvironmentVariableIntValue("ZZ_PGPORT")));
    ASSERT_NE(proxy.port(), 0);
    ImportServer first(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX")), second(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    ASSERT_TRUE(first.connectDatabaseThrough(proxy.port()));
    QTcpSocket one, two;
    ASSERT_TRUE(first.start(one)) << first.log().toStdString();
    ASSERT_TRUE(second.start(two)) << second.log().toStdString();
    cardgen::WriteCardFolder(cardgen::DemoScript(1, 2), first.workFolder());
    cardgen::WriteCardFolder(cardgen::DemoScript(1, 2), second.workFolder());

    // The COMMIT statement itself (its text ends there), not the registration's READ COMMITTED.
    proxy.cutAfterSending(QByteArray("COMMIT", 7));
    Send(one, first.workFolder());
    ASSERT_TRUE(WaitFor([&] { return Waiting(true) == 1; })) << first.log().toStdString();
    Send(two, second.workFolder());
    ASSERT_TRUE(WaitFor([&] { return Waiting() == 2; })) << second.log().toStdString();
    Release();

    const QList<QStringList> told = CollectImportRecords(one);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.back().value(0), QStringLiteral("I")) << told.back().join(u'|').toStdString();
    for (const QStringList& r : told)
        EXPECT_FALSE(r.join(u'|').contains(QStringLiteral("もう一度実行してください"))) << r.join(u'|').toStdString();
    EXPECT_TRUE(proxy.waitUntilServerDone()) << "the COMMIT was not cut";
    const QList<QStringList> refused = CollectImportRecords(two);
    ASSERT_EQ(ImportCodes(refused), (QStringList{"2", "3", "4", "5", "91"})) << second.log().toStdString();
    EXPECT_EQ(refused.back().value(2), QStringLiteral("すでに運行ID:") + told.back().value(1) +
                                           QStringLiteral("として記録されています"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OpData")), 2);
    EXPECT_TRUE(QFileInfo::exists(second.workFolder())) << "a refused card's folder stays";
}

// The server is killed while its COMMIT is at work and the card is sent again at once to the
// server started anew: the second registration waits for the first to end and is refused.
TEST_F(ImportKvxTest, ServerKilledDuringItsCommitAndTheCardSentAgainAtOnceIsOneTrip)
{
    KillDuringCommitAndSendAgain();
}

// The same when the database's sessions start in REPEATABLE READ: the registration sets its own
// isolation, so its look for the trip after the vehicle's lock still sees the first one's COMMIT.
TEST_F(ImportKvxTest, OneTripWhateverTheDatabasesDefaultIsolation)
{
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER DATABASE %1 SET default_transaction_isolation = 'repeatable read'")
                               .arg(tdb.name())));
    KillDuringCommitAndSendAgain();
}

// A server killed after its COMMIT, before its finishing steps: the card sent again is not
// refused as registered; it has its photos saved, its accounting CSV written and its folder
// deleted, and stays one trip. The server is killed at the first file it removes in the image
// folder: an older copy of the card's photo that the saving replaces. Also when the steps after
// the header moved the trip's end: a record end a day before the header's end, a header end
// past the card's last day.
enum class HeaderEnd { AsRecorded, DayAfterTheRecordEnd, Year2099 };

class KilledAfterCommit : public ImportKvxTest, public ::testing::WithParamInterface<HeaderEnd> {};

TEST_P(KilledAfterCommit, TheCardSentAgainHasItsFinishingStepsDoneOnce)
{
    QTemporaryDir images, csv;
    ASSERT_TRUE(db.execute(QStringLiteral("SELECT setval('general_id_seq', 700)")));
    const QString photos = images.filePath(QStringLiteral("20190402_101_701"));
    ASSERT_TRUE(QDir().mkpath(photos));
    auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(writeFile(photos + QStringLiteral("/pic_1.gz"), "older copy"));

    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    const QString image = QStringLiteral("AllUser\\Vantelo\\Image");
    IniFile(server.settingsFile()).write(image, QStringLiteral("ENABLE"), QStringLiteral("True"));
    IniFile(server.settingsFile()).write(image, QStringLiteral("DIR"), images.path());
    const QString quorba = QFileInfo(server.workFolder()).path() + QStringLiteral("/QUORBA");
    ASSERT_TRUE(QDir().mkpath(quorba));
    ASSERT_TRUE(writeFile(quorba + QStringLiteral("/QUORBA.INI"),
                          "[Config]\r\nCsvType=1\r\nCsvFolder=" + csv.path().toUtf8() + "\r\n"));
    const QProcessEnvironment plain = server.process().processEnvironment();
    QProcessEnvironment killing = plain;
    killing.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZZ_KILL_AFTER_UNLINK));
    killing.insert(QStringLiteral("ZZ_KILL_UNDER"), images.path() + u'/');
    killing.insert(QStringLiteral("ZZ_KILL_AFTER"), QStringLiteral("1"));
    server.process().setProcessEnvironment(killing);

    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const cardgen::Written card = cardgen::WriteCardFolder(cardgen::DemoScript(0, 2), server.workFolder());
    const QString format = QStringLiteral("yyyy/MM/dd HH:mm:ss");
    const QString tail = QStringLiteral(",101,201,0");
    if (GetParam() == HeaderEnd::DayAfterTheRecordEnd)
        cardgen::WriteTextLines(server.workFolder(), QStringLiteral("events/header.dat"),
                                {card.Start.toString(format) + tail, card.End.addDays(1).toString(format) + tail});
    if (GetParam() == HeaderEnd::Year2099)
        cardgen::WriteTextLines(server.workFolder(), QStringLiteral("events/header.dat"),
                                {card.Start.toString(format) + tail, QStringLiteral("2099/01/01 00:00:00") + tail});
    ASSERT_TRUE(writeFile(server.workFolder() + QStringLiteral("/pic_1.gz"), "the card's photo"));
    Send(client, server.workFolder());
    ASSERT_TRUE(server.process().waitForFinished(120000));
    ASSERT_EQ(server.process().exitStatus(), QProcess::CrashExit) << server.log().toStdString();
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1) << server.log().toStdString();
    ASSERT_EQ(Count(QStringLiteral("SELECT MAX(ID) FROM General")), 701);

    server.process().setProcessEnvironment(plain);
    QTcpSocket again;
    ASSERT_TRUE(server.start(again)) << server.log().toStdString();
    const QList<QStringList> records = Import(again, server.workFolder());
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.back().mid(0, 2), (QStringList{"I", "701"})) << records.back().join(u'|').toStdString()
                                                                  << server.log().toStdString();
    QFile photo(photos + QStringLiteral("/pic_1.gz"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll(), QByteArray("the card's photo"));
    QStringList written;
    for (QDirIterator it(csv.path(), {QStringLiteral("*.CSV")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        written << QFileInfo(it.next()).fileName();
    EXPECT_EQ(written, QStringList{QStringLiteral("000700020120190401220" "0.CSV")});
    EXPECT_FALSE(QFileInfo::exists(server.workFolder() + QStringLiteral("/events"))) << "the folder is deleted";
    EXPECT_FALSE(QFileInfo::exists(server.workFolder() + QStringLiteral("/.kvx_finishing")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OpData WHERE GeneralID=701")), 2);
}

INSTANTIATE_TEST_SUITE_P(HeaderEnds, KilledAfterCommit,
                         ::testing::Values(HeaderEnd::AsRecorded, HeaderEnd::DayAfterTheRecordEnd, HeaderEnd::Year2099),
                         [](const ::testing::TestParamInfo<HeaderEnd>& info) {
                             switch (info.param) {
                             case HeaderEnd::AsRecorded: return std::string("AsRecorded");
                             case HeaderEnd::DayAfterTheRecordEnd: return std::string("DayAfterTheRecordEnd");
                             case HeaderEnd::Year2099: return std::string("Year2099");
                             }
                             return std::string();
                         });

// A registration whose COMMIT failed leaves its finishing mark in the folder; a copy of the card
// registered meanwhile has its own finishing steps. The first folder sent again is refused as
// registered at the header step (its end moved by a record end a day before the header's),
// not given the copy's finishing steps a second time.
TEST_F(ImportKvxTest, AMarkOfARegistrationThatDidNotCommitDoesNotFinishACopysTrip)
{
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE FUNCTION zz_refuse() RETURNS trigger AS $$ BEGIN "
                                          "RAISE EXCEPTION 'refused at commit'; END $$ LANGUAGE plpgsql")));
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE CONSTRAINT TRIGGER zz_refuse AFTER INSERT ON General "
                                          "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION zz_refuse()")));
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const cardgen::Written card = cardgen::WriteCardFolder(cardgen::DemoScript(0, 2), work);
    const QString format = QStringLiteral("yyyy/MM/dd HH:mm:ss");
    cardgen::WriteTextLines(work, QStringLiteral("events/header.dat"),
                            {card.Start.toString(format) + QStringLiteral(",101,201,0"),
                             card.End.addDays(1).toString(format) + QStringLiteral(",101,201,0")});
    const QList<QStringList> failed = Import(client, work);
    ASSERT_FALSE(failed.isEmpty());
    ASSERT_EQ(failed.back().value(1), QStringLiteral("91")) << failed.back().join(u'|').toStdString();
    ASSERT_TRUE(QFileInfo::exists(work + QStringLiteral("/.kvx_finishing")));
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TRIGGER zz_refuse ON General")));

    // The copy, sent from the same place while the first folder is kept aside.
    const QString aside = work + QStringLiteral("_aside");
    ASSERT_TRUE(QDir().rename(work, aside));
    cardgen::WriteCardFolder(cardgen::DemoScript(0, 2), work);
    const QList<QStringList> copy = Import(client, work);
    ASSERT_FALSE(copy.isEmpty());
    ASSERT_EQ(copy.back().value(0), QStringLiteral("I")) << copy.back().join(u'|').toStdString();
    const QString id = copy.back().value(1);

    QDir(work).removeRecursively();
    ASSERT_TRUE(QDir().rename(aside, work));
    const QList<QStringList> again = Import(client, work);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(again.back().mid(0, 3), (QStringList{"J", "93", QStringLiteral("すでに運行ID:%1として記録されています").arg(id)}))
        << again.back().join(u'|').toStdString() << server.log().toStdString();
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/events"))) << "the folder is kept";
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
}

// A COMMIT that answered is committed: the row check after it that cannot run (the session's
// search path gone at the commit) does not turn the registered trip into a failure.
TEST_F(ImportKvxTest, CommitThatAnsweredIsRegisteredWhenTheCheckAfterItCannotRun)
{
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE FUNCTION zz_lose_path() RETURNS trigger AS $$ BEGIN "
                                          "PERFORM set_config('search_path', 'zz_nowhere', false); RETURN NULL; END $$ "
                                          "LANGUAGE plpgsql")));
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE CONSTRAINT TRIGGER zz_lose_path AFTER INSERT ON General "
                                          "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION zz_lose_path()")));
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    cardgen::WriteCardFolder(cardgen::DemoScript(1, 2), server.workFolder());
    const QList<QStringList> records = Import(client, server.workFolder());
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.back().value(0), QStringLiteral("I")) << records.back().join(u'|').toStdString();
    EXPECT_EQ(records.back().value(1), QString::number(Count(QStringLiteral("SELECT MAX(ID) FROM General"))));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
}

// A failure tells the database's reason in Japanese, in brackets after what failed: a duplicate
// key, a time-out, a deferred check that fails at the COMMIT. Nothing is registered.
TEST_F(ImportKvxTest, FailureTellsTheDatabasesReason)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString raise = QStringLiteral("CREATE FUNCTION zz_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                         "'%1' USING ERRCODE = '%2'; END $$ LANGUAGE plpgsql");
    const struct {
        QStringList setUp;
        const char* message;
    } cases[] = {
        {{QStringLiteral("CREATE UNIQUE INDEX zz_one_page ON OpData (GeneralID)")},
         "OpDataテーブルに追加できません（同じキーのデータがすでにデータベースにあるため、登録できませんでした。）"},
        {{raise.arg(QStringLiteral("canceling statement due to statement timeout"), QStringLiteral("query_canceled")),
          QStringLiteral("CREATE TRIGGER zz_refuse BEFORE INSERT ON CruisingSpeed FOR EACH ROW EXECUTE FUNCTION zz_refuse()")},
         "CruisingSpeedテーブルに追加できません（データベースの処理が制限時間内に終わらなかったため、処理を中止しました。）"},
        {{raise.arg(QStringLiteral("refused at commit"), QStringLiteral("check_violation")),
          QStringLiteral("CREATE CONSTRAINT TRIGGER zz_refuse AFTER INSERT ON General DEFERRABLE INITIALLY DEFERRED "
                         "FOR EACH ROW EXECUTE FUNCTION zz_refuse()")},
         "DB異常、テーブル追加できません（データベースの検査条件に合わないため、登録できませんでした。）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        for (const QString& sql : c.setUp)
            ASSERT_TRUE(db.execute(sql)) << db.lastError().toStdString();
        cardgen::WriteCardFolder(cardgen::DemoScript(1, 2), server.workFolder());
        const QList<QStringList> records = Import(client, server.workFolder());
        ASSERT_FALSE(records.isEmpty());
        EXPECT_EQ(records.back().value(1), QStringLiteral("91"));
        EXPECT_EQ(records.back().value(2).toStdString(), std::string(c.message)) << server.log().toStdString();
        EXPECT_EQ(TripRows(), 0);
        ASSERT_TRUE(db.execute(QStringLiteral("DROP INDEX IF EXISTS zz_one_page")));
        ASSERT_TRUE(db.execute(QStringLiteral("DROP FUNCTION IF EXISTS zz_refuse CASCADE")));
    }
}

// A database failure in the header step (the duplicate check) is told the same way, on one line
// of Japanese without the driver's text: a column the check reads gone, and a database that ended
// the server's session and takes no new one. The server's log keeps each entry, driver text and
// all, on one line.
TEST_F(ImportKvxTest, HeaderStepFailureTellsTheDatabasesReasonOnOneLine)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    // Asked of the maintenance database: a session may not shut its own database.
    QString adminError;
    const auto allowConnections = [&](bool allow) {
        return TestDb::admin(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2")
                                 .arg(tdb.name(), QLatin1String(allow ? "true" : "false")),
                             &adminError);
    };
    const struct {
        QString breakIt;
        QString mendIt;
        QString message;
    } cases[] = {
        {QStringLiteral("ALTER TABLE General RENAME COLUMN StartTime TO zz_StartTime"),
         QStringLiteral("ALTER TABLE General RENAME COLUMN zz_StartTime TO StartTime"),
         QStringLiteral("二重取り込みエラー（データベースに必要な表または列がないため、処理を中止しました。）")},
        {QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                        "WHERE datname=current_database() AND pid<>pg_backend_pid()"),
         QString(), QStringLiteral("二重取り込みエラー（") + DbNotConnectedText() + u'）'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const bool cutOff = c.mendIt.isEmpty();
        if (cutOff) {
            ASSERT_TRUE(allowConnections(false)) << adminError.toStdString();
        }
        ASSERT_TRUE(db.execute(c.breakIt)) << db.lastError().toStdString();
        if (cutOff) {
            ASSERT_TRUE(WaitFor([&] {
                return Count(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                            "WHERE datname=current_database() AND pid<>pg_backend_pid()")) == 0;
            }));
        }
        cardgen::WriteCardFolder(cardgen::DemoScript(1, 2), server.workFolder());
        const QList<QStringList> records = Import(client, server.workFolder());
        ASSERT_TRUE(cutOff ? allowConnections(true) : db.execute(c.mendIt))
            << adminError.toStdString() << db.lastError().toStdString();
        ASSERT_FALSE(records.isEmpty());
        EXPECT_EQ(records.back().value(1), QStringLiteral("93"));
        EXPECT_EQ(records.back().value(2).toStdString(), c.message.toStdString()) << server.log().toStdString();
        EXPECT_EQ(TripRows(), 0);
    }
    const QString log = server.log();
    ASSERT_TRUE(log.endsWith(QStringLiteral("\r\n")));
    const QStringList entries = log.chopped(2).split(QStringLiteral("\r\n"));
    for (const QString& entry : entries)
        EXPECT_FALSE(entry.contains(u'\n') || entry.contains(u'\r')) << entry.toStdString();
    const auto check = std::find_if(entries.begin(), entries.end(), [](const QString& entry) {
        return entry.contains(QStringLiteral("CheckDataExist:3146:")) && entry.contains(QStringLiteral("starttime"), Qt::CaseInsensitive);
    });
    EXPECT_NE(check, entries.end()) << log.toStdString();
}

} // namespace
