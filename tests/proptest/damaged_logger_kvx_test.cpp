// A share of the logger properties' cases through the real import server over TCP (KVX), sent as
// the logger window sends them: the found cases and random ones of every kind of damage. What
// KVX registers (the trips, their figures, speed bands and events; no revolution bands) is what
// the readers and the statistics give in process under the settings KVX takes from the same
// database, and the analysis program's recalculation of each stored trip gives back every
// figure the import registered.
#include "fixtures/ReaderDamageCases.h"
#include "proptest/KvxCaseTest.h"
#include "proptest/LoggerDraws.h"
#include "proptest/ReaderDamageCheck.h"
#include "server/ImportRequest.h"
#include "server/Registration.h"
#include "server/ServerSettings.h"
#include "server/ServerStartup.h"
#include "support/ImportServer.h"
#include "trip/RecalcOpData.h"

#include <QTcpSocket>

#include <sstream>

namespace {

QString Stamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class DamagedLoggerKvxTest : public KvxCaseTest {
protected:
    // The registered General row's figures of the trip against the operation day read in process.
    void ExpectGeneral(qint32 id, const OperationDay& op)
    {
        DbReader r = db.query(QStringLiteral("SELECT * FROM General WHERE ID=?"), {id});
        ASSERT_TRUE(r.next()) << db.lastError().toStdString();
        EXPECT_EQ(Stamp(r.value(QStringLiteral("StartTime")).toDateTime()), Stamp(op.StartTime));
        EXPECT_EQ(Stamp(r.value(QStringLiteral("EndTime")).toDateTime()), Stamp(op.EndTime));
        const std::pair<const char*, int32_t> durations[] = {
            {"DrvTime", op.DrvTime}, {"Waiting", op.Waiting}, {"IdlingTime", op.IdlingTime}};
        for (const auto& [column, seconds] : durations)
            EXPECT_EQ(r.value(QLatin1String(column)).toString(), kvx::value::Duration(seconds)) << column;
        const std::pair<const char*, int32_t> counts[] = {
            {"MaxSpeed", op.MaxSpeed}, {"MaxRev", op.MaxRev}, {"CntIdling", op.CntIdling}};
        for (const auto& [column, count] : counts)
            EXPECT_EQ(r.value(QLatin1String(column)).toInt(), count) << column;
        const std::pair<const char*, double> figures[] = {
            {"Distance", op.Distance}, {"AccFlow", op.AccFlow}, {"Dist0", op.Dist0},     {"Dist20", op.Dist20},
            {"Dist40", op.Dist40},     {"Dist60", op.Dist60},   {"Dist80", op.Dist80},   {"LowDist", op.LowDist},
            {"HighDist", op.HighDist}};
        for (const auto& [column, value] : figures)
            EXPECT_NEAR(r.value(QLatin1String(column)).toDouble(), value, 0.001) << column;
    }

    // The trip's speed bands, in the table's column order (the order of the array).
    std::vector<int32_t> SpeedBands(qint32 id)
    {
        std::vector<int32_t> out;
        DbReader r = db.query(QStringLiteral("SELECT * FROM CruisingSpeed WHERE GeneralID=?"), {id});
        EXPECT_TRUE(r.next()) << db.lastError().toStdString();
        for (int c = 0; c < r.columnCount(); ++c)
            if (r.columnName(c).toLower() != QLatin1String("generalid"))
                out.push_back(r.value(c).toInt());
        EXPECT_FALSE(r.next()) << "one row a trip";
        return out;
    }

    // The trip's events as registered, in their order, against those the day holds in process.
    void ExpectEvents(qint32 id, const EventItems& events, int day)
    {
        const auto text = [](const QVariantList& v) {
            QStringList parts;
            for (const QVariant& x : v)
                parts << (x.typeId() == QMetaType::QDateTime ? Stamp(x.toDateTime()) : x.toString());
            return parts.join(u' ');
        };
        QStringList registered, read;
        DbReader r = db.query(QStringLiteral("SELECT Date, EventNo, Latitude, Longitude, DriverID, CurrentDist, PlaceID, "
                                             "OperationID FROM EventLog WHERE GeneralID=? ORDER BY SeqNo"),
                              {id});
        ASSERT_TRUE(r.ok()) << db.lastError().toStdString();
        while (r.next()) {
            QVariantList v;
            for (int c = 0; c < 8; ++c)
                v << (c == 0 ? QVariant(r.value(c).toDateTime()) : QVariant(r.value(c).toInt()));
            registered << text(v);
        }
        EventItems dayEvents;
        GetDayEvents(day, events, dayEvents);
        for (size_t k = 1; k < dayEvents.size(); ++k) {
            const EventItem& e = dayEvents[k];
            read << text({e.Date, e.EventNo, e.Latitude, e.Longitude, e.DriverID, e.CurrentDist, e.PlaceID, e.OperationID});
        }
        EXPECT_EQ(registered.join(u'\n').toStdString(), read.join(u'\n').toStdString());
    }
};

// Random tracks, each kind of damage in turn (ZZ_KVX_CASES of them, 15 unless set: one of
// each; ZZ_KVX_SEED picks them, a fixed seed unless set; scripts/proptest.sh raises both).
std::vector<loggerdamage::LoggerCase> DrawnCases()
{
    const std::vector<loggerdamage::Damage::Kind>& kinds = proptest::LoggerDamageKinds();
    return DrawKvxCases<loggerdamage::LoggerCase>(int(kinds.size()), 68, [&kinds](int k) {
        loggerdamage::LoggerCase c;
        c.Plan = proptest::DrawLoggerPlan();
        c.Damages.push_back(proptest::DrawLoggerDamage(kinds[size_t(k) % kinds.size()]));
        return c;
    });
}

} // namespace

