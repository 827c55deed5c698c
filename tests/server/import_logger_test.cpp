// A generated GPS-logger drive imported by the real import server over TCP: one trip per
// operation, its pages, events, places and distance; bad tracks refused without a row; a day
// that cannot be sampled left out; the track backed up. And the dump tool over the same files.
#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "fixtures/LoggerGenerator.h"
#include "KvxImportFixture.h"
#include "ImportRequest.h"
#include "RegisteredTrip.h"
#include "server/KvxProtocol.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QDeadlineTimer>
#include <QtEndian>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace kvx;

namespace {

// A drive of about an hour from `hour` o'clock: standing half a minute, up to 45 km/h in a
// minute, at 45 km/h, down again in a minute, standing a minute.
loggergen::Script HourDrive(int hour, int cruise = 3480)
{
    loggergen::Script s;
    s.at(loggergen::JapanTime(2024, 3, 4, hour));
    s.stop(30).drive(60, 0, 45).drive(cruise, 45, 45).drive(60, 45, 0).stop(60);
    return s;
}

std::vector<TrackPoint> Without(std::vector<TrackPoint> records, std::vector<size_t> drop)
{
    std::sort(drop.rbegin(), drop.rend());
    for (size_t i : drop)
        records.erase(records.begin() + std::ptrdiff_t(i));
    return records;
}

std::vector<TrackPoint> Joined(std::vector<TrackPoint> a, const std::vector<TrackPoint>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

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

    // The trip's figures as registered, one text per column.
    QStringList Figures(int id)
    {
        static const char* const columns[] = {"StartTime", "EndTime", "Distance", "DrvTime", "Waiting", "IdlingTime",
                                              "MaxSpeed", "CntIdling", "Dist0", "Dist20", "Dist40", "Dist60", "Dist80",
                                              "EnergyLoss20", "EnergyLoss40", "EnergyLoss60", "EnergyLoss80", "AvgMileage"};
        QStringList out;
        DbReader r = db.query(QStringLiteral("SELECT * FROM General WHERE ID=?"), {id});
        EXPECT_TRUE(r.next());
        for (const char* c : columns)
            out << QLatin1String(c) + u'=' + r.value(QLatin1String(c)).toString();
        return out;
    }

    // Imports the records; the registered trips' IDs (empty when refused) and the notes told.
    std::vector<int> Import(QTcpSocket& client, const QString& work, const std::vector<TrackPoint>& records,
                            QStringList* told = nullptr)
    {
        std::vector<int> ids;
        EXPECT_TRUE(loggergen::WriteTrackRecords(work, records));
        const QList<QStringList> replies = ImportLogger(client, work);
        if (told)
            *told = ImportWarnings(replies);
        if (replies.isEmpty() || replies.back().value(0) != QLatin1String("I"))
            return ids;
        for (const QString& id : replies.back().value(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids.push_back(id.toInt());
        return ids;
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
    // The first day's sea excursion (three fixes) and speed spike are fixes no vehicle makes: told.
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "3", "4", "5", "6", "0", "I"})) << server.log().toStdString();
    EXPECT_TRUE(ImportWarnings(records).join(u'|').contains(QStringLiteral("前後の位置と合わない位置または速度の記録が4件")))
        << ImportWarnings(records).join(u'|').toStdString();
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
    // The first day's sea excursion (three fixes) and speed spike are fixes no vehicle makes: told.
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "3", "4", "5", "6", "0", "I"})) << server.log().toStdString();
    EXPECT_TRUE(ImportWarnings(records).join(u'|').contains(QStringLiteral("前後の位置と合わない位置または速度の記録が4件")))
        << ImportWarnings(records).join(u'|').toStdString();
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
    // The first day's sea excursion (three fixes) and speed spike are fixes no vehicle makes: told.
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "3", "4", "5", "6", "0", "I"})) << server.log().toStdString();
    EXPECT_TRUE(ImportWarnings(records).join(u'|').contains(QStringLiteral("前後の位置と合わない位置または速度の記録が4件")))
        << ImportWarnings(records).join(u'|').toStdString();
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

