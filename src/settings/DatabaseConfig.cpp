/*
 * Quotes values for SQL Server, registers logins there, and moves the running program from one
 * database to another. For a move, MergeConnectionRows tells whether the typed rows differ from
 * the login in use, ReconnectDatabase swaps the live connection, ReloadDatabaseModel rereads what
 * depends on the database, and SaveDatabaseKeys writes the keys to the settings file.
 * ReconnectDatabase does not copy its `login` into config.LoginInfo; the caller has to put it
 * there before the last two steps, which both read it. RegisterLoginUser stands apart and works on
 * a connection of its own.
 */
#include "settings/DatabaseConfig.h"

#include "core/ConfigLoader.h"
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "core/SchemaCheck.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"

#include <tuple>

namespace {
// The caption of the program's own message boxes.
const QString kProgramTitle = QStringLiteral("ロダミナ");
const QString kVantelo = QStringLiteral("Vantelo");
const QString kLogin = QStringLiteral("Login");

// The tables and columns a database offers, as the windows built on it see them.
auto offered(const FeatureFlags& f)
{
    // The tuple holds references and compares member by member, so both flag records must outlive
    // the comparison. A flag missing from this list does not count as a difference in
    // ReloadDatabaseModel.
    return std::tie(f.HasDeliveryResults, f.HasHighwayDistance, f.HasSupplyFuel, f.HasConsumpFuel, f.HasCompany,
                    f.HasLevelFive, f.HasMileage, f.HasTenko, f.HasGSensorAv, f.HasNP, f.HasMi, f.HasJL,
                    f.HasAlldataWarn, f.HasWorkingMng, f.HasRankDefaultCriterion, f.HasCo2Column,
                    f.HasTmpAddColumns, f.HasIdlCut, f.HasCriterionHistory, f.BatchReadEnabled);
}
}

QString QuoteSqlName(const QString& name)
{
    QString inner = name;
    // Doubled before the outer brackets go on; afterwards the closing bracket of the quoting would
    // be doubled as well.
    inner.replace(QLatin1String("]"), QLatin1String("]]"));
    return u'[' + inner + u']';
}

QString QuoteSqlText(const QString& text)
{
    QString inner = text;
    // As with the brackets, the inner quotes are doubled first: O'Hara becomes N'O''Hara'. The N
    // prefix keeps characters that the database's code page lacks.
    inner.replace(QLatin1String("'"), QLatin1String("''"));
    return QStringLiteral("N'") + inner + u'\'';
}

QStringList LoginRegistrationStatements(const QString& user, const QString& password, const QString& database,
                                        int majorVersion, bool exists)
{
    // The stored procedures take the user as a text literal, while CREATE LOGIN below needs it as
    // a bracketed name; the two quotings are not interchangeable.
    const QString u = QuoteSqlText(user);
    if (exists) {
        // Null takes the place of the old password, and of the new one when that is empty. User
        // bob with password x gives: exec sp_password Null,N'x',N'bob'.
        return {password.isEmpty() ? QStringLiteral("exec sp_password Null,Null,") + u
                                   : QStringLiteral("exec sp_password Null,") + QuoteSqlText(password) + u',' + u};
    }
    QStringList out;
    if (majorVersion <= 8) {
        // The password is the second positional argument of sp_addlogin, so leaving it out
        // requires the named @defdb; a bare second value would be taken as the password.
        if (password.isEmpty())
            out << QStringLiteral("EXEC sp_addlogin @loginame=") + u + QStringLiteral(",@defdb=") + QuoteSqlText(database);
        else
            out << QStringLiteral("EXEC sp_addlogin ") + u + u',' + QuoteSqlText(password) + u',' + QuoteSqlText(database);
    } else {
        QString create = QStringLiteral("CREATE LOGIN ") + QuoteSqlName(user) + QStringLiteral(" WITH ");
        if (!password.isEmpty())
            create += QStringLiteral("PASSWORD=") + QuoteSqlText(password) + u',';
        // CHECK_POLICY=OFF exempts the login from the Windows password policy, which could
        // otherwise refuse a short password.
        create += QStringLiteral("DEFAULT_DATABASE=") + QuoteSqlName(database) + QStringLiteral(",CHECK_POLICY=OFF");
        out << create;
    }
    // USE must come after the login exists and before the grants, because sp_grantdbaccess and
    // sp_addrolemember act on the current database. The list therefore has to run in order on one
    // connection.
    out << QStringLiteral("USE ") + QuoteSqlName(database) << QStringLiteral("EXEC sp_grantdbaccess ") + u
        << QStringLiteral("EXEC sp_addsrvrolemember ") + u + QStringLiteral(",'sysadmin'");
    for (const char* role : {"db_owner", "db_datareader", "db_datawriter", "db_denydatareader", "db_denydatawriter"})
        out << QStringLiteral("EXEC sp_addrolemember %1, ").arg(QLatin1String(role)) + u;
    return out;
}

ConnectionChange MergeConnectionRows(const LoginInfo& current, const QString& dsn, int engine, const QString& uid,
                                     const QString& pwd, const QString& dbn)
{
    // Starts from a full copy, so login fields that have no row on the page carry over unchanged.
    ConnectionChange c{current, false};
    // The engine travels with the DSN: a different `engine` beside an unchanged DSN is neither
    // taken over nor counted as a change.
    if (dsn != current.DSN) {
        c.Login.DSN = dsn;
        c.Login.DBEngine = engine;
        c.Changed = true;
    }
    if (uid != current.UID) {
        c.Login.UID = uid;
        c.Changed = true;
    }
    if (pwd != current.PWD) {
        c.Login.PWD = pwd;
        c.Changed = true;
    }
    if (dbn != current.DBN) {
        c.Login.DBN = dbn;
        c.Changed = true;
    }
    return c;
}

