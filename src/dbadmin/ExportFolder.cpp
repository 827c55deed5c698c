/*
 * Decides which tables an export covers, in what order and spelling, and where each one's data
 * file lies. SchemaTables reads the names from the PostgreSQL catalogue in no set order;
 * ExportTableList takes such a list and puts the classic tables first, then the others sorted.
 * Both lean on the one list in KnownTables, for its spelling and for its order.
 */
#include "dbadmin/ExportFolder.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace {

// The system's spelling of the tables it knows; the catalogue keeps them in lower case.
const QStringList& KnownTables()
{
    // The order matters: ClassicExportTables takes the first 19 entries, Belongs to OpData, by
    // position. A name inserted among them would push OpData out, so new ones belong further down.
    static const QStringList names = {
        QStringLiteral("Belongs"), QStringLiteral("Class"), QStringLiteral("Company"), QStringLiteral("Criterion"),
        QStringLiteral("CriterionHistory"), QStringLiteral("CruisingSpeed"), QStringLiteral("Drivers"),
        QStringLiteral("DriversOfOp"), QStringLiteral("DriversTime"), QStringLiteral("EventLog"),
        QStringLiteral("General"), QStringLiteral("OptionName"), QStringLiteral("PeakOfRev"), QStringLiteral("Places"),
        QStringLiteral("Preference"), QStringLiteral("Rank"), QStringLiteral("RevValue"), QStringLiteral("Trucks"),
        QStringLiteral("OpData"), QStringLiteral("HighwayDistance"), QStringLiteral("SupplyFuel"),
        QStringLiteral("OpDataSub"), QStringLiteral("GSensorAv"), QStringLiteral("TenkoMst"),
        QStringLiteral("TenkoLog"), QStringLiteral("TenkoAns"), QStringLiteral("NP_Zisseki"),
        QStringLiteral("NP_ZissekiShobun"), QStringLiteral("AlldataWarn"), QStringLiteral("CriterionG"),
        QStringLiteral("JL_Ratio"), QStringLiteral("GpsPreference"), QStringLiteral("TruckExpDetails"),
        QStringLiteral("TruckCost"), QStringLiteral("TruckCostJisseki"), QStringLiteral("GeneralCost"),
        QStringLiteral("JL_Payment"), QStringLiteral("WorkingMng"), QStringLiteral("TruckCalendar"),
        QStringLiteral("DrvCalendar"), QStringLiteral("DeliveryResults"), QStringLiteral("ConsumpFuel"),
        QStringLiteral("EntrysNew"), QStringLiteral("QEVU_GeneralCheck"), QStringLiteral("QEVU_TenkoLog"),
        QStringLiteral("Mi_EventOpt"), QStringLiteral("Mi_NinushiMst")};
    return names;
}

} // namespace

// The import uses this path for both its check and its load. The table's spelling goes into the
// file name, so "Trucks" and "trucks" differ where the file system minds case.
QString ExportDataFile(const QString& folder, const QString& table)
{
    return QDir(folder).filePath(table + QStringLiteral(".data"));
}

QStringList ClassicExportTables(bool hasHighwayDistance, bool hasSupplyFuel)
{
    QStringList t = KnownTables().mid(0, 19);
    if (hasHighwayDistance)
        t << QStringLiteral("HighwayDistance");
    if (hasSupplyFuel)
        t << QStringLiteral("SupplyFuel");
    return t;
}

QStringList ExportTableList(const QStringList& schemaTables)
{
    QHash<QString, QString> present;   // lower case -> spelling
    for (const QString& t : schemaTables)
        present.insert(t.toLower(), t);
    QStringList out;
    // Removing each match keeps it out of `rest`, and a classic table the schema lacks is left
    // out. From zeta, trucks, tenkomst and general the result is General, Trucks, TenkoMst, zeta.
    for (const QString& t : ClassicExportTables(true, true)) {
        if (present.remove(t.toLower()))
            out << t;
    }
    QStringList rest;
    for (auto it = present.cbegin(); it != present.cend(); ++it) {
        QString name = it.value();
        // A table not in the list keeps the catalogue's spelling.
        for (const QString& k : KnownTables())
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                name = k;
        rest << name;
    }
    // QHash has no fixed iteration order, so without the sort the list could change between runs.
    std::sort(rest.begin(), rest.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return out + rest;
}

// A failed query returns an empty list, just as a schema without tables does.
QStringList SchemaTables(DbConnection& db)
{
    QStringList out;
    DbReader r = db.query(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname=current_schema()"));
    while (r.ok() && r.next())
        out << NzText(r.value(0));
    return out;
}