TEST_F(ImportLoggerTest, AFixOutOfOrderLosesOnlyItselfAndOnlyARestartSplitsTheLog)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();

    const std::vector<TrackPoint> nine = loggergen::TrackRecords(HourDrive(9)), eleven = loggergen::TrackRecords(HourDrive(11));
    const size_t n = nine.size();
    auto reversedFives = [&] {   // five fixes in reverse order every 200: the four that step back are lost
        std::vector<TrackPoint> r = nine;
        std::vector<size_t> lost;
        for (size_t i = 200; i + 200 < n; i += 200) {
            std::reverse(r.begin() + std::ptrdiff_t(i), r.begin() + std::ptrdiff_t(i + 5));
            for (size_t k = i; k < i + 4; ++k)
                lost.push_back(k);
        }
        return std::pair(r, lost);
    };
    auto swappedPairs = [&] {   // two fixes swapped every 150: the later one, logged first, stays
        std::vector<TrackPoint> r = nine;
        std::vector<size_t> lost;
        for (size_t i = 150; i + 150 < n; i += 150) {
            std::swap(r[i], r[i + 1]);
            lost.push_back(i);
        }
        return std::pair(r, lost);
    };
    auto misdated = [&](double days) {
        std::vector<TrackPoint> r = nine;
        r[1000].Time += days;
        return r;
    };
    // Fixes in..in+count-1 dated `by` seconds off.
    auto shifted = [](std::vector<TrackPoint> r, size_t from, size_t count, int64_t by) {
        for (size_t k = from; k < from + count && k < r.size(); ++k)
            r[k].Time += double(by) / 86400;
        return r;
    };
    auto places = [](size_t from, size_t count) {
        std::vector<size_t> v;
        for (size_t k = from; k < from + count; ++k)
            v.push_back(k);
        return v;
    };
    // Three hours at 45 km/h from 08:00; the clock set back an hour after two of them, so the
    // third reads 09:00:01 on.
    loggergen::Script three;
    three.at(loggergen::JapanTime(2024, 3, 4, 8)).stop(30).drive(60, 0, 45).drive(10710, 45, 45).drive(60, 45, 0).stop(60);
    const std::vector<TrackPoint> threeHours = loggergen::TrackRecords(three);
    const size_t at10 = 7200;
    ASSERT_EQ(std::llround((threeHours[at10].Time - threeHours[0].Time) * 86400), 7200);
    const std::vector<TrackPoint> setBack = shifted(threeHours, at10, threeHours.size(), -3599);
    // The third hour overlaps the first two as logged: it is dated on from the last fix before
    // the step, where it was driven (no two trips of a vehicle overlap).
    const std::vector<TrackPoint> firstTwo(setBack.begin(), setBack.begin() + std::ptrdiff_t(at10)),
        third(threeHours.begin() + std::ptrdiff_t(at10), threeHours.end());
    const auto [fives, fivesLost] = reversedFives();
    const auto [pairs, pairsLost] = swappedPairs();
    std::vector<TrackPoint> shortBeforeWrap(eleven.begin(), eleven.begin() + 100);

    struct Case {
        const char* what;
        std::vector<TrackPoint> records;
        std::vector<std::vector<TrackPoint>> twins;   // one per trip: the records that trip keeps
        QString told;                                 // part of the note, empty: none
    } cases[] = {
        {"five fixes reversed every 200", fives, {Without(nine, fivesLost)},
         QStringLiteral("時刻が前後している記録が%1件あり、読み飛ばしました").arg(fivesLost.size())},
        {"two fixes swapped every 150", pairs, {Without(nine, pairsLost)},
         QStringLiteral("時刻が前後している記録が%1件あり").arg(pairsLost.size())},
        {"one fix dated two hours early", misdated(-2.0 / 24), {Without(nine, {1000})},
         QStringLiteral("2024/03/04 09:16:39以降に時刻が前後している記録が1件あり")},
        {"one fix dated two hours late", misdated(2.0 / 24), {Without(nine, {1000})},
         QStringLiteral("2024/03/04 09:16:39以降に時刻が前後している記録が1件あり")},
        {"twelve fixes dated an hour ahead", shifted(nine, 1200, 12, 3600), {Without(nine, places(1200, 12))},
         QStringLiteral("GPSデータの2024/03/04 09:19:59以降に時刻が前後している記録が12件あり")},
        {"a clock set back an hour after two hours of driving", setBack, {firstTwo, third},
         QStringLiteral("GPSデータの2024/03/04 09:00:01からの運行は時刻が戻った後の記録で先の運行と重なるため、3599秒後の時刻として登録します")},
        {"a wrapped log: the later drive first", Joined(eleven, nine), {eleven, nine}, QString()},
        {"a wrapped log whose newest part is short", Joined(shortBeforeWrap, nine), {nine},
         QStringLiteral("GPSデータの2024/03/04 11:00:00～2024/03/04 11:01:39の記録100件は180件以下のため運行として登録しません")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ClearTrips());
        QStringList told;
        const std::vector<int> ids = Import(client, work, c.records, &told);
        ASSERT_EQ(ids.size(), c.twins.size()) << server.log().toStdString();
        if (c.told.isEmpty())
            EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
        else
            EXPECT_TRUE(told.join(u'|').contains(c.told)) << told.join(u'|').toStdString();
        std::vector<QStringList> figures;
        for (int id : ids)
            figures.push_back(Figures(id));
        // Each trip registers what its intact twin, holding exactly the records it keeps, registers.
        for (size_t k = 0; k < c.twins.size(); ++k) {
            ASSERT_NO_FATAL_FAILURE(ClearTrips());
            const std::vector<int> twin = Import(client, work, c.twins[k]);
            ASSERT_EQ(twin.size(), 1u) << server.log().toStdString();
            EXPECT_EQ(figures[k], Figures(twin[0])) << k;
        }
    }
}

