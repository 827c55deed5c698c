/*
 * Checks a recalculation by turning a trip's database rows into text lines and comparing the lines
 * from before and after it. ExpectRecalculationKeeps reads them through TripFigures, which joins
 * the results of TripRows for four tables, then loads and recalculates the trip in one TripRecords
 * and reads the lines again. Both readings come from the database, so what is compared is the
 * stored rows and not the objects in memory.
 */
#include "support/RecalcAgreement.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "trip/RecalcOpData.h"
#include "trip/TripLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

QStringList TripRows(DbConnection& db, const QString& table, const QString& key, qint32 id, const QStringList& skip)
{
    std::vector<QStringList> rows;
    // Only the id is bound; table and key are pasted into the statement, so they must be plain
    // identifiers from the test code.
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
    // The query has no ORDER BY, so the rows are sorted by their text. The order is not numeric
    // ("=10" comes before "=9"), which does no harm as both readings are sorted alike. A changed
    // value can move its row, and then one difference shows up in several lines.
    std::sort(rows.begin(), rows.end());
    QStringList out;
    for (const QStringList& row : rows)
        out += row;
    return out;
}

QStringList TripFigures(DbConnection& db, qint32 id)
{
    // Without seqno, EventLog rows that differ in nothing but that number count as equal, and it
    // has no influence on their sorting.
    return TripRows(db, QStringLiteral("General"), QStringLiteral("ID"), id) +
           TripRows(db, QStringLiteral("CruisingSpeed"), QStringLiteral("GeneralID"), id) +
           TripRows(db, QStringLiteral("RevValue"), QStringLiteral("GeneralID"), id) +
           TripRows(db, QStringLiteral("EventLog"), QStringLiteral("GeneralID"), id, {QStringLiteral("seqno")});
}

void ClearTrips(DbConnection& db)
{
    // A failed ASSERT leaves only this function, so a caller that must stop as well has to check
    // for the fatal failure itself.
    for (const char* table : {"General", "OpData", "OpDataSub", "EventLog", "CruisingSpeed", "RevValue", "PeakOfRev",
                              "DriversOfOp", "DriversTime", "TenkoLog", "TruckCost", "TruckExpDetails",
                              "TruckCostJisseki", "GeneralCost"})
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table))) << table;
}

void ExpectRecalculationKeeps(DbConnection& db, qint32 id, const RecalcSettings& settings)
{
    const QStringList registered = TripFigures(db, id);
    TripRecords trip;
    // Only the ID is filled in beforehand; it tells LoadOpData which trip to read.
    trip.General.ID = id;
    TripLoadSettings ls;
    ls.HasMileage = TheConfig().FeatureFlags.HasMileage;
    ASSERT_TRUE(LoadOpData(db, ls, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords));
    ASSERT_TRUE(RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents));
    const QStringList recalculated = TripFigures(db, id);
    // The loop below indexes both lists with one counter, so a row lost or added must end the
    // check here.
    ASSERT_EQ(registered.size(), recalculated.size());
    for (qsizetype k = 0; k < registered.size(); ++k)
        EXPECT_EQ(recalculated[k].toStdString(), registered[k].toStdString());
}
