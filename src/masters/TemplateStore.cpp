/*
 * Reads and writes criterion templates, rows of the Criterion table keyed by CriterionID, and
 * finds the vehicles that refer to them by name in H_RES_01. The column-name lists tie each array
 * position in CriterionTemplate to a column; loading and saving walk the same lists, so their
 * order must stay in step with the arrays. Inserts and updates get their columns from SavedColumns
 * and run through RunInTransaction. Temporary-stop criteria are optional and live in Rev and Mil
 * columns, with RevPk2500 marking whether they are present.
 */
#include "masters/TemplateStore.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <QVariant>

namespace {

// Both ends are included: 0 to 100 in steps of 10 gives 11 names.
QStringList Bins(const QString& prefix, int first, int last, int step)
{
    QStringList out;
    for (int k = first; k <= last; k += step)
        out << prefix + QString::number(k);
    return out;
}

// RevLo0, RevLo500, RevLo700 .. RevLo2500: the engine-speed bands named by their lower bound.
QStringList RevColumns(const QString& prefix)
{
    return QStringList{prefix + QStringLiteral("0")} + Bins(prefix, 500, 2500, 200);
}

QDateTime Seconds(const QDateTime& now)
{
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

// The value columns a save writes, with their values, in the editor's order.
void SavedColumns(const CriterionTemplate& t, bool useTemporarilyStop, QStringList& columns, QVariantList& values)
{
    // columns and values grow in pairs; a column added without its value would shift each later
    // parameter into the wrong column.
    const QStringList& items = ItemValueColumns();
    for (int i = 0; i < 16; ++i) {
        columns << items[i];
        values << double(t.ItemValues[i]);
    }
    columns << items[16];
    // The last item, IdlCut, is saved as a whole number with halves going to the even neighbour,
    // so 2.5 is stored as 2.
    values << qint64(RoundHalfEven(t.ItemValues[16]));
    const QStringList lo = TemplateSpdLoColumns();
    for (int i = 0; i < lo.size(); ++i) {
        columns << lo[i];
        values << double(t.SpdLoValues[i]);
    }
    const QStringList hi = TemplateSpdHiColumns();
    for (int i = 0; i < hi.size(); ++i) {
        columns << hi[i];
        values << double(t.SpdHiValues[i]);
    }
    // Without the option the stop columns are not named at all, so an update leaves the stored
    // stop criteria and their marker as they are.
    if (!useTemporarilyStop)
        return;
    columns << QStringLiteral("Mil100") << QStringLiteral("Mil0");
    values << double(t.StopRate100) << double(t.StopRate0);
    const QStringList stopLo = StopLoFactorColumns();
    for (int i = 0; i < stopLo.size(); ++i) {
        columns << stopLo[i];
        values << double(t.StopLoFactors[i]);
    }
    const QStringList stopHi = StopHiFactorColumns();
    for (int i = 0; i < stopHi.size(); ++i) {
        columns << stopHi[i];
        values << double(t.StopHiFactors[i]);
    }
    // Marks the row as carrying temporary-stop criteria.
    columns << QStringLiteral("RevPk2500");
    values << qint64(1);
}

// Takes the reason before rolling back, so it belongs to the step that failed. Returns false so
// that callers can return it directly; the check covers a transaction that never began.
bool Fail(DbConnection& db, QString* error)
{
    if (error)
        *error = db.lastError();
    if (db.inTransaction())
        db.rollback();
    return false;
}

bool RunInTransaction(DbConnection& db, const QString& sql, const QVariantList& params, QString* error)
{
    if (!db.beginTransaction())
        return Fail(db, error);
    if (!db.execute(sql, params))
        return Fail(db, error);
    if (!db.commit())
        return Fail(db, error);
    return true;
}

} // namespace

// Leaves the stop rates and stop factors untouched; they are not part of this reset.
void CriterionTemplate::ClearValues()
{
    Name.clear();
    ItemValues.fill(0.0f);
    SpdLoValues.fill(0.0f);
    SpdHiValues.fill(0.0f);
}

// The position in this list is the index into ItemValues. SavedColumns relies on IdlCut being
// number 16, the last of the 17.
const QStringList& ItemValueColumns()
{
    static const QStringList columns = {
        QStringLiteral("Wave80Value100"), QStringLiteral("Wave80Value0"),   QStringLiteral("Wave60Value100"),
        QStringLiteral("Wave60Value0"),   QStringLiteral("Wave40Value100"), QStringLiteral("Wave40Value0"),
        QStringLiteral("Wave20Value100"), QStringLiteral("Wave20Value0"),   QStringLiteral("WaveValue100"),
        QStringLiteral("WaveValue0"),     QStringLiteral("AcDeValue100"),   QStringLiteral("AcDeValue0"),
        QStringLiteral("AcDeDistValue100"), QStringLiteral("AcDeDistValue0"), QStringLiteral("IdlValue100"),
        QStringLiteral("IdlValue0"),      QStringLiteral("IdlCut")};
    return columns;
}

QStringList TemplateSpdLoColumns() { return Bins(QStringLiteral("SpdLo"), 0, 100, 10); }
QStringList TemplateSpdHiColumns() { return Bins(QStringLiteral("SpdHi"), 0, 140, 10); }

// Keeps the first 11 of the 12 names, RevLo0 to RevLo2300, matching the 11 low-speed columns.
// RevLo2500 is left for the high list.
QStringList StopLoFactorColumns()
{
    return RevColumns(QStringLiteral("RevLo")).mid(0, 11);
}

// Fifteen names, as many as the high-speed columns: RevLo2500, the twelve RevHi names, then RevPk0
// and RevPk500. The order is the storage layout of StopHiFactors, so changing it would misread
// saved rows.
QStringList StopHiFactorColumns()
{
    return QStringList{QStringLiteral("RevLo2500")} + RevColumns(QStringLiteral("RevHi"))
        + QStringList{QStringLiteral("RevPk0"), QStringLiteral("RevPk500")};
}

QString NormalizeTemplateName(const QString& text)
{
    return TrimNull(text).trimmed().toUpper();
}

// Seven significant digits hide the noise of widening a float: 0.1f prints as "0.1", not
// 0.1000000015.
QString SingleText(float value)
{
    QString text = QString::number(double(value), 'g', 7);
    return text.toUpper();   // "1E-05" as the system writes exponents
}

// An empty list may mean no templates or a failed query; ok tells the two apart.
QStringList ListTemplateNames(DbConnection& db, bool* ok)
{
    QStringList names;
    DbReader r = db.query(QStringLiteral("SELECT CriterionID FROM Criterion WHERE CriterionID IS NOT NULL"
                                         " AND CriterionID<>'' ORDER BY CriterionID"));
    if (!r.ok()) {
        if (ok)
            *ok = false;
        return {};
    }
    while (r.next())
        names << NzText(r.value(0)).toUpper();
    if (ok)
        *ok = true;
    return names;
}

// An empty name is answered without a query. False also covers a failed query, so it does not
// prove that the name is free.
bool TemplateExists(DbConnection& db, const QString& name)
{
    if (name.isEmpty())
        return false;
    bool ok = false;
    const QVariant n =
        db.scalar(QStringLiteral("SELECT COUNT(CriterionID) FROM Criterion WHERE CriterionID=?"), {name}, &ok);
    return ok && NzInteger(n) > 0;
}

// Gives -1 on a failed query, so that it cannot be taken for "no vehicle uses it". Vehicles marked
// deleted are not counted.
int VehiclesUsingTemplate(DbConnection& db, const QString& name)
{
    bool ok = false;
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(ID) FROM Trucks WHERE H_RES_01=? AND Rec_DelFlag=0"),
                                 {name}, &ok);
    return ok ? int(NzInteger(n)) : -1;
}