TEST_F(ImportLoggerTest, TheSecondsAfterTheLastFixTakenAreStandingTime)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();

    // Fixes without a bearing (standing, or crawling too slowly for one) are not taken; the
    // trip ends at the first standing fix.
    auto withoutBearingFrom = [](std::vector<TrackPoint> r, size_t from) {
        for (size_t i = from; i < r.size(); ++i)
            r[i].Heading = 3600;
        return r;
    };
    loggergen::Script crawl;
    crawl.at(loggergen::JapanTime(2024, 3, 4, 9)).stop(30).drive(60, 0, 45).drive(900, 45, 45).drive(60, 45, 2);
    const size_t crawlFrom = crawl.Points.size();
    crawl.drive(120, 2, 2).stop(60);
    const std::vector<TrackPoint> plain = loggergen::TrackRecords(HourDrive(9, 900));
    struct Case {
        const char* what;
        std::vector<TrackPoint> records;
        qint64 atLeast;   // standing seconds at the end
    } cases[] = {
        {"crawling into the bay for 120 s without a bearing, then standing",
         withoutBearingFrom(loggergen::TrackRecords(crawl), crawlFrom), 120},
        {"the last fixes stand without a bearing", withoutBearingFrom(plain, plain.size() - 61), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ClearTrips());
        const std::vector<int> ids = Import(client, work, c.records);
        ASSERT_EQ(ids.size(), 1u) << server.log().toStdString();
        const RegisteredTrip t = RegisteredTrip::Read(db, ids[0]);
        // The stop time is the span less the driving, the trip's and each page's.
        EXPECT_EQ(t.Waiting, t.Start.secsTo(t.End) - t.DrvTime);
        EXPECT_GE(t.Waiting, c.atLeast);
        for (const RegisteredPage& p : t.Pages)
            EXPECT_EQ(p.Waiting, p.Speed.size() - 1 - p.DrvTime) << p.Page;
    }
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

// Records dated outside any logger's range are left out and logged once each, though the
// import reads the track twice (its header step and its sample step).
TEST_F(ImportLoggerTest, ARefusedRecordIsLoggedOnce)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    std::vector<TrackPoint> records = loggergen::TrackRecords(HourDrive(9));
    ASSERT_GT(records.size(), 2000u);
    records[1000].Time = 1e9;
    records[1500].Time = -1e9;
    ASSERT_EQ(Import(client, work, records).size(), 1u) << server.log().toStdString();
    const QString log = server.log();
    EXPECT_EQ(log.count(QStringLiteral("はロガーの記録範囲外のため読み飛ばしました")), 2) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("記録 1001 の日時")), 1) << log.toStdString();
}

