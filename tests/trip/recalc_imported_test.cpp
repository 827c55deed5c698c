// Generated cards imported through the import server's pipeline, then loaded and recalculated
// with the settings the import used: the General, CruisingSpeed and RevValue figures come back
// as the import wrote them; a stricter sudden-change limit changes only what it implies.
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "imported_card_support.h"
#include "trip/RecalcOpData.h"
#include "trip/TripLoader.h"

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

class RecalcImportedTest : public ImportedCardTest<int> {
protected:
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
};

const char* const kGeneralFigures[] = {
    "distance", "drvtime", "waiting", "idlingtime", "idling", "accumrevo", "accumrevoex", "accflowwhileidle",
    "ptoidltime", "flowwhileidlpto", "emptyloaddist", "lowdist", "highdist", "lowaccflow", "highaccflow",
    "energylosslow", "energylosshigh", "cntidling", "lockflag", "avgmileage", "energyloss20", "energyloss40",
    "energyloss60", "energyloss80", "dist0", "dist20", "dist40", "dist60", "dist80"};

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
