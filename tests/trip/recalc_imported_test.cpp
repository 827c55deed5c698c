// Generated cards imported through the import server's pipeline, then loaded and recalculated
// with the analysis program's settings: both sides read their configuration as the programs do
// (the server's schema checks and settings, the program's start-up flags, schema checks and
// LoadConfig) from the shipped Preference row. The General, CruisingSpeed and RevValue figures
// come back as the import wrote them; a stricter sudden-change limit changes only what it
// implies; temporary-stop checking leaves card trips recalculable with zero counts.
#include "core/ConfigLoader.h"
#include "core/Coordinates.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "core/SchemaCheck.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "imported_card_support.h"
#include "trip/RecalcOpData.h"
#include "trip/TripLoader.h"

#include <QDir>
#include <QFile>

namespace {

class RecalcImportedTest : public RecalcImportedCardTest<int> {
protected:
    void SwitchTemporaryStops(bool on)
    {
        ASSERT_TRUE(QDir(appData.path()).mkpath(QStringLiteral("QUORBA")));
        QFile ini(appData.path() + QStringLiteral("/QUORBA/QUORBA.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(on ? "[Install]\r\nUseTemporarilyStop=1\r\n" : "[Install]\r\nUseTemporarilyStop=0\r\n");
    }

    qint32 ImportDemoCard(int kind)
    {
        QTemporaryDir work;
        // Three days from 22:00: the third day's page starts inside a recorder-off gap.
        cardgen::WriteCardFolder(cardgen::DemoScript(kind, 3), work.path());
        QStringList records;
        const std::vector<qint32> ids = ImportWorkFolder(db, work.path(), kind, records);
        EXPECT_EQ(ids.size(), 1u) << records.join(u'|').toStdString();
        return ids.empty() ? 0 : ids[0];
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

    bool Load(qint32 id, TripRecords& trip)
    {
        ClearOpData(trip);
        trip.General.ID = id;
        TripLoadSettings ls;
        ls.HasMileage = TheConfig().FeatureFlags.HasMileage;
        return LoadOpData(db, ls, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords);
    }
    bool Recalc(qint32 id, const RecalcSettings& settings, TripRecords& trip)
    {
        return Load(id, trip) && RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents);
    }
};

const char* const kGeneralFigures[] = {
    "distance", "drvtime", "waiting", "idlingtime", "idling", "accumrevo", "accumrevoex", "accflowwhileidle",
    "ptoidltime", "flowwhileidlpto", "emptyloaddist", "lowdist", "highdist", "lowaccflow", "highaccflow",
    "energylosslow", "energylosshigh", "cntidling", "lockflag", "avgmileage", "energyloss20", "energyloss40",
    "energyloss60", "energyloss80", "dist0", "dist20", "dist40", "dist60", "dist80"};

TEST_P(RecalcImportedTest, UntouchedSettingsGiveTheImportedFigures)
{
    const int kind = GetParam();
    SwitchTemporaryStops(false);
    const qint32 id = ImportDemoCard(kind);
    ASSERT_GT(id, 0);
    const RecalcSettings settings = ProgramRecalcSettings(db);
    ASSERT_TRUE(settings.HasMileage) << "the full schema has the mileage columns";
    const QVariantMap general = Row(QStringLiteral("General"), QStringLiteral("ID"), id);
    const QVariantMap cruising = Row(QStringLiteral("CruisingSpeed"), QStringLiteral("GeneralID"), id);
    const QVariantMap rev = Row(QStringLiteral("RevValue"), QStringLiteral("GeneralID"), id);
    ASSERT_FALSE(cruising.isEmpty());

    TripRecords trip;
    ASSERT_TRUE(Recalc(id, settings, trip));
    EXPECT_TRUE(dialogs->entries.isEmpty());
    const QVariantMap after = Row(QStringLiteral("General"), QStringLiteral("ID"), id);
    // The stored values themselves: the write-back stores each figure in the form the import
    // registered it (durations, three decimals, 15 and 7 significant digits).
    for (const char* column : kGeneralFigures) {
        const QVariant a = general.value(column), b = after.value(column);
        if (a.typeId() == QMetaType::QString) {
            EXPECT_EQ(a.toString(), b.toString()) << column;
        } else {
            EXPECT_EQ(a.toDouble(), b.toDouble()) << column;
        }
    }
    // The sudden changes: the card's own events 65/66 and the hits of the speed search, counted
    // as the import counts them. The generated cards carry such events, which is what is tested.
    auto recorded = [&](int code) {
        return NzNumber(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=? AND EventNo=?"),
                                  {id, code}));
    };
    if (kind != 90) {
        EXPECT_GT(recorded(65) + recorded(66), 0);
    }
    EXPECT_EQ(after["acceleration"].toInt(), general["acceleration"].toInt());
    EXPECT_EQ(after["deceleration"].toInt(), general["deceleration"].toInt());
    EXPECT_EQ(Row(QStringLiteral("CruisingSpeed"), QStringLiteral("GeneralID"), id), cruising);
    EXPECT_EQ(Row(QStringLiteral("RevValue"), QStringLiteral("GeneralID"), id), rev);

    // A stricter limit: the sudden changes become fewer, the other figures stay.
    RecalcSettings strict = settings;
    strict.Preference.SpeedLimit = 40;
    TripRecords again;
    ASSERT_TRUE(Recalc(id, strict, again));
    const QVariantMap stricter = Row(QStringLiteral("General"), QStringLiteral("ID"), id);
    EXPECT_LE(stricter["acceleration"].toInt() + stricter["deceleration"].toInt(),
              after["acceleration"].toInt() + after["deceleration"].toInt());
    EXPECT_EQ(stricter["drvtime"], after["drvtime"]);
    EXPECT_EQ(Row(QStringLiteral("CruisingSpeed"), QStringLiteral("GeneralID"), id), cruising);
    // And a looser one finds more.
    RecalcSettings loose = settings;
    loose.Preference.SpeedLimit = 3;
    TripRecords third;
    ASSERT_TRUE(Recalc(id, loose, third));
    const QVariantMap looser = Row(QStringLiteral("General"), QStringLiteral("ID"), id);
    EXPECT_GT(looser["acceleration"].toInt() + looser["deceleration"].toInt(),
              after["acceleration"].toInt() + after["deceleration"].toInt());
}

TEST_P(RecalcImportedTest, CardTripsRecalculateWithTemporaryStopChecking)
{
    const int kind = GetParam();
    SwitchTemporaryStops(true);
    const qint32 id = ImportDemoCard(kind);
    ASSERT_GT(id, 0);
    const QVariantMap general = Row(QStringLiteral("General"), QStringLiteral("ID"), id);
    const RecalcSettings settings = ProgramRecalcSettings(db);
    ASSERT_TRUE(settings.UseTemporarilyStop);

    // A stop place about 900 m north of the first position of the route, approached from
    // every direction.
    TripRecords loaded;
    ASSERT_TRUE(Load(id, loaded));
    ASSERT_GE(loaded.OpDataPages.size(), 2u);
    // (Verification data carry no positions: any place will do.)
    const OpDataPage& first = loaded.OpDataPages[1];
    const bool track = first.Latitude.size() >= 2 && first.Longitude.size() >= 2;
    const qint32 lat = (track ? first.Latitude[1] : 2100000) + 486, lon = track ? first.Longitude[1] : 8340000;
    ASSERT_GT(lat, 486);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Places (ID,Name,Latitude,Longitude,H_USR_01,REC_DelFlag) "
                                          "VALUES (77,?,?,?,'180180900060',0)"),
                           {QStringLiteral("一時停止A"), QStringLiteral("N") + FormatDmsText(lat),
                            QStringLiteral("E") + FormatDmsText(lon)}));

    TripRecords trip;
    ASSERT_TRUE(Recalc(id, settings, trip));
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->entries.value(0).text.toStdString();
    const QVariantMap after = Row(QStringLiteral("General"), QStringLiteral("ID"), id);
    // Card and verification trips keep zero counts and no stop events, as the import wrote them.
    EXPECT_EQ(after["hifreqopacc"].toInt(), 0);
    EXPECT_EQ(after["hifreqopdec"].toInt(), 0);
    EXPECT_EQ(after["hifreqopacc"], general["hifreqopacc"]);
    EXPECT_EQ(after["hifreqopdec"], general["hifreqopdec"]);
    EXPECT_EQ(trip.General.HiFreqOpAcc + trip.General.HiFreqOpDec, 0);
    EXPECT_EQ(after["lockflag"], general["lockflag"]);
    for (const char* column : {"distance", "drvtime", "idlingtime", "cntidling"})
        EXPECT_EQ(after.value(column).toString(), general.value(column).toString()) << column;
    for (size_t i = 1; i < trip.TripEvents.size(); ++i)
        EXPECT_TRUE(trip.TripEvents[i].EventNo != 107 && trip.TripEvents[i].EventNo != 108);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RecalcImportedTest, ::testing::Values(0, 1, 90));

}  // namespace
