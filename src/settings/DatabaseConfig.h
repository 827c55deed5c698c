#pragma once
// What the database page stores and does, without its window: the connection keys, the
// reconnect that replaces the program's connection only once the new one opened, and the
// statements that register a login on SQL Server.
#include "core/LoginInfo.h"

#include <QString>
#include <QStringList>
#include <functional>

class DbConnection;
struct GlobalConfig;

// SQL Server's bracket quoting of a name ([a]]b] for a]b).
QString QuoteSqlName(const QString& name);
// A Unicode string literal with its quotes doubled (N'it''s').
QString QuoteSqlText(const QString& text);

// The statements of a login registration, in the order they are sent. `exists` gives the
// password change of an existing login; otherwise the new login (stored procedure up to major
// version 8, CREATE LOGIN from 9 on) and its database access and roles. Names and passwords
// are quoted, so a quote or a blank in them stays inside the value.
QStringList LoginRegistrationStatements(const QString& user, const QString& password, const QString& database,
                                        int majorVersion, bool exists);

// The new login of the page's connection rows, compared with the one in use.
struct ConnectionChange {
    LoginInfo Login;
    bool Changed = false;
};
ConnectionChange MergeConnectionRows(const LoginInfo& current, const QString& dsn, int engine, const QString& uid,
                                     const QString& pwd, const QString& dbn);

// Opens a connection with `login` beside the program's and, only when it opened, puts it in
// place of the program's, reloads the server facts and ends a running import server (through
// `stopImportServer`). On failure the message of the connection service has been shown and
// the program keeps its old connection.
bool ReconnectDatabase(DbConnection& programDb, GlobalConfig& config, const LoginInfo& login,
                       const std::function<void()>& stopImportServer);

// After the program's connection moved to another database: the model, the feature flags and
// the configuration records read from it, as start-up reads them, so every window opened
// afterwards works on the new database. False when its model or a flag differs from those the
// main window was laid out for (without a main window: the previous database's): the windows
// built for them no longer fit it.
bool ReloadDatabaseModel(DbConnection& db, GlobalConfig& config);

// Writes "ViewLogon", the five connection keys (unless hosted-server mode) and "DBREAD".
void SaveDatabaseKeys(const GlobalConfig& config);

// Registers the login (or changes its password when the operator agrees) on a second connection
// opened with `login`. Shows the page's messages; false on refusal or error.
enum class LoginRegistration { Registered, PasswordChanged, Declined, Failed };
LoginRegistration RegisterLoginUser(const LoginInfo& login, int majorVersion, const QString& user,
                                    const QString& password);
