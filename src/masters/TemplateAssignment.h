#pragma once
// The writes of the default-template dialog and the reads and writes of the vehicle template
// assignment page (the template names both offer come from ListTemplateNames). Every name
// and search text is a bound parameter; the search is escaped for LIKE.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class DbConnection;

// Rank row 1's DefaultCriterionID and its REC_Update. False with the reason on failure.
bool UpdateDefaultCriterion(DbConnection& db, const QString& name, const QDateTime& now, QString* error = nullptr);

// A row of the vehicle list.
struct TruckTemplateRow {
    qint32 ID = 0;
    QString Text;           // registration number, or the ID + ":未登録"
    QString TemplateName;   // upper case; empty without one
};
// Live vehicles above ID 0 whose registration number contains `filter` (taken literally),
// by ID. False on a database error with the rows read so far.
bool ReadTruckTemplateRows(DbConnection& db, const QString& filter, std::vector<TruckTemplateRow>& rows,
                           QString* error = nullptr);

// Gives the template to the vehicles in one transaction; false (rolled back) with the reason.
bool ApplyTemplateToTrucks(DbConnection& db, const QString& name, const QList<qint32>& truckIds, const QDateTime& now,
                           QString* error = nullptr);
