#pragma once
// The login of the current run: the logon dialog and start-up fill it; the schema check
// decides SystemModel.
#include <QString>

struct LoginInfo {
    QString DSN;          // ODBC data source; in hosted-server mode "tcp:" host[,port]
    QString UID;          // database user
    QString PWD;          // password, kept in the settings in plain text
    QString DBN;          // database name; empty uses the data source's default
    int DBEngine = 0;     // 0 SQL Server, 1 PostgreSQL: chooses the dialect where they differ
    int SystemModel = 0;  // 1 GPS-logger database model, 0 classic model
    quint8 ViewLogon = 0; // 0 connects at start without the logon dialog
};
