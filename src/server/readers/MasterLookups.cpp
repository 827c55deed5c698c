// Vehicle, driver, monthly cost and evaluation-template lookups of the header step. None of them
// can fail an import: each leaves its defaults and logs its own errors.
#include "core/DbConnection.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

#include <cmath>

namespace {
// Stands in for a registration number or driver name that is blank, and for the registration
// number when the vehicle has no row or its lookup fails.
const QString kUnregistered = QStringLiteral("未登録");

// Database numbers arrive as numbers or, for real columns over ODBC, as text.
float NzSingleOf(const QVariant& v)
{
    // A Null and an absent value both count as zero, so a caller cannot tell a stored 0 from no
    // value.
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? float(d) : 0.0f;
}

// Long fields pass through the single-precision reading, as they always have.
int32_t NzLongOf(const QVariant& v)
{
    // A float holds whole numbers exactly only up to 16,777,216: a stored 16,777,217 comes back as
    // 16,777,216.
    return RoundToLong(double(NzSingleOf(v)));
}

// Null gives an empty string, so callers need only one isEmpty() test for missing and blank text.
QString NzTextOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    return CutAtNul(v.toString());
}

// The result can be formatted without a check, as ReadCriterion does: Null and anything that does
// not convert to a date become NoDate().
QDateTime NzDateOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return NoDate();
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid())
        return NoDate();
    // Rebuilt from whole seconds, so fractions are dropped: 10:15:30.987 becomes 10:15:30.
    return WallTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
}

// Turns a failed query into an exception, so that the lookup's own catch block logs it and sets
// the defaults. Call it only inside such a try block, or the error leaves the lookup and can fail
// the import.
[[noreturn]] void ThrowDb(const QString& error)
{
    throw ReaderError(3146, error.isEmpty() ? QStringLiteral("ODBC呼び出しが失敗しました。") : error);
}

// Asks the server's catalog instead of trying the table, so a database without it causes no logged
// error.
bool TableExists(DbConnection& db, const QString& table)
{
    bool ok = false;
    QVariant v;
    // PostgreSQL folds unquoted names to lower case and pg_tables lists them that way, hence
    // toLower(). On the other branch OBJECT_ID gives NULL for an unknown name, which matches no
    // row and counts 0.
    if (db.engine() == DbEngine::PostgreSql)
        v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE tablename=?"), {table.toLower()}, &ok);
    else
        v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE id=OBJECT_ID(?)"),
                      {QLatin1Char('[') + table + QLatin1Char(']')}, &ok);
    // A failed catalog query also reads as "no such table", and the caller then skips its step.
    return ok && v.toLongLong() > 0;
}
} // namespace

// Fills the vehicle's fields from its one row. It has to run before ReadCriterion, which looks up
// the TemplateName set here.
void ReadTruckInfo(DbConnection& db, ReadRequest& request, const ServerConfig& config)
{
    try {
        QString sql = QStringLiteral("SELECT RegNumber,TruckNo,BelongID");
        // The column is named in the query only under this flag, and the read of TemplateName
        // below tests the same flag. Keep the two conditions alike.
        if (config.HasCriterionHistory)
            sql += QStringLiteral(",H_RES_01 AS TemplateName");
        sql += QStringLiteral(" FROM Trucks WHERE ID=?");
        DbReader r = db.query(sql, {request.TruckID});
        if (!r.ok())
            ThrowDb(r.error());
        // An unknown vehicle is no error: nothing is logged, and BelongID and TemplateName stay as
        // they were.
        if (!r.next()) {
            request.TruckNo = 0;
            request.RegNumber = kUnregistered;
            return;
        }
        request.TruckNo = NzLongOf(r.value(QStringLiteral("TruckNo")));
        request.BelongID = NzLongOf(r.value(QStringLiteral("BelongID")));
        request.RegNumber = NzTextOf(r.value(QStringLiteral("RegNumber")));
        if (request.RegNumber.isEmpty())
            request.RegNumber = kUnregistered;
        if (config.HasCriterionHistory)
            request.TemplateName = NzTextOf(r.value(QStringLiteral("TemplateName")));
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QString::number(request.TruckID), e);
        // Set again here because the exception may come before or after the fields above were
        // assigned.
        request.TruckNo = 0;
        request.RegNumber = kUnregistered;
    }
}