QList<TemplateVehicle> ListTemplateVehicles(DbConnection& db, bool* ok)
{
    QList<TemplateVehicle> vehicles;
    DbReader r = db.query(QStringLiteral("SELECT ID,TruckNo,RegNumber FROM Trucks WHERE Rec_DelFlag=0"
                                         " AND H_RES_01 IS NOT NULL AND H_RES_01<>'' ORDER BY TruckNo"));
    if (!r.ok()) {
        if (ok)
            *ok = false;
        return {};
    }
    while (r.next()) {
        TemplateVehicle v;
        v.ID = NzInteger(r.value(0));
        v.Caption = NzText(r.value(2));
        // A vehicle without a registration number is shown by its TruckNo.
        if (v.Caption.isEmpty())
            v.Caption = NzText(r.value(1));
        vehicles << v;
    }
    if (ok)
        *ok = true;
    return vehicles;
}

// nullopt means the query failed; a vehicle without a template gives an empty text instead.
std::optional<QString> VehicleTemplateName(DbConnection& db, qint64 vehicleId)
{
    bool ok = false;
    const QVariant v = db.scalar(QStringLiteral("SELECT H_RES_01 FROM Trucks WHERE ID=?"), {vehicleId}, &ok);
    if (!ok)
        return std::nullopt;
    return NzText(v).toUpper();
}