// The logger road's figures come from the speeds stored: the seconds filled in between two fixes
// (the ramps over a stop whose standing fixes carry no heading) count in the driving time, the
// distance, the maximum and the bands as every other stored second.
TEST_F(ImportLoggerTest, FiguresAgreeWithTheStoredSpeeds)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();

    // An abrupt stop from 60 km/h, its standing fixes without a heading: the seconds between the
    // last fix taken and the next are filled with a ramp down and up.
    loggergen::Script s;
    s.at(loggergen::JapanTime(2024, 3, 5, 9)).stop(30).drive(60, 0, 60).drive(1200, 60, 60);
    const size_t standFrom = s.Points.size();
    s.stop(300);
    const size_t standTo = s.Points.size();
    s.drive(60, 0, 50).drive(1200, 50, 50).drive(30, 50, 0).stop(120);
    s.drive(60, 0, 45).drive(600, 45, 45).drive(30, 45, 0).stop(60);
    std::vector<TrackPoint> records = loggergen::TrackRecords(s);
    for (size_t i = standFrom; i < standTo && i < records.size(); ++i)
        records[i].Heading = 3600;
    for (const auto& [what, track] : {std::pair{"standing fixes without a heading", records},
                                      std::pair{"every fix with its heading", loggergen::TrackRecords(s)}}) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(ClearTrips());
        const std::vector<int> ids = Import(client, work, track);
        ASSERT_EQ(ids.size(), 1u) << server.log().toStdString();
        const int id = ids[0];
        qint64 moving = 0, banded = 0;
        int top = 0;
        double km = 0;
        DbReader pages = db.query(QStringLiteral("SELECT Speed FROM OpData WHERE GeneralID=? ORDER BY Page"), {id});
        while (pages.next())
            for (const char b : pages.value(0).toByteArray()) {
                const int v = uint8_t(b);
                moving += v > 0;
                banded += v >= 3;
                top = std::max(top, v);
                km += v / 3600.0;
            }
        DbReader g = db.query(QStringLiteral("SELECT Distance, DrvTime, MaxSpeed, Dist0 + Dist20 + Dist40 + Dist60 + Dist80 "
                                             "FROM General WHERE ID=?"),
                              {id});
        ASSERT_TRUE(g.next());
        EXPECT_GT(km, 20.0);
        EXPECT_EQ(RegisteredTrip::Hms(g.value(1)), moving);
        EXPECT_NEAR(NzNumber(g.value(0)), km, 0.06);
        EXPECT_NEAR(NzNumber(g.value(3)), km, 0.06);
        EXPECT_EQ(NzInteger(g.value(2)), top);
        DbReader bands = db.query(QStringLiteral("SELECT * FROM CruisingSpeed WHERE GeneralID=?"), {id});
        ASSERT_TRUE(bands.next());
        qint64 bandSeconds = 0;
        for (int f = 1; f < bands.columnCount(); ++f)
            bandSeconds += bands.value(f).toLongLong();
        EXPECT_EQ(bandSeconds, banded);
    }
}

