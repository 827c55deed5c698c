#pragma once
// ODBC connection strings and the data-source entries they name: how the program writes its
// values, what Qt's ODBC driver keeps of the string, and how the string and odbc.ini are read
// back (the database administration finds its own server there).
#include <QHash>
#include <QString>
#include <initializer_list>

// One value of an ODBC connection string, braced by ODBC's rules when it holds a character
// that would end or extend the attribute (so a password with ';' stays one value).
QString QuoteOdbcValue(const QString& value);
// The text handed to Qt's ODBC driver for a connection string: a leading "DSN=" is dropped
// when the driver would add its own.
QString QodbcDatabaseName(const QString& connectionString);

// The attributes of a connection string, keys in lower case, braced values unbraced, the first
// occurrence of a key kept. A leading attribute without a key is the data source ("dsn"), the
// form Qt's ODBC driver keeps.
QHash<QString, QString> ParseOdbcConnectionString(const QString& connectionString);
// One value of a data source in the ODBC configuration (user, then system odbc.ini); empty
// when the source or its key is missing.
QString OdbcDataSourceValue(const QString& dsn, const char* key);
// The first of `keys` that the connection string gives a value, else the first that its data
// source gives in odbc.ini, as the driver takes them.
QString OdbcConnectionSetting(const QHash<QString, QString>& attributes, std::initializer_list<const char*> keys);
