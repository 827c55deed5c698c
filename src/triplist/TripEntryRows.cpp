/*
 * Reads and writes a trip's single row in one of four entry tables, and supplies the figures and
 * checks its forms need. A table description drives both directions: its column list gives the
 * SELECT order, the INSERT and UPDATE texts and the order of the bound values, so a box's index is
 * the same when read and when written. Reads hand back an EntryRead that separates a failure from
 * a row that does not exist. The remaining functions work on plain numbers and box texts and need
 * no connection, apart from the lookups on General and DeliveryResults.
 */
#include "triplist/TripEntryRows.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <QDateTime>

namespace {

// Describes one entry table for the statement builders. The position of a name in Columns is also
// the position of its value in EntryRead::Values and in the list given to WriteEntryRow, so
// reordering it changes which box goes to which column.
struct TableShape {
    const char* Name;
    QStringList Columns;
    bool Numeric;   // double columns: an empty box is written as 0
};

// Every enumerator has its own case, so a new table needs one here too. A value outside them
// reaches the last return, whose empty name and column list cannot form a usable statement.
TableShape Shape(EntryTable t)
{
    switch (t) {
    case EntryTable::DeliveryResults:
        return {"DeliveryResults", {QStringLiteral("DeliveryInstNo"), QStringLiteral("MeterDep"), QStringLiteral("MeterRet")}, false};
    case EntryTable::HighwayDistance:
        return {"HighwayDistance", {QStringLiteral("DistHigh")}, false};
    case EntryTable::ConsumpFuel:
        return {"ConsumpFuel",
                {QStringLiteral("AccFlow"), QStringLiteral("AccFlowIdleHour"), QStringLiteral("AccFlowWhileIdle")},
                true};
    case EntryTable::SupplyFuel:
        return {"SupplyFuel", {QStringLiteral("MeterStart"), QStringLiteral("MeterEnd"), QStringLiteral("SupplyFuel")}, true};
    }
    return {"", {}, false};
}

QDateTime NowToSecond()
{
    const QDateTime t = QDateTime::currentDateTime();
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

// Takes the reason from the connection and not from the reader, so callers return it straight
// after the failed step, before another statement runs on db.
EntryRead Failed(DbConnection& db)
{
    EntryRead r;
    r.Ok = false;
    r.TimedOut = db.lastErrorWasTimeout();
    r.Error = db.lastError();
    return r;
}

} // namespace

EntryRead ReadEntryRow(DbConnection& db, EntryTable table, qint32 tripId)
{
    const TableShape s = Shape(table);
    // Table and column names cannot be bound as parameters, so they are joined in from the fixed
    // texts of Shape; the trip id is bound.
    DbReader r = db.query(QStringLiteral("SELECT ") + s.Columns.join(u',') + QStringLiteral(" FROM ") +
                              QLatin1String(s.Name) + QStringLiteral(" WHERE GeneralID = ?"),
                          {tripId});
    if (!r.ok())
        return Failed(db);
    EntryRead out;
    // Only the first row is taken. Without a row the result keeps Ok true and Found false, which
    // tells the caller to insert when saving.
    if (r.next()) {
        out.Found = true;
        for (int i = 0; i < s.Columns.size(); ++i)
            out.Values << r.value(i);
    }
    // next() gives false at the end of the rows and also on an error while fetching, so the state
    // is checked again before the result counts as read.
    if (!r.ok())
        return Failed(db);
    return out;
}

bool WriteEntryRow(DbConnection& db, EntryTable table, qint32 tripId, bool insert, const QStringList& values,
                   QString* error)
{
    const TableShape s = Shape(table);
    QVariantList v;
    // value(i) gives an empty text past the end of the list, so v has exactly one entry per column
    // and the number of markers always fits.
    for (int i = 0; i < s.Columns.size(); ++i) {
        const QString text = values.value(i).trimmed();
        // Trimming serves only the numeric tables; a text column stores the box as typed, blanks
        // included.
        if (s.Numeric)
            v << (text.isEmpty() ? 0.0 : Val(text));
        else
            v << values.value(i);
    }
    const QDateTime now = NowToSecond();
    QString sql;
    QVariantList params;
    if (insert) {
        // For HighwayDistance this becomes INSERT INTO HighwayDistance
        // (GeneralID,DistHigh,REC_NewDate,REC_Update,REC_DelFlag) VALUES (?,?,?,?,0), bound to the
        // trip id, the distance and the same time twice. The bound values must follow the column
        // order.
        sql = QStringLiteral("INSERT INTO ") + QLatin1String(s.Name) + QStringLiteral(" (GeneralID,") + s.Columns.join(u',') +
              QStringLiteral(",REC_NewDate,REC_Update,REC_DelFlag) VALUES (?");
        params << tripId << v << now << now;
        for (int i = 0; i < s.Columns.size(); ++i)
            sql += QStringLiteral(",?");
        sql += QStringLiteral(",?,?,0)");
    } else {
        QStringList sets;
        for (const QString& c : s.Columns)
            sets << c + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE ") + QLatin1String(s.Name) + QStringLiteral(" SET ") + sets.join(u',') +
              QStringLiteral(",REC_Update=?,REC_DelFlag=0 WHERE GeneralID = ?");
        // Here the trip id comes last, because its marker stands in the WHERE clause after all the
        // SET markers.
        params << v << now << tripId;
    }
    // Shared way out for every failing step. The error text is copied before the rollback, which
    // is a database call of its own and could replace it. The inTransaction test covers a
    // beginTransaction that never opened one.
    auto fail = [&] {
        if (error)
            *error = db.lastError();
        if (db.inTransaction())
            db.rollback();
        return false;
    };
    if (!db.beginTransaction())
        return fail();
    if (!db.execute(sql, params))
        return fail();
    // General keeps its own copy of two of the three fuel values: v[0] is AccFlow and v[2] is
    // AccFlowWhileIdle, while v[1], AccFlowIdleHour, stays in ConsumpFuel only. Both statements
    // share one transaction, so the copies cannot part when the second one fails.
    if (table == EntryTable::ConsumpFuel &&
        !db.execute(QStringLiteral("UPDATE General SET AccFlow = ?,AccFlowWhileIdle = ?,REC_Update=?,REC_DelFlag=0 WHERE ID = ?"),
                    {v.value(0), v.value(2), now, tripId}))
        return fail();
    if (!db.commit())
        return fail();
    return true;
}

QString EntryReadErrorText(const QString& operation, bool timedOut, const QString& error)
{
    if (timedOut)
        return QStringLiteral("時間切れになりました\n少し時間をおいてからもう一度試してください");
    return operation + u'\n' + error;
}

// The returned EntryRead reports only a failure; whether the trip exists is in basis.Found. basis
// is cleared first, so a failed read or a missing trip leaves zeros and no values of an earlier
// trip.
EntryRead ReadTripFuelBasis(DbConnection& db, qint32 tripId, TripFuelBasis& basis)
{
    basis = TripFuelBasis{};
    DbReader r = db.query(QStringLiteral("SELECT Distance,IdlingTime,PtoIdlTime FROM General WHERE ID = ?"), {tripId});
    if (!r.ok())
        return Failed(db);
    if (r.next()) {
        basis.Found = true;
        basis.Distance = Val(FormatFixed(NzNumber(r.value(0)), 1));
        // With 5400 seconds of idling and 600 of them under PtoIdlTime the result is 4800. The
        // first term is widened, so the subtraction runs in 64 bits.
        basis.IdlingSeconds = qint64(HmsToSec(NzText(r.value(1)))) - HmsToSec(NzText(r.value(2)));
    }
    return {};
}

// A loss of exactly 0 still counts. With dist0 1.2, bands 10, 20, 30, 40 and losses 0.1, -1, 0,
// 0.2 the second band is left out and the total is 81.2.
double HighwayTotalDistance(double dist0, const double dist[4], const double energyLoss[4])
{
    double total = dist0;
    for (int i = 0; i < 4; ++i)
        if (energyLoss[i] >= 0)
            total += dist[i];
    return Val(FormatFixed(total, 1));
}

EntryRead ReadHighwayTotalDistance(DbConnection& db, qint32 tripId, bool& found, double& total)
{
    found = false;
    total = 0;
    DbReader r = db.query(QStringLiteral("SELECT EnergyLoss20,EnergyLoss40,EnergyLoss60,EnergyLoss80,"
                                         "Dist0,Dist20,Dist40,Dist60,Dist80 FROM General WHERE ID = ?"),
                          {tripId});
    if (!r.ok())
        return Failed(db);
    if (r.next()) {
        found = true;
        double loss[4], dist[4];
        // Follows the SELECT order: columns 0 to 3 are the losses, 4 is Dist0 and 5 to 8 are the
        // distances of the same bands.
        for (int i = 0; i < 4; ++i) {
            loss[i] = NzNumber(r.value(i));
            dist[i] = NzNumber(r.value(5 + i));
        }
        total = HighwayTotalDistance(NzNumber(r.value(4)), dist, loss);
    }
    return {};
}

// The trip itself is excluded, so saving it again with its own number is no clash. Since -1 also
// comes back on failure, callers must look at ok before reading it as "none".
qint32 FindDeliveryInstNo(DbConnection& db, qint32 tripId, const QString& number, bool& ok, QString* error)
{
    ok = true;
    DbReader r = db.query(QStringLiteral("SELECT GeneralID FROM DeliveryResults WHERE GeneralID <> ? AND DeliveryInstNo = ?"),
                          {tripId, number});
    if (!r.ok()) {
        ok = false;
        if (error)
            *error = db.lastError();
        return -1;
    }
    return r.next() ? qint32(NzInteger(r.value(0))) : -1;
}

QString CheckDecimalBox(const QString& text, double limit, const QString& limitText, int decimals)
{
    const QString t = TrimNull(text);
    if (t.count(u'.') >= 2)
        return QStringLiteral("入力が不正です。");
    if (Val(t) >= limit)
        return limitText;
    const qsizetype dot = t.indexOf(u'.');
    // Counts the characters after the full stop: "12.34" has size 5 and the stop at 2, so 5 - 2 -
    // 1 = 2 places. A trailing stop as in "12." counts as 0 places and passes.
    if (dot >= 0 && t.size() - dot - 1 > decimals)
        return QStringLiteral("小数点以下桁数は%1桁までです。").arg(decimals);
    return {};
}

QString CheckHighwayBox(const QString& text, double total)
{
    const QString t = TrimNull(text);
    if (t.count(u'.') >= 2)
        return QStringLiteral("入力が不正です。");
    // A distance equal to the total is accepted, unlike the limit of CheckDecimalBox, which
    // already refuses the limit itself.
    if (Val(t) > total)
        return QStringLiteral("高速道路距離が全体の距離を越えています。");
    const qsizetype dot = t.indexOf(u'.');
    if (dot >= 0 && t.size() - dot - 1 > 1)
        return QStringLiteral("小数点以下桁数は1桁までです。");
    return {};
}

double IdleFuelPerHour(double typed) { return typed == 0 ? 2.0 : typed; }

// 1800 seconds at 2 litres per hour give 1 litre.
double IdleFuel(qint64 idlingSeconds, double perHour)
{
    return idlingSeconds == 0 ? 0.0 : double(idlingSeconds) * perHour / 3600.0;
}

QString MeterDifference(const QString& start, const QString& end)
{
    if (start.trimmed().isEmpty() || end.trimmed().isEmpty())
        return {};
    // Fifteen significant digits hide binary noise in many differences: 0.3 less 0.1 shows as 0.2.
    // An end below the start gives a negative text.
    return QString::number(Val(end) - Val(start), 'g', 15);
}
