// A generated three-day GPS-logger drive imported through the import server's pipeline with
// temporary-stop checking on and a stop sign at the first day's depot, then loaded and
// recalculated with the analysis program's settings: the stop events, their counters and the
// speed-band figures come back as the import wrote them.
#include "core/ConfigLoader.h"
#include "core/Coordinates.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "core/SchemaCheck.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "fixtures/LoggerGenerator.h"
#include "imported_card_support.h"
#include "trip/RecalcOpData.h"
#include "trip/TripLoader.h"

#include <QDir>
#include <QFile>

namespace {

// The database model decides the distance of a logger trip: the page counter in the
// delivery-results model (the full database), the sum of the speed bands in the highway-distance
// model (DeliveryResults dropped).
enum class Model { DeliveryResults, HighwayDistance };

class RecalcLoggerTest : public ImportedCardTest<Model> {
protected:
    void SetUp() override
    {
        ImportedCardTest<Model>::SetUp();
        saved = TheConfig();
        SetCommonAppDataFolder(appData.path());
        ASSERT_TRUE(QDir(appData.path()).mkpath(QStringLiteral("QUORBA")));
        QFile ini(appData.path() + QStringLiteral("/QUORBA/QUORBA.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Install]\r\nUseTemporarilyStop=1\r\n");
    }
    void TearDown() override
    {
        TheConfig() = saved;
        SetCommonAppDataFolder(TestDb::scratchDir());
        ImportedCardTest<Model>::TearDown();
    }

    QVariantMap Row(qint32 id)
    {
        QVariantMap m;
        DbReader r = db.query(QStringLiteral("SELECT * FROM General WHERE ID=?"), {id});
        EXPECT_TRUE(r.ok()) << db.lastError().toStdString();
        if (r.next())
            for (int c = 0; c < r.columnCount(); ++c) m.insert(r.columnName(c).toLower(), r.value(c));
        return m;
    }

    qint64 Events(qint32 id, int code)
    {
        return NzInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=? AND EventNo=?"),
                                   {id, code}));
    }

    QTemporaryDir appData;
    GlobalConfig saved;
};

TEST_P(RecalcLoggerTest, LoggerTripsRecalculateToTheirImportedFigures)
{
    const bool highway = GetParam() == Model::HighwayDistance;
    if (highway) {
        ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE DeliveryResults")));
    }
    QTemporaryDir work;
    const loggergen::Written w = loggergen::WriteTrackFolder(loggergen::DemoScript(3), work.path());
    // The sign stands at the first day's depot, approached eastwards.
    const int32_t depot = loggergen::JapanTime(2024, 3, 4, 8, 30) ;
    size_t at = 0;
    for (size_t i = 0; i < w.Input.size(); ++i)
        if (w.Input[i].UtcSeconds >= depot && w.Records[i].Speed == 0) {
            at = i;
            break;
        }
    ASSERT_GT(at, 0u);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Places (ID,Name,Latitude,Longitude,H_USR_01,REC_DelFlag) "
                                          "VALUES (77,?,?,?,'090030055030',0)"),
                           {QStringLiteral("一時停止A"), QStringLiteral("N") + FormatDmsText(w.Records[at].Latitude),
                            QStringLiteral("E") + FormatDmsText(w.Records[at].Longitude)}));

    QStringList records;
    const std::vector<qint32> ids = ImportWorkFolder(db, work.path(), 100, records);
    ASSERT_EQ(ids.size(), 3u) << records.join(u'|').toStdString();
    EXPECT_EQ(Row(ids[0])["hifreqopacc"].toInt(), 1);
    EXPECT_EQ(Events(ids[0], 107), 1);
    EXPECT_EQ(Row(ids[1])["hifreqopacc"].toInt() + Row(ids[1])["hifreqopdec"].toInt(), 0);

    const RecalcSettings settings = ProgramRecalcSettings(db);
    ASSERT_TRUE(settings.UseTemporarilyStop);
    ASSERT_EQ(settings.HasHighwayDistance, highway);
    for (const qint32 id : ids) {
        SCOPED_TRACE(id);
        const QVariantMap general = Row(id);
        const qint64 made = Events(id, 107), missed = Events(id, 108);
        TripRecords trip;
        trip.General.ID = id;
        TripLoadSettings ls;
        ls.HasMileage = TheConfig().FeatureFlags.HasMileage;
        ASSERT_TRUE(LoadOpData(db, ls, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords));
        double bands = 0;
        for (const char* column : {"dist0", "dist20", "dist40", "dist60", "dist80"})
            bands += general.value(column).toDouble();
        EXPECT_NEAR(general.value("distance").toDouble(),
                    highway ? bands : quint16(trip.OpDataPages.back().Distance.back()) / 10.0, 1e-4);
        ASSERT_TRUE(RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents));
        EXPECT_TRUE(dialogs->entries.isEmpty());
        const QVariantMap after = Row(id);
        for (const char* column : {"distance", "drvtime", "waiting", "idlingtime", "cntidling", "hifreqopacc",
                                   "hifreqopdec", "maxspeed", "dist0", "dist20", "dist40", "dist60", "dist80",
                                   "lockflag"})
            EXPECT_EQ(after.value(column).toString().toStdString(), general.value(column).toString().toStdString()) << column;
        EXPECT_EQ(Events(id, 107), made);
        EXPECT_EQ(Events(id, 108), missed);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, RecalcLoggerTest,
                         ::testing::Values(Model::DeliveryResults, Model::HighwayDistance),
                         [](const auto& info) {
                             return std::string(info.param == Model::HighwayDistance ? "HighwayDistance"
                                                                                     : "DeliveryResults");
                         });

