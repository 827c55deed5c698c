// A share of the property tests' cases through the real import server over TCP (KVX): the found
// cases and random ones of every kind of damage. What KVX registers is what the readers and
// the statistics give in process (the property tests' figures are the server's), and the
// analysis program's recalculation of the stored trip gives back every figure the import
// registered.
#include "fixtures/ReaderDamageCases.h"
#include "proptest/CardDraws.h"
#include "proptest/KvxCaseTest.h"
#include "proptest/ReaderDamageCheck.h"
#include "server/ImportRequest.h"
#include "server/Registration.h"
#include "support/ImportServer.h"
#include "trip/RecalcOpData.h"

#include <QTcpSocket>

#include <sstream>

namespace {

class DamagedCardKvxTest : public KvxCaseTest {};

// Random cases, each kind of damage in turn (ZZ_KVX_CASES of them, 16 unless set: one of each;
// ZZ_KVX_SEED picks them, a fixed seed unless set; scripts/proptest.sh raises both).
std::vector<carddamage::CardCase> DrawnCases()
{
    const std::vector<carddamage::Damage::Kind>& kinds = proptest::DamageKinds();
    return DrawKvxCases<carddamage::CardCase>(16, 68, [&kinds](int k) {
        carddamage::CardCase c;
        c.Plan = proptest::DrawPlan(1, 3);
        c.Damages.push_back(proptest::DrawDamage(kinds[size_t(k) % kinds.size()], c.Plan));
        return c;
    });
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
        ASSERT_NO_FATAL_FAILURE(ClearTrips(db));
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

            ASSERT_NO_FATAL_FAILURE(ExpectRecalculationKeeps(db, id, settings));
        }
    }
    // Most damage leaves a card to import.
    EXPECT_GT(trips, cases.size() / 2);
}