// nullopt has two meanings, told apart by error: a reason when the query failed, an empty text
// when no such template exists. The result starts as a copy of keepStop, so with
// useTemporarilyStop off the caller's stop values carry through unchanged.
std::optional<CriterionTemplate> LoadTemplate(DbConnection& db, const QString& name, bool useTemporarilyStop,
                                              const CriterionTemplate& keepStop, QString* error)
{
    DbReader r = db.query(QStringLiteral("SELECT * FROM Criterion WHERE CriterionID=?"), {name});
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    if (!r.next()) {
        if (error)
            error->clear();
        return std::nullopt;
    }
    CriterionTemplate t = keepStop;
    // Takes the name as the caller passed it, not the spelling stored in the row.
    t.Name = name;
    const QStringList& items = ItemValueColumns();
    for (int i = 0; i < 17; ++i)
        t.ItemValues[i] = NzSingle(r.value(items[i]));
    const QStringList lo = TemplateSpdLoColumns();
    for (int i = 0; i < lo.size(); ++i)
        t.SpdLoValues[i] = NzSingle(r.value(lo[i]));
    const QStringList hi = TemplateSpdHiColumns();
    for (int i = 0; i < hi.size(); ++i)
        t.SpdHiValues[i] = NzSingle(r.value(hi[i]));
    if (useTemporarilyStop) {
        // The marker is tested before the Rev and Mil columns are read, so their contents are not
        // taken for stop criteria in a row saved without them.
        if (NzSingle(r.value(QStringLiteral("RevPk2500"))) != 0.0f) {
            t.StopRate100 = NzSingle(r.value(QStringLiteral("Mil100")));
            t.StopRate0 = NzSingle(r.value(QStringLiteral("Mil0")));
            const QStringList stopLo = StopLoFactorColumns();
            for (int i = 0; i < stopLo.size(); ++i)
                t.StopLoFactors[i] = NzSingle(r.value(stopLo[i]));
            const QStringList stopHi = StopHiFactorColumns();
            for (int i = 0; i < stopHi.size(); ++i)
                t.StopHiFactors[i] = NzSingle(r.value(stopHi[i]));
        } else {
            // A template without temporary-stop criteria reads as the neutral ones.
            t.StopRate100 = 100;
            // Rates of 100 and 0 with factors of 1 replace whatever keepStop held, so the previous
            // template's stop values do not linger.
            t.StopRate0 = 0;
            t.StopLoFactors.fill(1.0f);
            t.StopHiFactors.fill(1.0f);
        }
    }
    return t;
}

// The first value is the name and the last three are the two stamps and the cleared deletion flag,
// in the same order as the columns. An existing name is not looked for here; TemplateExists is the
// separate question.
bool InsertTemplate(DbConnection& db, const CriterionTemplate& t, bool useTemporarilyStop, const QDateTime& now,
                    QString* error)
{
    QStringList columns{QStringLiteral("CriterionID")};
    QVariantList values{t.Name};
    SavedColumns(t, useTemporarilyStop, columns, values);
    columns << QStringLiteral("REC_NewDate") << QStringLiteral("REC_Update") << QStringLiteral("REC_DelFlag");
    values << Seconds(now) << Seconds(now) << qint64(0);
    // One mark for each value keeps the statement right whether or not the stop columns were
    // added.
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO Criterion (") + columns.join(QLatin1Char(','))
        + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    return RunInTransaction(db, sql, values, error);
}

// Saving also revives a template marked deleted, and the name itself is the key and is not
// changed.
bool UpdateTemplate(DbConnection& db, const CriterionTemplate& t, bool useTemporarilyStop, const QDateTime& now,
                    QString* error)
{
    QStringList columns;
    QVariantList values;
    SavedColumns(t, useTemporarilyStop, columns, values);
    QStringList sets;
    for (const QString& c : std::as_const(columns))
        sets << c + QStringLiteral("=?");
    sets << QStringLiteral("REC_Update=?") << QStringLiteral("REC_DelFlag=0");
    // Follows the order of the marks in the statement: the SET values, the stamp, then the name
    // for WHERE. REC_DelFlag is a literal and takes no value.
    values << Seconds(now) << t.Name;
    const QString sql =
        QStringLiteral("UPDATE Criterion SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE CriterionID=?");
    return RunInTransaction(db, sql, values, error);
}

// Removes the row itself, not just its flag. Vehicles naming the template are neither checked nor
// changed here; VehiclesUsingTemplate gives their number.
bool DeleteTemplate(DbConnection& db, const QString& name, QString* error)
{
    if (db.execute(QStringLiteral("DELETE FROM Criterion WHERE CriterionID=?"), {name}))
        return true;
    if (error)
        *error = db.lastError();
    return false;
}