// A log that starts while the vehicle moves (switched on under way, or a trip split off at a
// gap): the import smooths the speeds from a ramp up to the first one and leaves the ramp out
// of the bands; the recalculation leaves it out the same way.
TEST_F(RecalcLoggerTest, ATripThatStartsMovingKeepsItsBands)
{
    QTemporaryDir work;
    loggergen::Script s;
    s.at(loggergen::JapanTime(2024, 3, 4, 8)).drive(600, 50, 50).drive(60, 50, 0).stop(60);
    loggergen::WriteTrackFolder(s, work.path());
    QStringList records;
    const std::vector<qint32> ids = ImportWorkFolder(db, work.path(), 100, records);
    ASSERT_EQ(ids.size(), 1u) << records.join(u'|').toStdString();
    const QVariantMap general = Row(ids[0]);
    TripRecords trip;
    trip.General.ID = ids[0];
    TripLoadSettings ls;
    ls.HasMileage = TheConfig().FeatureFlags.HasMileage;
    ASSERT_TRUE(LoadOpData(db, ls, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords));
    ASSERT_EQ(trip.OpDataPages[1].Speed[1], 50);
    ASSERT_TRUE(RecalcOpData(db, ProgramRecalcSettings(db), trip.General, trip.OpDataPages, trip.TripEvents));
    const QVariantMap after = Row(ids[0]);
    for (const char* column : {"dist0", "dist20", "dist40", "dist60", "dist80", "avgmileage", "energyloss20",
                               "energyloss40", "energyloss60", "energyloss80"})
        EXPECT_EQ(after.value(column).toString().toStdString(), general.value(column).toString().toStdString()) << column;
}

TEST_F(RecalcLoggerTest, CardTripsWithAStopPlaceRegisterWithZeroCounters)
{
    // Cards keep a position per 10 seconds: they are not judged, and a stop place does not
    // block their import.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Places (ID,Name,Latitude,Longitude,H_USR_01,REC_DelFlag) "
                                          "VALUES (78,?,'N35.302508','E139.302508','180180900060',0)"),
                           {QStringLiteral("一時停止B")}));
    QTemporaryDir work;
    cardgen::WriteCardFolder(cardgen::DemoScript(1, 1), work.path());
    QStringList records;
    const std::vector<qint32> ids = ImportWorkFolder(db, work.path(), 1, records);
    ASSERT_EQ(ids.size(), 1u) << records.join(u'|').toStdString();
    EXPECT_EQ(Row(ids[0])["hifreqopacc"].toInt(), 0);
    EXPECT_EQ(Row(ids[0])["hifreqopdec"].toInt(), 0);
    EXPECT_EQ(Events(ids[0], 107) + Events(ids[0], 108), 0);
}

}  // namespace