// Looks up both driver slots, one query each. A slot with no ID is passed over, and one whose ID
// has no row keeps what it held.
void ReadDriverInfo(DbConnection& db, ReadRequest& request, const ServerConfig& config)
{
    int slot = 0;
    try {
        const bool ratios = config.SysVer == 6;
        for (slot = 0; slot < 2; ++slot) {
            ImportDriver& d = request.Drivers[size_t(slot)];
            if (d.DriverID <= 0)
                continue;
            QString sql = QStringLiteral("SELECT D.Name,D.BelongID");
            if (ratios)
                sql += QStringLiteral(",JL.RatioCode,JL.Ratio1,JL.Ratio2,JL.Nittou");
            sql += QStringLiteral(" FROM Drivers AS D");
            // A left join, so a driver without a ratio row is still found; the ratio columns are
            // then Null and read as 0.
            if (ratios)
                sql += QStringLiteral(" LEFT JOIN JL_Ratio AS JL ON JL.DriverID=D.ID");
            sql += QStringLiteral(" WHERE D.ID=?");
            DbReader r = db.query(sql, {d.DriverID});
            if (!r.ok())
                ThrowDb(r.error());
            if (!r.next())
                continue;
            d.BelongID = NzLongOf(r.value(QStringLiteral("BelongID")));
            d.Name = NzTextOf(r.value(QStringLiteral("Name")));
            if (d.Name.isEmpty())
                d.Name = kUnregistered;
            if (ratios) {
                d.RatioCode = NzLongOf(r.value(QStringLiteral("RatioCode")));
                d.Ratio1 = NzLongOf(r.value(QStringLiteral("Ratio1")));
                d.Ratio2 = NzLongOf(r.value(QStringLiteral("Ratio2")));
                d.Nittou = NzLongOf(r.value(QStringLiteral("Nittou")));
            }
        }
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QString::number(request.TruckID), e);
        request.Drivers[0].Name = kUnregistered;
    }
}

// Builds one MonthCosts entry for each calendar month the operation touches, with a query per
// month. The cost of this step therefore grows with the span of the header's dates.
void ReadTruckCostJisseki(DbConnection& db, ReadRequest& request, const ServerConfig& config)
{
    if (config.SysVer != 5 && config.SysVer != 6)
        return;
    try {
        if (!TableExists(db, QStringLiteral("TruckCostJisseki")))
            return;
        const QDate first = request.Ops[0].StartTime.date();
        const QDate last = request.Ops[0].EndTime.date();
        // Counts calendar months, both ends included: November 2023 to February 2024 gives 12 + 2
        // - 11 + 1 = 4.
        const int n = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
        if (n < 1)
            return;
        // Months are numbered from 1; entry 0 is a placeholder, so n months need n + 1 entries.
        request.MonthCosts.assign(size_t(n) + 1, MonthCost{});
        for (int k = 1; k <= n; ++k) {
            // Counted from the first of the month, since VDate is matched exactly and a start on
            // the 31st would otherwise give differing days.
            const QDate m = QDate(first.year(), first.month(), 1).addMonths(k - 1);
            MonthCost& mc = request.MonthCosts[size_t(k)];
            mc.VDate = WallTime(m);
            DbReader r = db.query(QStringLiteral("SELECT Quantity2,Cost2 FROM TruckCostJisseki WHERE VehicleID=? AND VDate=?"),
                                  {request.TruckID, mc.VDate});
            if (!r.ok())
                ThrowDb(r.error());
            if (r.next()) {
                mc.Quantity2 = double(NzSingleOf(r.value(0)));
                mc.Cost2 = NzLongOf(r.value(1));
                mc.Exists = true;
                // The stored pair keeps the numbers as read, even if the working pair is changed
                // later.
                mc.StoredQuantity2 = mc.Quantity2;
                mc.StoredCost2 = mc.Cost2;
            }
        }
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QString::number(request.TruckID), e);
        // Months read before the error are dropped too, so the list is never left half filled;
        // only the placeholder remains.
        request.MonthCosts.assign(1, MonthCost{});
    }
}

// Fits the list to the operation's present dates by cutting months off its end; it never adds any.
// With four months from November loaded (5 entries) and an end now in December, n is 2 and 3
// entries stay. Entry k keeps its month only while the start month is unchanged.
void TrimMonthCosts(ReadRequest& request)
{
    const QDate first = request.Ops[0].StartTime.date();
    const QDate last = request.Ops[0].EndTime.date();
    const int n = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
    if (n >= 1 && request.MonthCosts.size() > size_t(n) + 1)
        request.MonthCosts.resize(size_t(n) + 1);
}

// Builds the query with one placeholder, the template ID. ReadCriterion fetches the columns by
// name, so a column it reads must be listed here under the same spelling.
QString GetCriterionSQL(const ServerConfig& config)
{
    // The table prefix is needed: with the join below, CriterionID exists in both tables.
    QStringList cols{QStringLiteral("CR.CriterionID"), QStringLiteral("CR.REC_UpDate")};
    for (const char* name : {"Mil0", "Mil100", "Revex0", "Revex100", "AveMileage", "Wave20Value0",
                             "Wave20Value100", "Wave40Value0", "Wave40Value100", "Wave60Value0",
                             "Wave60Value100", "Wave80Value0", "Wave80Value100", "WaveValue0",
                             "WaveValue100", "AcDeValue0", "AcDeValue100", "AcDeDistValue0",
                             "AcDeDistValue100", "IdlValue0", "IdlValue100", "IdlCut"})
        cols << QStringLiteral("CR.") + QLatin1String(name);
    for (const QString& c : SpdLoColumns())
        cols << QStringLiteral("CR.") + c;
    for (const QString& c : SpdHiColumns())
        cols << QStringLiteral("CR.") + c;
    for (const char* p : {"RevLo", "RevHi", "RevPk"})
        for (const QString& c : RevColumns(QLatin1String(p)))
            cols << QStringLiteral("CR.") + c;
    if (config.HasGSensorAv)
        for (const char* axis : {"x", "y"})
            for (const QString& c : GBandColumns(QLatin1String(axis)))
                cols << QStringLiteral("CRG.") + c;
    QString sql = QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) + QStringLiteral(" FROM Criterion AS CR");
    // A template without a row in CriterionG is still returned, its band values Null and so read
    // as 0.
    if (config.HasGSensorAv)
        sql += QStringLiteral(" LEFT JOIN CriterionG AS CRG ON CR.CriterionID=CRG.CriterionID");
    // The template ID is bound, so any character in it is safe. Vehicles name their template in any
    // case, as the SQL Server collation matched it; compared in upper case on every server.
    sql += QStringLiteral(" WHERE UPPER(CR.CriterionID)=UPPER(?)");
    return sql;
}

