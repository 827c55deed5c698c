#include "server/ServerSchema.h"

#include "core/DbConnection.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace kvx {

namespace {

// What the Windows server showed in an error box: the check's name with a full-width colon
// and the reason.
void reportCheckFailure(const QString& check, const QString& description)
{
    WriteLog(0, check + QStringLiteral("：") + description);
}

QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted << u'\'' + n + u'\'';
    return quoted.join(u',');
}

// The count of one catalogue query; nullopt when it failed.
std::optional<qint64> countOf(DbConnection& db, const QString& sql, QString* error)
{
    bool ok = false;
    const QVariant v = db.scalar(sql, {}, &ok);
    if (!ok) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return NzInteger(v);
}

bool checkColumns(DbConnection& db, const QString& check, const QString& table, const QStringList& columns)
{
    QString error;
    const int n = CountColumns(db, table, columns, &error);
    if (n < 0) {
        reportCheckFailure(check, error);
        return false;
    }
    return n > 0;
}

} // namespace

bool ExistsTable(DbConnection& db, const QString& table)
{
    if (table.isEmpty())
        return false;
    const QString sql =
        db.engine() == DbEngine::PostgreSql
            ? QStringLiteral("SELECT COUNT(tablename) FROM pg_tables WHERE tablename='%1'").arg(table.toLower())
            : QStringLiteral("SELECT COUNT(id) FROM sysobjects WHERE id=object_id(N'[%1]')").arg(table);
    const std::optional<qint64> n = countOf(db, sql, nullptr);
    return n && *n > 0;
}

int CountColumns(DbConnection& db, const QString& table, const QStringList& columns, QString* error)
{
    QString sql;
    if (db.engine() == DbEngine::PostgreSql) {
        // The connected database itself rather than the configured name: a data source may
        // name the database while the login leaves DBN empty.
        sql = QStringLiteral("SELECT COUNT(column_name) FROM information_schema.columns WHERE "
                             "table_catalog=current_database() AND table_name='%1' AND column_name IN (%2)")
                  .arg(table, quotedList(columns))
                  .toLower();
    } else {
        sql = QStringLiteral("SELECT COUNT(id) FROM syscolumns WHERE id=object_id(N'[%1]') AND Name IN (%2)")
                  .arg(table, quotedList(columns));
    }
    const std::optional<qint64> n = countOf(db, sql, error);
    return n ? int(*n) : -1;
}

void CheckDriversTimeColumn(DbConnection& db)
{
    if (db.engine() == DbEngine::PostgreSql)
        return;
    QString error;
    const int n = CountColumns(db, QStringLiteral("DriversTime"), {QStringLiteral("MainteTime")}, &error);
    if (n < 0) {
        reportCheckFailure(QStringLiteral("CheckDriversTimeColumn"), error);
        return;
    }
    if (n != 0 && !db.execute(QStringLiteral("sp_rename 'DriversTime.MainteTime', 'MaintTime', 'Column'")))
        reportCheckFailure(QStringLiteral("CheckDriversTimeColumn"), db.lastError());
}

bool CheckMileage(DbConnection& db)
{
    static const QStringList general = {
        QStringLiteral("MileageFlg"),   QStringLiteral("CntStart"),     QStringLiteral("CntLowSpdOv"),
        QStringLiteral("CntHighSpdOv"), QStringLiteral("CntIdling"),    QStringLiteral("PreLowLimit"),
        QStringLiteral("PreLowReset"),  QStringLiteral("PreHighLimit"), QStringLiteral("PreHighReset"),
        QStringLiteral("PreStart"),     QStringLiteral("PreAcc"),       QStringLiteral("PreDec"),
        QStringLiteral("PreDeadZone"),  QStringLiteral("PreMaxG"),      QStringLiteral("PreSteering")};
    QString error;
    const int n = CountColumns(db, QStringLiteral("General"), general, &error);
    if (n < 0) {
        reportCheckFailure(QStringLiteral("CheckMileage"), error);
        return false;
    }
    if (n != general.size())
        return false;
    return checkColumns(db, QStringLiteral("CheckMileage"), QStringLiteral("OpData"), {QStringLiteral("Mileage")});
}

bool CheckTenko(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("TenkoMst")) && ExistsTable(db, QStringLiteral("TenkoLog")) &&
           ExistsTable(db, QStringLiteral("TenkoAns"));
}

bool CheckGSensor(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("GSensorAv"));
}

bool CheckNP(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("NP_Zisseki")) && ExistsTable(db, QStringLiteral("NP_ZissekiShobun"));
}

bool CheckMi(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("Mi_EventOpt")) && ExistsTable(db, QStringLiteral("Mi_NinushiMst"));
}

bool CheckTruckCost(DbConnection& db)
{
    return checkColumns(db, QStringLiteral("CheckTruckCost"), QStringLiteral("TruckCost"),
                        {QStringLiteral("DriverID")});
}

bool CheckJL(DbConnection& db)
{
    return checkColumns(db, QStringLiteral("CheckJL"), QStringLiteral("JL_Payment"), {QStringLiteral("GeneralID")});
}

bool CheckAlldataWarn(DbConnection& db)
{
    return QFileInfo(QDir(ProgramFolder()).filePath(QStringLiteral("nimbrel.ini"))).isFile() &&
           ExistsTable(db, QStringLiteral("AlldataWarn"));
}

bool CheckWorkingMng(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("WorkingMng"));
}

bool CheckCriterionHistory(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("CriterionHistory"));
}

void CheckVersion(DbConnection& db, ServerConfig& config)
{
    CheckDriversTimeColumn(db);
    bool ok = false;
    const qint32 sysVer = ToLong(Val(GetIniSetting(QStringLiteral("RegDlent"), QStringLiteral("Login"),
                                                   QStringLiteral("SysVer"), QStringLiteral("0"))),
                                 &ok);
    if (!ok)
        return;   // a switch that is no whole number stops the checks: every feature stays off
    config.SysVer = sysVer;
    config.HasMileage = CheckMileage(db);
    config.HasTenko = CheckTenko(db);
    config.HasGSensorAv = CheckGSensor(db);
    config.HasNP = CheckNP(db);
    config.HasMi = CheckMi(db);
    config.HasTruckCostDriver = CheckTruckCost(db);
    config.HasJL = CheckJL(db);
    config.HasAlldataWarn = CheckAlldataWarn(db);
    config.HasWorkingMng = CheckWorkingMng(db);
    config.HasCriterionHistory = CheckCriterionHistory(db);
}

} // namespace kvx
