/*
 * Maps the ranking items to their thresholds by number and fills the one shared table from the
 * Rank row with ID 1. Item, Threshold and RankItemColumnPrefix all use the numbering of
 * RankItemNo, so their arrays have to keep the same order. ReadRankThresholds writes straight into
 * the table it is given and returns at the first gap, so whatever it has not reached keeps its
 * earlier value.
 */
#include "core/RankThreshold.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"

#include <QtGlobal>

RankPoints& RankThresholdTable::Item(int item)
{
    Q_ASSERT(item >= 0 && item < kRankItemCount);
    // Position is the item number: 0 gives Wave80 and 4 gives Wave. A reordered entry would
    // silently hand out another item's points.
    RankPoints* items[kRankItemCount] = {&Wave80, &Wave60, &Wave40, &Wave20, &Wave,
                                         &AcDe,   &SpdLo,  &Idl,    &Total,  &RevPk};
    return *items[item];
}

const RankPoints& RankThresholdTable::Item(int item) const
{
    // The cast only reuses the lookup above; the caller still receives a const reference.
    return const_cast<RankThresholdTable*>(this)->Item(item);
}

float& RankThresholdTable::Threshold(int item, int k)
{
    Q_ASSERT(k >= 0 && k < 4);
    RankPoints& p = Item(item);
    float* values[4] = {&p.Ex, &p.A, &p.B, &p.C};
    return *values[k];
}

float RankThresholdTable::Threshold(int item, int k) const
{
    return const_cast<RankThresholdTable*>(this)->Threshold(item, k);
}

QString RankItemColumnPrefix(int item)
{
    static const char* const prefixes[kRankItemCount] = {"Wave80", "Wave60", "Wave40", "Wave20", "Wave",
                                                         "AcDe",   "SpdLo",  "Idl",    "Total",  "RevPk"};
    Q_ASSERT(item >= 0 && item < kRankItemCount);
    return QString::fromLatin1(prefixes[item]);
}

RankThresholdTable& TheRankThresholds()
{
    static RankThresholdTable table;
    return table;
}

void ReadRankThresholds(RankThresholdTable& table, DbConnection& db, GlobalConfig& config)
{
    if (!config.FeatureFlags.HasCriterionHistory)
        return;
    DbReader r = db.query(QStringLiteral("SELECT * FROM Rank WHERE ID=1"));
    if (!r.ok() || !r.next())
        return;

    // Reads the four points of one group; false at a Null column, leaving the rest unread.
    auto readGroup = [&](const char* group, RankPoints& points) {
        float* targets[] = {&points.Ex, &points.A, &points.B, &points.C};
        const char* grades[] = {"Ex", "A", "B", "C"};
        for (int i = 0; i < 4; ++i) {
            const QVariant v = r.value(QString::fromLatin1(group) + QLatin1String(grades[i]) + QLatin1String("Point"));
            // If Ex and A hold values and B is Null, Ex and A are already stored while B and C
            // keep what they had.
            if (v.isNull())
                return false;
            *targets[i] = NzSingle(v);
        }
        return true;
    };
    const std::pair<const char*, RankPoints*> groups[] = {
        {"Wave20", &table.Wave20}, {"Wave40", &table.Wave40}, {"Wave60", &table.Wave60},
        {"Wave80", &table.Wave80}, {"Wave", &table.Wave},     {"AcDe", &table.AcDe},
        {"SpdLo", &table.SpdLo},   {"Idl", &table.Idl},       {"Total", &table.Total},
    };
    // Leaving here also skips DefaultCriterionID and the three settings below.
    for (const auto& [name, points] : groups) {
        if (!readGroup(name, *points))
            return;
    }
    // The model and the stop flag are tested first, so a Null RevPk column cannot end the reading
    // where RevPk is not used.
    if (config.LoginInfo.SystemModel == 1 && config.UseTemporarilyStop && !readGroup("RevPk", table.RevPk))
        return;

    QString criterion = NzText(r.value(QStringLiteral("DefaultCriterionID")));
    if (criterion.isEmpty())
        criterion = QStringLiteral("MODEL_GPS");
    table.DefaultCriterionID = criterion.toUpper();
    r.close();

    const QString app = QStringLiteral("Vantelo");
    const QString login = QStringLiteral("Login");
    config.TensuHaibun01 = static_cast<qint32>(IniIntegerText(app, login, QStringLiteral("TensuHaibun01"), 50));
    config.TensuHaibun02 = static_cast<qint32>(IniIntegerText(app, login, QStringLiteral("TensuHaibun02"), 50));
    config.TaniKyori = static_cast<qint32>(IniIntegerText(app, login, QStringLiteral("TaniKyori"), 0));
}