// Copies the vehicle's evaluation template into request.Criterion. With no template named, no
// matching row or a failed query it returns before the first assignment, so Criterion keeps its
// earlier values.
void ReadCriterion(DbConnection& db, ReadRequest& request, const ServerConfig& config)
{
    if (!config.HasCriterionHistory)
        return;
    try {
        if (request.TemplateName.isEmpty())
            return;
        DbReader r = db.query(GetCriterionSQL(config), {request.TemplateName});
        if (!r.ok())
            ThrowDb(r.error());
        if (!r.next())
            return;
        CriterionValues& c = request.Criterion;
        // Null columns become 0 here, so an unset limit and a limit of 0 look the same afterwards.
        auto f = [&](const QString& col) { return NzSingleOf(r.value(col)); };
        // The history name: last change as "yymmdd", "_", template ID. The analysis program builds
        // the same name when it re-evaluates a trip and compares it with the stored one, so the
        // order and the Null date (1900-01-01, "000101") must match it exactly.
        c.CriterionID = NzDateOf(r.value(QStringLiteral("REC_UpDate"))).toString(QStringLiteral("yyMMdd")) +
                        QLatin1Char('_') + NzTextOf(r.value(QStringLiteral("CriterionID")));
        c.Mil0 = f(QStringLiteral("Mil0"));
        c.Mil100 = f(QStringLiteral("Mil100"));
        c.Revex0 = f(QStringLiteral("Revex0"));
        c.Revex100 = f(QStringLiteral("Revex100"));
        c.AveMileage = f(QStringLiteral("AveMileage"));
        c.Wave20Value0 = f(QStringLiteral("Wave20Value0"));
        c.Wave20Value100 = f(QStringLiteral("Wave20Value100"));
        c.Wave40Value0 = f(QStringLiteral("Wave40Value0"));
        c.Wave40Value100 = f(QStringLiteral("Wave40Value100"));
        c.Wave60Value0 = f(QStringLiteral("Wave60Value0"));
        c.Wave60Value100 = f(QStringLiteral("Wave60Value100"));
        c.Wave80Value0 = f(QStringLiteral("Wave80Value0"));
        c.Wave80Value100 = f(QStringLiteral("Wave80Value100"));
        c.WaveValue0 = f(QStringLiteral("WaveValue0"));
        c.WaveValue100 = f(QStringLiteral("WaveValue100"));
        c.AcDeValue0 = f(QStringLiteral("AcDeValue0"));
        c.AcDeValue100 = f(QStringLiteral("AcDeValue100"));
        c.AcDeDistValue0 = f(QStringLiteral("AcDeDistValue0"));
        c.AcDeDistValue100 = f(QStringLiteral("AcDeDistValue100"));
        c.IdlValue0 = f(QStringLiteral("IdlValue0"));
        c.IdlValue100 = f(QStringLiteral("IdlValue100"));
        c.IdlCut = RoundToInteger(double(f(QStringLiteral("IdlCut"))));
        // The array's size sets the count, so SpdLoColumns() must give at least that many names,
        // in the array's order. The same holds for SpdHi.
        for (size_t i = 0; i < c.SpdLo.size(); ++i)
            c.SpdLo[i] = f(SpdLoColumns()[i]);
        for (size_t i = 0; i < c.SpdHi.size(); ++i)
            c.SpdHi[i] = f(SpdHiColumns()[i]);
        // The name lists are built once, before the loop, and index i pairs the same position in
        // all three.
        const auto lo = RevColumns(QStringLiteral("RevLo")), hi = RevColumns(QStringLiteral("RevHi")),
                   pk = RevColumns(QStringLiteral("RevPk"));
        for (size_t i = 0; i < 12; ++i) {
            c.RevLo[i] = f(lo[i]);
            c.RevHi[i] = f(hi[i]);
            c.RevPk[i] = f(pk[i]);
        }
        // Same condition as in GetCriterionSQL: without it the band columns are not in the result.
        if (config.HasGSensorAv) {
            const auto xs = GBandColumns(QStringLiteral("x")), ys = GBandColumns(QStringLiteral("y"));
            for (size_t i = 0; i < 11; ++i) {
                c.x[i] = f(xs[i]);
                c.y[i] = f(ys[i]);
            }
        }
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QString::number(request.TruckID), e);
    }
}
