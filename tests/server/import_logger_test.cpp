// A generated GPS-logger drive imported by the real import server over TCP: one trip per
// operation, its pages, events, places and distance; bad tracks refused without a row; a day
// that cannot be sampled left out; the track backed up. And the dump tool over the same files.
#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "fixtures/LoggerGenerator.h"
#include "KvxImportFixture.h"
#include "ImportRequest.h"
#include "server/KvxProtocol.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace kvx;

namespace {

QList<QStringList> ImportLogger(QTcpSocket& client, const QString& folder, int driver = 201)
{
    return SendImportRequest(client, {QStringLiteral("read"), folder, QStringLiteral("101"), QStringLiteral("100"),
                                      QString::number(driver), QStringLiteral("0"), QStringLiteral("1")});
}

class ImportLoggerTest : public KvxImportFixture {
protected:
    // A registered place at the first day's yard, where the drive logs on and the engine starts.
    void AddYardPlace()
    {
        QTemporaryDir scratch;
        const loggergen::Written w = loggergen::WriteTrackFolder(loggergen::DemoScript(1), scratch.path());
        ASSERT_FALSE(w.Records.empty());
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Places (ID,Name,Latitude,Longitude,REC_DelFlag) VALUES (77,?,?,?,0)"),
                               {QStringLiteral("車庫"), QStringLiteral("N") + FormatDmsText(w.Records[0].Latitude),
                                QStringLiteral("E") + FormatDmsText(w.Records[0].Longitude)}));
    }

    // PlaceID of the trip's first event of the code.
    qint64 FirstPlace(int id, int code)
    {
        return Count(QStringLiteral("SELECT PlaceID FROM EventLog WHERE GeneralID=? AND EventNo=? ORDER BY Date, SeqNo LIMIT 1"),
                     {id, code});
    }

    qint64 Count(const QString& sql, const QVariantList& params = {})
    {
        bool ok = false;
        const QVariant v = db.scalar(sql, params, &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << db.lastError().toStdString();
        return NzInteger(v);
    }
};

}