bool ReconnectDatabase(DbConnection& programDb, GlobalConfig& config, const LoginInfo& login,
                       const std::function<void()>& stopImportServer)
{
    DbConnection fresh;
    // Leaving here touches nothing of the program's: `fresh` is local and the swap has not
    // happened yet.
    if (OpenDbConnection(fresh, login, config.HostedServerMode) != 0)
        return false;
    // After the swap `fresh` holds the old connection, so closing it ends that one. `programDb`
    // stays the same object, and code holding a reference to it reaches the new database.
    programDb.swap(fresh);
    fresh.close();
    // Backup is part of the record that the load fills, so it is set aside and put back to keep
    // the backup settings across the reconnect.
    const BackupConfig backup = config.DbServerInfo.Backup;
    LoadDbServerInfo(programDb, config.DbServerInfo);
    config.DbServerInfo.Backup = backup;
    // Reached only after a successful swap, so a failed attempt leaves the import server running.
    // The test is needed because calling an empty std::function throws.
    if (stopImportServer)
        stopImportServer();
    return true;
}

bool ReloadDatabaseModel(DbConnection& db, GlobalConfig& config)
{
    // Measured against the main window's layout, not against the database left: after a switch
    // to the other model and back the windows fit again.
    const bool laidOut = config.LayoutModel >= 0;
    // A negative LayoutModel means no main window has been laid out. The model and flags in use
    // are then the yardstick, and they must be read before CheckDatabase is handed the records
    // that hold them.
    const int model = laidOut ? config.LayoutModel : config.LoginInfo.SystemModel;
    // Has to be a copy: a reference to config.FeatureFlags would end up being compared with
    // itself.
    const FeatureFlags flags = laidOut ? config.LayoutFlags : config.FeatureFlags;
    CheckDatabase(db, config.LoginInfo, config.FeatureFlags, DefaultSchemaCheckPaths());
    if (config.LoginInfo.SystemModel == 1)
        config.BusinessBikeMode = config.BBMode == 1;
    LoadWaveConfig(config);
    LoadConfig(config, db, TheRankThresholds());
    // False is no failure, as the reload is complete either way. Going from model 0 to model 1
    // under a main window laid out for 0 returns false; going back to 0 with the same flags
    // returns true.
    return config.LoginInfo.SystemModel == model && offered(config.FeatureFlags) == offered(flags);
}

void SaveDatabaseKeys(const GlobalConfig& config)
{
    const LoginInfo& l = config.LoginInfo;
    SaveIniSetting(kVantelo, kLogin, QStringLiteral("ViewLogon"), QString::number(l.ViewLogon));
    if (!config.HostedServerMode) {
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("DBEngine"), QString::number(l.DBEngine));
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("DSN"), l.DSN);
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("UID"), l.UID);
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("PWD"), l.PWD);
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("DBN"), l.DBN);
    }
    SaveIniSetting(kVantelo, kLogin, QStringLiteral("DBREAD"), config.DBREAD);
}

LoginRegistration RegisterLoginUser(const LoginInfo& login, int majorVersion, const QString& user,
                                    const QString& password)
{
    auto fail = [](const QString& reason) {
        Dialogs().message(DialogIcon::Critical, kProgramTitle, QStringLiteral("ログインユーザを追加できません") + u'\n' + reason);
        return LoginRegistration::Failed;
    };
    DbConnection second;
    // No message here, since the connection service has already shown its own.
    if (OpenDbConnection(second, login, TheConfig().HostedServerMode) != 0)
        return LoginRegistration::Failed;
    if (second.engine() != DbEngine::SqlServer)
        return fail(QStringLiteral("PostgreSQL のデータベースにはSQL Server のログインを登録できません。"));
    // syslogins is a view of master and is read without a prefix below. Changing the current
    // database is one reason to use a second connection: the program's own stays where it was.
    if (!second.execute(QStringLiteral("USE master")))
        return fail(second.lastError());
    bool ok = false;
    const QVariant count =
        second.scalar(QStringLiteral("SELECT COUNT(name) FROM syslogins WHERE name=?"), {user}, &ok);
    // A failed query must not pass for a count of zero, or an existing login would be treated as
    // new.
    if (!ok)
        return fail(second.lastError());
    const bool exists = NzNumber(count) > 0;
    // The question is asked only for an existing login; declining returns before any registration
    // statement is sent.
    if (exists
        && !Dialogs().askYesNo(QStringLiteral("確認"),
                               QStringLiteral("このユーザはすでに登録されています。\nパスワードを変更しますか？")))
        return LoginRegistration::Declined;
    // Stops at the first statement that fails, since the later ones build on the login and the
    // current database set up by the earlier ones.
    for (const QString& sql : LoginRegistrationStatements(user, password, login.DBN, majorVersion, exists)) {
        if (!second.execute(sql))
            return fail(second.lastError());
    }
    return exists ? LoginRegistration::PasswordChanged : LoginRegistration::Registered;
}
