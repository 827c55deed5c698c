// Generated cards imported through the import server's pipeline, then loaded and recalculated
// with the settings the import used: the General, CruisingSpeed and RevValue figures come back
// as the import wrote them; a stricter sudden-change limit changes only what it implies.
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "support/TestDb.h"
#include "trip/RecalcOpData.h"
#include "trip/TripLoader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// In imported_trip_import.cpp.
std::vector<qint32> ImportWorkFolder(DbConnection& db, const QString& folder, int dataKind, QStringList& records);

namespace {

// The import server's statistics settings when nothing overrides them.
RecalcSettings ImportDefaults()
{
    RecalcSettings s;
    s.Preference.DeadZone = 15;
    s.Preference.SpeedLimit = 30;
    s.Preference.UnitTime = 2;
    s.Preference.IdleStart = 5;
    s.Preference.WaveLikeLimitHigh = 1;
    s.AccumRevoEx = {0, 20, 300, 30, 0};
    return s;
}

class RecalcImportedTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        SetCommonAppDataFolder(TestDb::scratchDir());
        qputenv("ZZ_SETTINGS_DIR", settingsDir.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, ?, 'STANDARD')"),
                               {QStringLiteral("品川100あ1")}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0, REC_Update) "
                                              "VALUES ('STANDARD', 3.25, '2021-03-05 10:00:00')")));
    }

    void TearDown() override
    {
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }

    QVariantMap Row(const QString& table, const QString& key, qint32 id)
    {
        QVariantMap m;
        DbReader r = db.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + key + QStringLiteral("=?"),
                              {id});
        EXPECT_TRUE(r.ok()) << db.lastError().toStdString();
        if (r.next())
            for (int c = 0; c < r.columnCount(); ++c) m.insert(r.columnName(c).toLower(), r.value(c));
        return m;
    }

    bool Recalc(qint32 id, const RecalcSettings& settings, TripRecords& trip)
    {
        ClearOpData(trip);
        trip.General.ID = id;
        TripLoadSettings ls;
        ls.HasMileage = true;
        if (!LoadOpData(db, ls, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords))
            return false;
        return RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents);
    }

    QTemporaryDir settingsDir;
    TestDb tdb;
    DbConnection db;
    ScopedDialogService dialogs;
};

const char* const kGeneralFigures[] = {
    "distance", "drvtime", "waiting", "idlingtime", "idling", "accumrevo", "accumrevoex", "accflowwhileidle",
    "ptoidltime", "flowwhileidlpto", "emptyloaddist", "lowdist", "highdist", "lowaccflow", "highaccflow",
    "energylosslow", "energylosshigh", "cntidling", "lockflag"};

TEST_P(RecalcImportedTest, UntouchedSettingsGiveTheImportedFigures)
{
    const int kind = GetParam();
    QTemporaryDir work;
    cardgen::WriteCardFolder(cardgen::DemoScript(kind, 2), work.path());
    QStringList records;
    const std::vector<qint32> ids = ImportWorkFolder(db, work.path(), kind, records);
    ASSERT_EQ(ids.size(), 1u) << records.join(u'|').toStdString();
    const qint32 id = ids[0];
    const QVariantMap general = Row(QStringLiteral("General"), QStringLiteral("ID"), id);
    const QVariantMap cruising = Row(QStringLiteral("CruisingSpeed"), QStringLiteral("GeneralID"), id);
    const QVariantMap rev = Row(QStringLiteral("RevValue"), QStringLiteral("GeneralID"), id);
    ASSERT_FALSE(cruising.isEmpty());

    TripRecords trip;
    ASSERT_TRUE(Recalc(id, ImportDefaults(), trip));
    EXPECT_TRUE(dialogs->entries.isEmpty());
    const QVariantMap after = Row(QStringLiteral("General"), QStringLiteral("ID"), id);
    for (const char* column : kGeneralFigures) {
        // Without load-rate events the loader counts the whole trip as loaded, the import's
        // verification reader as empty: a difference of the two readers, not of the figures.
        if (kind == 90 && QLatin1String(column) == QLatin1String("emptyloaddist"))
            continue;
        const QVariant a = general.value(column), b = after.value(column);
        if (a.typeId() == QMetaType::QString) {
            EXPECT_EQ(a.toString(), b.toString()) << column;
        } else {
            // The import stores its doubles to three decimals.
            EXPECT_NEAR(a.toDouble(), b.toDouble(), 5e-4) << column;
        }
    }
    // The import adds the recorder's own sudden-change events to the hits of the speed search;
    // the recalculation counts the hits alone and keeps those events in the list.
    auto recorded = [&](int code) {
        return NzNumber(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=? AND EventNo=?"),
                                  {id, code}));
    };
    EXPECT_EQ(after["acceleration"].toInt(), general["acceleration"].toInt() - int(recorded(65)));
    EXPECT_EQ(after["deceleration"].toInt(), general["deceleration"].toInt() - int(recorded(66)));
    EXPECT_EQ(Row(QStringLiteral("CruisingSpeed"), QStringLiteral("GeneralID"), id), cruising);
    if (kind != 90) {
        EXPECT_EQ(Row(QStringLiteral("RevValue"), QStringLiteral("GeneralID"), id), rev);
    }

    // A stricter limit: the sudden changes become fewer, the other figures stay.
    RecalcSettings strict = ImportDefaults();
    strict.Preference.SpeedLimit = 40;
    TripRecords again;
    ASSERT_TRUE(Recalc(id, strict, again));
    const QVariantMap stricter = Row(QStringLiteral("General"), QStringLiteral("ID"), id);
    EXPECT_LE(stricter["acceleration"].toInt() + stricter["deceleration"].toInt(),
              after["acceleration"].toInt() + after["deceleration"].toInt());
    EXPECT_EQ(stricter["drvtime"], after["drvtime"]);
    EXPECT_EQ(Row(QStringLiteral("CruisingSpeed"), QStringLiteral("GeneralID"), id), cruising);
    // And a looser one finds more.
    RecalcSettings loose = ImportDefaults();
    loose.Preference.SpeedLimit = 3;
    TripRecords third;
    ASSERT_TRUE(Recalc(id, loose, third));
    const QVariantMap looser = Row(QStringLiteral("General"), QStringLiteral("ID"), id);
    EXPECT_GT(looser["acceleration"].toInt() + looser["deceleration"].toInt(),
              after["acceleration"].toInt() + after["deceleration"].toInt());
}

INSTANTIATE_TEST_SUITE_P(Kinds, RecalcImportedTest, ::testing::Values(0, 1, 90));

}  // namespace