TEST_F(ImportLoggerTest, ACopiedBlockAGapWhileMovingAndAnImpossibleFixCostOnlyThemselves)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();

    // An hour's drive at 45 km/h from 09:00 (fix 90 on), east along one parallel.
    const std::vector<TrackPoint> nine = loggergen::TrackRecords(HourDrive(9));
    const auto copied = [&](size_t from, size_t count) {   // the block written again right after itself
        std::vector<TrackPoint> r = nine;
        r.insert(r.begin() + std::ptrdiff_t(from + count), nine.begin() + std::ptrdiff_t(from),
                 nine.begin() + std::ptrdiff_t(from + count));
        return r;
    };
    const auto without = [&](size_t from, size_t count) {
        std::vector<TrackPoint> r = nine;
        r.erase(r.begin() + std::ptrdiff_t(from), r.begin() + std::ptrdiff_t(from + count));
        return r;
    };
    const auto frozen = [&](size_t from, size_t count) {   // no satellites: the last position kept
        std::vector<TrackPoint> r = nine;
        for (size_t i = from; i < from + count; ++i) {
            r[i].Latitude = r[from - 1].Latitude;
            r[i].Longitude = r[from - 1].Longitude;
            r[i].Speed = 0;
            r[i].Distance = 0;
            r[i].SatellitesUsed = 0;
        }
        return r;
    };
    const auto changed = [&](std::vector<size_t> at, const std::function<void(TrackPoint&)>& change) {
        std::vector<TrackPoint> r = nine;
        for (size_t i : at)
            change(r[i]);
        return r;
    };
    const auto teleported = [](TrackPoint& p) { p.Latitude += 162000; };   // 162 minutes of arc: 300 km north
    const auto fast = [](TrackPoint& p) { p.Speed = 170; };
    const auto stopped = [](TrackPoint& p) { p.Speed = 0; };
    struct Case {
        const char* what;
        std::vector<TrackPoint> records;
        QString told;   // part of the note, empty: none
    } cases[] = {
        {"200 fixes written twice", copied(1200, 200), QStringLiteral("先の記録をそのまま繰り返したもののため読み飛ばしました")},
        {"3,000 fixes written twice", copied(300, 3000), QStringLiteral("記録3000件は先の記録をそのまま繰り返した")},
        {"one fix written twice", copied(2000, 1), QStringLiteral("記録1件は先の記録をそのまま繰り返した")},
        {"a tunnel: no fixes for 180 s", without(1200, 180), QString()},
        {"a tunnel: no fixes for 600 s", without(1200, 600), QString()},
        {"20 fixes without satellites frozen at one spot", frozen(1200, 20), QString()},
        {"one fix 300 km away for a second", changed({1500}, teleported), QStringLiteral("前後の位置と合わない位置または速度の記録が1件")},
        {"three fixes 300 km away", changed({1500, 1501, 1502}, teleported), QStringLiteral("前後の位置と合わない位置または速度の記録が3件")},
        {"one fix whose speed reads 170", changed({1500}, fast), QStringLiteral("前後の位置と合わない位置または速度の記録が1件")},
        {"two fixes whose speed reads 170", changed({1500, 2500}, fast), QStringLiteral("記録が2件")},
        {"one fix whose speed reads 0 while moving", changed({1500}, stopped), QStringLiteral("記録が1件")},
    };
    ASSERT_NO_FATAL_FAILURE(ClearTrips());
    const std::vector<int> twinIds = Import(client, work, nine);
    ASSERT_EQ(twinIds.size(), 1u) << server.log().toStdString();
    const RegisteredTrip twin = RegisteredTrip::Read(db, twinIds[0]);
    const double twinDistance = Count(QStringLiteral("SELECT Distance*1000 FROM General WHERE ID=?"), {twinIds[0]}) / 1000.0;
    const qint64 twinMax = Count(QStringLiteral("SELECT MaxSpeed FROM General WHERE ID=?"), {twinIds[0]});
    // The northernmost position the trip's pages hold (little-endian 32-bit series).
    const auto northmost = [&](int id) {
        qint32 most = std::numeric_limits<qint32>::min();
        DbReader r = db.query(QStringLiteral("SELECT Latitude FROM OpData WHERE GeneralID=?"), {id});
        while (r.next()) {
            const QByteArray b = r.value(0).toByteArray();
            for (qsizetype k = 0; k + 4 <= b.size(); k += 4)
                most = std::max(most, qFromLittleEndian<qint32>(b.constData() + k));
        }
        return most;
    };
    const qint32 twinLat = northmost(twinIds[0]);
    const auto brakingAndSpeeding = [&](int id) {
        return Count(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=? AND EventNo IN (65,66,73)"), {id});
    };
    const qint64 twinEvents = brakingAndSpeeding(twinIds[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ClearTrips());
        QStringList told;
        const std::vector<int> ids = Import(client, work, c.records, &told);
        // One trip, never two overlapping ones.
        ASSERT_EQ(ids.size(), 1u) << server.log().toStdString();
        if (c.told.isEmpty())
            EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
        else
            EXPECT_TRUE(told.join(u'|').contains(c.told)) << told.join(u'|').toStdString();
        const RegisteredTrip t = RegisteredTrip::Read(db, ids[0]);
        EXPECT_EQ(t.Start, twin.Start);
        EXPECT_EQ(t.End, twin.End);
        // What the damage took is a few seconds at 45 km/h: the twin's distance and driving time.
        const double distance = Count(QStringLiteral("SELECT Distance*1000 FROM General WHERE ID=?"), {ids[0]}) / 1000.0;
        EXPECT_NEAR(distance, twinDistance, 0.15);
        EXPECT_NEAR(double(t.DrvTime), double(twin.DrvTime), 3);
        EXPECT_NEAR(double(t.Waiting), double(twin.Waiting), 3);
        EXPECT_EQ(Count(QStringLiteral("SELECT MaxSpeed FROM General WHERE ID=?"), {ids[0]}), twinMax);
        // No position the vehicle never reached, and no braking or speeding it never did.
        EXPECT_LE(northmost(ids[0]), twinLat);
        EXPECT_EQ(brakingAndSpeeding(ids[0]), twinEvents);
    }
}