TEST_F(ImportLoggerTest, ThreeDayDriveBecomesThreeTrips)
{
    ASSERT_NO_FATAL_FAILURE(AddYardPlace());
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    {
        IniFile ini(server.settingsFile());
        const QString login = QStringLiteral("AllUser\\Vantelo\\Login");
        ini.write(login, QStringLiteral("EngineON_OFF_USE"), QStringLiteral("1"));
        for (const char* key : {"UmiHoseiSW", "HaneHoseiSW", "HaneMiHoseiSW", "SaihosokuHoseiSW"})
            ini.write(login, QString::fromLatin1(key), QStringLiteral("1"));
    }
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();

    // Refusals first: nothing registered.
    QFile(work + QStringLiteral("/MtkData")).open(QIODevice::WriteOnly);
    QList<QStringList> records = ImportLogger(client, work);
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "93"})) << server.log().toStdString();
    EXPECT_EQ(records.back().value(2), QStringLiteral("GPSデータが空です"));
    QFile::remove(work + QStringLiteral("/MtkData"));

    // Moving for less than three minutes: nothing usable, said with the no-data flag.
    loggergen::Script brief;
    brief.at(loggergen::JapanTime(2024, 3, 4, 8)).stop(10).drive(170, 40, 40);
    loggergen::WriteTrackFolder(brief, work);
    records = ImportLogger(client, work);
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "93"}));
    EXPECT_EQ(records.back().value(2), QStringLiteral("GPSロガーに有効データが記録されていません"));
    EXPECT_EQ(records.back().last(), QStringLiteral("True"));

    loggergen::WriteTrackFolder(loggergen::DemoScript(3), work);
    records = ImportLogger(client, work, 0);
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "93"}));
    EXPECT_EQ(records.back().value(2), QStringLiteral("選択された乗務員IDがゼロです"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 0);

    records = ImportLogger(client, work);
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "3", "4", "5", "6", "I"})) << server.log().toStdString();
    const QStringList ids = records.back().value(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    ASSERT_EQ(ids.size(), 3) << records.back().join(QLatin1Char('|')).toStdString();
    EXPECT_LT(ids[0].toInt(), ids[1].toInt());
    EXPECT_LT(ids[1].toInt(), ids[2].toInt());
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/MtkDataSat")));

    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        const int id = ids[d].toInt();
        DbReader g = db.query(QStringLiteral("SELECT Distance, flgOrvane, StartTime, EndTime, CntIdling FROM General WHERE ID=?"), {id});
        ASSERT_TRUE(g.next());
        EXPECT_GT(NzNumber(g.value(0)), 54.0);
        EXPECT_LT(NzNumber(g.value(0)), 64.0);
        EXPECT_EQ(NzInteger(g.value(1)), 100);
        EXPECT_EQ(g.value(2).toDateTime().time(), QTime(8, 1, 2));
        EXPECT_EQ(g.value(2).toDateTime().date(), QDate(2024, 3, 4 + d));
        EXPECT_EQ(g.value(3).toDateTime().date(), QDate(2024, 3, 4 + d));
        EXPECT_GE(NzInteger(g.value(4)), 1) << "the depot stop idles";
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OpData WHERE GeneralID=?"), {id}), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DriversOfOp WHERE GeneralID=?"), {id}), 1);
        for (int code : {1, 3, 51, 103, 104, 105, 106})
            EXPECT_GE(Count(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=? AND EventNo=?"), {id, code}), 1)
                << code;
    }
    // Delivery-results mode: the log-on and the engine start at the yard both name its place.
    EXPECT_EQ(FirstPlace(ids[0].toInt(), 1), 77);
    EXPECT_EQ(FirstPlace(ids[0].toInt(), 103), 77);

    // The same track again: refused, nothing added.
    loggergen::WriteTrackFolder(loggergen::DemoScript(3), work);
    records = ImportLogger(client, work);
    EXPECT_EQ(ImportCodes(records).last(), QStringLiteral("93"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 3);
}

TEST_F(ImportLoggerTest, WithoutDeliveryResultsAnUnsampledDayIsLeftOutAndTheTrackBackedUp)
{
    // Outside delivery-results mode the engine events still find their place (the server loads
    // all places for them), the log-on does not.
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE DeliveryResults")));
    ASSERT_NO_FATAL_FAILURE(AddYardPlace());
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTemporaryDir backup;
    {
        IniFile ini(server.settingsFile());
        ini.write(QStringLiteral("AllUser\\Vantelo\\Login"), QStringLiteral("EngineON_OFF_USE"), QStringLiteral("1"));
        ini.write(QStringLiteral("AllUser\\Vantelo\\LoggerSettings"), QStringLiteral("UseSatLimit"), QStringLiteral("4"));
        ini.write(QStringLiteral("AllUser\\Vantelo\\BkUp"), QStringLiteral("ENABLE"), QStringLiteral("1"));
        // A folder setting lives in the section of the login user.
        const QString user = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
        ini.write(user + QStringLiteral("\\Vantelo\\BkUp"), QStringLiteral("DIR"), backup.path());
    }
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();

    // The second day is logged with two satellites in use: every fix fails the satellite test,
    // so that operation has no sampled point although the split kept it.
    loggergen::Script script = loggergen::DemoScript(3);
    for (LogPoint& p : script.Points)
        if (p.UtcSeconds >= loggergen::JapanTime(2024, 3, 5) && p.UtcSeconds < loggergen::JapanTime(2024, 3, 6))
            p.SatInUse = 2;
    const loggergen::Written written = loggergen::WriteTrackFolder(script, work);
    const QString trackName = QFileInfo(written.File).fileName();
    QFile track(written.File);
    ASSERT_TRUE(track.open(QIODevice::ReadOnly));
    const QByteArray trackBytes = track.readAll();
    track.close();

    const QList<QStringList> records = ImportLogger(client, work);
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "3", "4", "5", "6", "I"})) << server.log().toStdString();
    const QStringList ids = records.back().value(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    ASSERT_EQ(ids.size(), 2) << records.back().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 2);
    const QDate dates[] = {QDate(2024, 3, 4), QDate(2024, 3, 6)};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        DbReader g = db.query(QStringLiteral("SELECT StartTime FROM General WHERE ID=?"), {ids[k].toInt()});
        ASSERT_TRUE(g.next());
        EXPECT_EQ(g.value(0).toDateTime().date(), dates[k]);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OpData WHERE GeneralID=?"), {ids[k].toInt()}), 1);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID NOT IN (SELECT ID FROM General)")), 0);
    EXPECT_EQ(FirstPlace(ids[0].toInt(), 103), 77);
    EXPECT_EQ(FirstPlace(ids[0].toInt(), 1), 0);

    // The work folder is gone; the track file was copied, byte for byte, into the backup folder.
    EXPECT_FALSE(QFileInfo::exists(written.File));
    QStringList copies;
    QDirIterator it(backup.path(), {trackName}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        copies << it.next();
    ASSERT_EQ(copies.size(), 1) << server.log().toStdString();
    EXPECT_TRUE(copies[0].contains(QStringLiteral("/BKUP"))) << copies[0].toStdString();
    QFile copy(copies[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), trackBytes);
}

