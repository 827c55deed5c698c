// A share of the property tests' cases through the real import server over TCP (KVX): the found
// cases and random ones of every kind of damage. What KVX registers is what the readers and
// the statistics give in process (the property tests' figures are the server's), and the
// analysis program's recalculation of the stored trip gives back every figure the import
// registered.
#include "fixtures/ReaderDamageCases.h"
#include "proptest/CardDraws.h"
#include "proptest/ReaderDamageCheck.h"
#include "server/ImportRequest.h"
#include "server/Registration.h"
#include "support/ImportServer.h"
#include "trip/RecalcOpData.h"
#include "trip/TripLoader.h"
#include "trip/imported_card_support.h"

#include <rapidcheck.h>

#include <QTcpSocket>

#include <sstream>

namespace {

class DamagedCardKvxTest : public RecalcImportedCardTest<int> {
protected:
    // The rows of `table` that belong to the trip, each column as "table.column=value", in a
    // stable order; the keys and the dates of writing left out.
    QStringList Rows(const QString& table, const QString& key, qint32 id, const QStringList& skip = {})
    {
        std::vector<QStringList> rows;
        DbReader r = db.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + key + QStringLiteral("=?"),
                              {id});
        EXPECT_TRUE(r.ok()) << db.lastError().toStdString();
        while (r.next()) {
            QStringList row;
            for (int c = 0; c < r.columnCount(); ++c) {
                const QString name = r.columnName(c).toLower();
                if (!name.startsWith(QLatin1String("rec_")) && name != QLatin1String("inputdate") && !skip.contains(name))
                    row << table + u'.' + name + u'=' + r.value(c).toString();
            }
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        QStringList out;
        for (const QStringList& row : rows)
            out += row;
        return out;
    }

    QStringList Figures(qint32 id)
    {
        return Rows(QStringLiteral("General"), QStringLiteral("ID"), id) +
               Rows(QStringLiteral("CruisingSpeed"), QStringLiteral("GeneralID"), id) +
               Rows(QStringLiteral("RevValue"), QStringLiteral("GeneralID"), id) +
               Rows(QStringLiteral("EventLog"), QStringLiteral("GeneralID"), id, {QStringLiteral("seqno")});
    }

    QString Column(const QString& column, qint32 id)
    {
        DbReader r = db.query(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM General WHERE ID=?"), {id});
        return r.next() ? r.value(0).toString() : QString();
    }

    void ClearTrips()
    {
        for (const char* table : {"General", "OpData", "OpDataSub", "EventLog", "CruisingSpeed", "RevValue", "PeakOfRev",
                                  "DriversOfOp", "DriversTime", "TenkoLog", "TruckCost", "TruckExpDetails",
                                  "TruckCostJisseki", "GeneralCost"})
            ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table))) << table;
    }
};

// Random cases, each kind of damage in turn (ZZ_KVX_CASES of them, 16 unless set: one of each;
// ZZ_KVX_SEED picks them, a fixed seed unless set; scripts/proptest.sh raises both).
std::vector<carddamage::CardCase> DrawnCases()
{
    const int count = qEnvironmentVariableIsSet("ZZ_KVX_CASES") ? qEnvironmentVariableIntValue("ZZ_KVX_CASES") : 16;
    const uint64_t seed = qEnvironmentVariableIsSet("ZZ_KVX_SEED") ? qgetenv("ZZ_KVX_SEED").toULongLong() : 68;
    const std::vector<carddamage::Damage::Kind>& kinds = proptest::DamageKinds();
    std::vector<carddamage::CardCase> cases;
    for (int k = 0; k < count; ++k) {
        const auto kind = kinds[size_t(k) % kinds.size()];
        const auto gen = rc::gen::exec([kind] {
            carddamage::CardCase c;
            c.Plan = proptest::DrawPlan(1, 3);
            c.Damages.push_back(proptest::DrawDamage(kind, c.Plan));
            return c;
        });
        cases.push_back(gen(rc::Random(seed * 1000003 + uint64_t(k)), 30).value());
    }
    return cases;
}

} // namespace

TEST_F(DamagedCardKvxTest, WhatKvxRegistersIsWhatTheReadersGiveAndTheRecalculationAgrees)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    std::vector<carddamage::CardCase> cases = DrawnCases();
    for (const carddamage::FoundCase& f : carddamage::FoundCases())
        cases.push_back(f.Case);
    const RecalcSettings settings = ProgramRecalcSettings(db);
    size_t trips = 0;
    for (const carddamage::CardCase& c : cases) {
        std::ostringstream code;
        code << c;
        SCOPED_TRACE(code.str());
        ASSERT_NO_FATAL_FAILURE(ClearTrips());
        QTemporaryDir scratch;
        carddamage::WriteCase(c, scratch.path());
        const proptest::Read read = proptest::ReadCard(scratch.path(), c.Plan.Kind);
        carddamage::WriteCase(c, work);
        const QList<QStringList> records =
            SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        ASSERT_FALSE(records.isEmpty()) << server.log().toStdString();
        const bool imported = records.back().value(0) == QLatin1String("I");
        ASSERT_EQ(imported, read.Ok) << read.Message.toStdString() << " / " << records.back().join(u' ').toStdString();
        if (!imported)
            continue;
        const QStringList ids = records.back().value(1).split(u',', Qt::SkipEmptyParts);
        ASSERT_EQ(size_t(ids.size()), read.Trip.Request.Ops.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            ++trips;
            const qint32 id = ids[i].toInt();
            const OperationDay& op = read.Trip.Request.Ops[size_t(i)];
            EXPECT_NEAR(Column(QStringLiteral("Distance"), id).toDouble(), op.Distance, 0.001);
            EXPECT_NEAR(Column(QStringLiteral("AccFlow"), id).toDouble(), op.AccFlow, 0.001);
            EXPECT_EQ(Column(QStringLiteral("MaxSpeed"), id).toInt(), op.MaxSpeed);
            EXPECT_EQ(Column(QStringLiteral("DrvTime"), id), kvx::value::Duration(op.DrvTime));
            EXPECT_EQ(Column(QStringLiteral("Waiting"), id), kvx::value::Duration(op.Waiting));

            const QStringList registered = Figures(id);
            TripRecords trip;
            trip.General.ID = id;
            TripLoadSettings ls;
            ls.HasMileage = TheConfig().FeatureFlags.HasMileage;
            ASSERT_TRUE(LoadOpData(db, ls, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords));
            ASSERT_TRUE(RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents));
            const QStringList recalculated = Figures(id);
            ASSERT_EQ(registered.size(), recalculated.size());
            for (qsizetype k = 0; k < registered.size(); ++k)
                EXPECT_EQ(recalculated[k].toStdString(), registered[k].toStdString());
        }
    }
    // Most damage leaves a card to import.
    EXPECT_GT(trips, cases.size() / 2);
}
