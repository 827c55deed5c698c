#pragma once
// The consulting-data archive: one company's trips of a period with the master rows needed to
// read them, as a header file, one comma-separated file per table and the binary day pages,
// packed into one password-protected 7z file named after the company and the months.
//
// The text files have no quoting, so a text value holding "," or a line break would split its
// line: such characters are written as "，" and a blank, and the log names the table. The export
// folder is emptied of ".csv" files before a run and after a failed one, so nothing of an
// earlier run is ever packed.
#include "core/GlobalConfig.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

class DbConnection;
class QWidget;

enum class ConsultColumnKind { Text, Integer, Single, Double, DateTime, Bit };

// What of the installation the archive depends on.
struct ConsultExportSettings {
    CompanyIds Company;
    bool HasLevelFive = false;
    bool HasCriterionHistory = false;
    bool HasCo2Column = false;
    bool HasTmpAddColumns = false;
    bool HasIdlCut = false;
    bool HasMileage = false;
    bool UseTemporarilyStop = false;
    bool GpsLoggerModel = false;   // SystemModel 1
    bool ExportOpData = false;
    double SpeedSpan = 20;
    double SpeedLow = 20;

    // From the program's configuration and settings file.
    static ConsultExportSettings FromConfig();
};

class ConsultExport {
public:
    using LogFn = std::function<void(const QString&)>;

    ConsultExport(DbConnection& db, ConsultExportSettings settings, LogFn log);

    // "12000345_202401_202403_qevudata": company code, first month, last month when another,
    // the fixed word; no extension.
    static QString ArchiveName(const CompanyIds& company, bool levelFive, const QDate& first, const QDate& last);
    // One field's text: empty for NULL; text cut at NUL and trimmed; numbers in plain decimal
    // (15 significant digits, 7 for single precision); True/False; "2024/01/15 9:05:03", or the
    // date alone at midnight.
    static QString FieldText(const QVariant& value, ConsultColumnKind kind);
    // A number in plain decimal with at most `digits` significant digits, no trailing zeros.
    static QString NumberText(double value, int digits);
    // The General selection of the period (after "WHERE ").
    static QString TripCondition(const QDate& first, const QDate& last);

    // Every file of the archive into `folder`; false at the first failure (logged).
    bool ExportConsultTables(const QString& folder, const QDate& first, const QDate& last);
    bool WriteDataHeader(const QString& folder, const QDate& first, const QDate& last);
    bool WriteTableCsv(const QString& folder, const QString& table, const QString& sql);
    bool WriteOpDataFile(const QString& folder, const QString& sql);
    // Packs the folder's ".csv" files into the archive and removes them.
    bool PackConsultArchive(QWidget* owner, const QString& folder, const QDate& first, const QDate& last);
    // Removes the folder's ".csv" files (any case).
    static void RemoveCsvFiles(const QString& folder);

    // The statements of the table files, in writing order (table name, statement); OpData's is
    // separate.
    QList<QPair<QString, QString>> TableStatements(const QDate& first, const QDate& last) const;
    QString OpDataStatement(const QDate& first, const QDate& last) const;

private:
    ConsultColumnKind KindOf(const QString& table, const QString& column);

    DbConnection& db_;
    ConsultExportSettings s_;
    LogFn log_;
    QHash<QString, QHash<QString, QString>> types_;   // table → column → data type (lower case)
};
