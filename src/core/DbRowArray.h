#pragma once
// Reading a statement's rows a block at a time, straight from the ODBC statement Qt's driver
// ran: each column bound once to an array, one fetch per block of rows, in place of one driver
// call per value. The values handed out are the ones Qt's driver builds for the same column
// types (the same QVariant types, nulls typed the same), so callers cannot tell the two apart.
#include <QSqlRecord>
#include <QVariant>

#include <memory>

class QSqlQuery;

class DbRowArray {
public:
    // Null when some column's type is one this reader does not build values for, or the
    // driver refuses the binding; the query is then read row by row through Qt's driver.
    static std::unique_ptr<DbRowArray> Start(QSqlQuery& query, const QSqlRecord& record);
    ~DbRowArray();
    DbRowArray(const DbRowArray&) = delete;
    DbRowArray& operator=(const DbRowArray&) = delete;

    bool next();
    QVariant value(int column) const;
    // Gives the statement back as the driver left it (no bindings, one row per fetch).
    void release();

private:
    DbRowArray();
    struct Impl;
    std::unique_ptr<Impl> d;
};