TEST_F(ImportLoggerTest, DamagedDatesInAPlainTrackAreSkippedAndTheRestRegistered)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();

    // A plain "MtkData" (the file the roll-over fix applies to) with absurd dates among sound
    // records: before the first, in the middle of the drive, after the last.
    loggergen::Script script = loggergen::DemoScript(1);
    script.Satellites = false;
    const double damaged[] = {-9e18, 9e18, std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    auto writeDamaged = [&](bool keepSound) {
        const loggergen::Written w = loggergen::WriteTrackFolder(script, work);
        std::vector<TrackPoint> records = keepSound ? w.Records : std::vector<TrackPoint>{};
        for (size_t k = 0; k < std::size(damaged); ++k) {
            TrackPoint bad = w.Records[k];
            bad.Time = damaged[k];
            const size_t at = k % 3 == 0 ? 0 : k % 3 == 1 ? records.size() / 2 : records.size();
            records.insert(records.begin() + std::ptrdiff_t(at), bad);
        }
        QFile f(w.File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const TrackPoint& p : records) {
            char b[kTrackRecordSize];
            EncodeTrackRecord(p, false, b);
            f.write(b, kTrackRecordSize);
        }
    };

    ASSERT_NO_FATAL_FAILURE(writeDamaged(true));
    QList<QStringList> records = ImportLogger(client, work);
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "3", "4", "5", "6", "I"})) << server.log().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General WHERE StartTime >= '2024-03-04' AND EndTime < '2024-03-05'")), 1);
    const QString log = server.log();
    EXPECT_GE(log.count(QStringLiteral("読み飛ばしました")), int(std::size(damaged))) << log.toStdString();

    // Nothing sound at all: a clear refusal, nothing registered.
    ASSERT_NO_FATAL_FAILURE(writeDamaged(false));
    records = ImportLogger(client, work);
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "93"})) << server.log().toStdString();
    EXPECT_EQ(records.back().value(2), QStringLiteral("GPSデータファイルに異常があります"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
}

TEST(LoggerDump, CarddumpLeavesTheUsersSettingsFileAlone)
{
    // The readers write a missing "OptLimitSpeed" back; the dump tool must not do that to the
    // user's own settings.
    QTemporaryDir home, folder;
    const QString settingsDir = home.filePath(QStringLiteral("Documents/ZozevuzevaZar"));
    ASSERT_TRUE(QDir().mkpath(settingsDir));
    const QByteArray settings = "[AllUser\\Vantelo\\Login]\r\nUmiHoseiSW=1\r\n";
    QFile file(settingsDir + QStringLiteral("/ZizodAzuda.int"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(settings);
    file.close();
    loggergen::WriteTrackFolder(loggergen::DemoScript(1), folder.path());

    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("ZZ_SETTINGS_DIR"));
    dump.setProcessEnvironment(env);
    dump.start(QStringLiteral(ZZ_BIN_DIR "/carddump"), {folder.path(), QStringLiteral("100")});
    ASSERT_TRUE(dump.waitForFinished(60000));
    const QString out = QString::fromUtf8(dump.readAllStandardOutput());
    EXPECT_EQ(dump.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("day 0"))) << out.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), settings.toStdString());
}