TEST_F(DamagedLoggerKvxTest, WhatKvxRegistersIsWhatTheReadersGiveAndTheRecalculationAgrees)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    std::vector<loggerdamage::LoggerCase> cases = DrawnCases();
    for (const loggerdamage::FoundCase& f : loggerdamage::FoundCases())
        cases.push_back(f.Case);
    // The server's settings as KVX reads them at its start from the same database.
    kvx::ServerContext state;
    state.Config.DBEngine = 1;
    kvx::LoadServerState(db, state);
    const RecalcSettings settings = ProgramRecalcSettings(db);
    size_t trips = 0;
    for (const loggerdamage::LoggerCase& c : cases) {
        std::ostringstream code;
        code << c;
        SCOPED_TRACE(code.str());
        ASSERT_NO_FATAL_FAILURE(ClearTrips(db));
        QTemporaryDir scratch;
        loggerdamage::WriteCase(c, scratch.path());
        const proptest::Read read = proptest::ReadLogger(scratch.path(), state.Config);
        // A refused track stays in the work folder; the next case starts from an empty one.
        QDir(work).removeRecursively();
        loggerdamage::WriteCase(c, work);
        // The logger window's request: the vehicle, data kind 100, the driver, no second
        // driver, the backup flag.
        const QList<QStringList> records =
            SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("101"), QStringLiteral("100"),
                                       QStringLiteral("201"), QStringLiteral("0"), QStringLiteral("1")});
        ASSERT_FALSE(records.isEmpty()) << server.log().toStdString();
        const bool imported = records.back().value(0) == QLatin1String("I");
        ASSERT_EQ(imported, read.Ok) << read.Message.toStdString() << " / " << records.back().join(u' ').toStdString();
        if (!imported) {
            EXPECT_EQ(records.back().value(2), read.Message);
            continue;
        }
        const QStringList ids = records.back().value(1).split(u',', Qt::SkipEmptyParts);
        ASSERT_EQ(size_t(ids.size()), read.Trip.Request.Ops.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            ++trips;
            SCOPED_TRACE(i);
            const qint32 id = ids[i].toInt();
            const OperationDay& op = read.Trip.Request.Ops[size_t(i)];
            ASSERT_NO_FATAL_FAILURE(ExpectGeneral(id, op));
            const std::vector<int32_t> speeds(op.CruisingSpeed.begin(), op.CruisingSpeed.end());
            EXPECT_EQ(SpeedBands(id), speeds);
            // A logger knows no engine speed: no revolution bands.
            EXPECT_EQ(TripRows(db, QStringLiteral("RevValue"), QStringLiteral("GeneralID"), id), QStringList());
            ASSERT_NO_FATAL_FAILURE(ExpectEvents(id, read.Trip.Events, int(i)));
            ASSERT_NO_FATAL_FAILURE(ExpectRecalculationKeeps(db, id, settings));
        }
    }
    // Most damage leaves a track to import.
    EXPECT_GT(trips, cases.size() / 2);
}
