#pragma once
// Master CSV files: the layout the export writes and the import reads back (one header line,
// one line a row, CP932, CR LF), the wider layouts of other sources the import also takes,
// the check every imported row passes, and the replacement of a whole master by the rows of
// a file. No window here: the page's buttons call MasterCsvCommands.h, which asks through
// the dialog service.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

class DbConnection;

// One master row on its way from a file to the list and from the list to the save.
struct MasterCsvRow {
    QString ID;       // as read; for OptionName the driver's ID
    QString Field1;   // name; Trucks: TruckNo; OptionName: Opt1Name
    QString Field2;   // Trucks: RegNumber; Drivers: BelongID; Places: Kana
    QString Field3;   // Trucks: ClassID; Places: H_ADDR
    QString Field4;   // Trucks: BelongID; Places: Latitude
    QString Field5;   // Trucks: DriverID; Places: Longitude
    QString Field6;   // Trucks: H_RES_01; Places: H_USR_01
    qint32 LineNo = 0;
    QString ClassName;
    QString BelongName;
    QString DriverName;
    qint16 BBFlag = 0;
};

// The page's status-bar panels: "stbInfo" and "stbDataCount" (the text ends in "件").
struct MasterCsvStatus {
    std::function<void(const QString&)> Info;
    std::function<void(const QString&)> DataCount;
};

// "Class" .. "OptionName" for 84 .. 89; empty for any other value.
QString MasterCsvTable(int configType);
// The export's header line and the file name it proposes.
QString MasterCsvHeader(int configType);
QString MasterCsvProposedName(int configType);

// The identifier rule of the files: the leading number of the text (blanks anywhere ignored,
// "&H"/"&O" prefixes) rounded to a whole number, halves to even. *ok false when it does not
// fit a 32-bit integer.
qint32 MasterCsvNumber(const QString& text, bool* ok = nullptr);

// ---- Export ----------------------------------------------------------------------------------

// A text field as written: unchanged, or between double quotes (quotes doubled) when it holds
// a comma, a double quote or a line break, so that the import reads it back whole.
QString MasterCsvTextField(const QString& text);

struct MasterCsvStatement {
    QString Sql;
    QVariantList Params;
};
// The rows the export writes: live rows (drivers above 0; every option row) whose name (the
// registration number of vehicles, the driver's name of option rows) contains the keyword, by
// ascending ID. The keyword is a bound LIKE pattern with its wildcards escaped.
MasterCsvStatement MasterExportSelect(int configType, const QString& keyword);

// The whole file: the header line and one line a row, each ending in CR LF, as CP932 bytes.
// progress(done, total) after each row. False with *error when the query fails.
bool BuildMasterCsv(DbConnection& db, int configType, const QString& keyword, QByteArray* bytes,
                    qint64* rowCount, QString* error,
                    const std::function<void(qint64, qint64)>& progress = {});

// ---- Import ----------------------------------------------------------------------------------

// Lookup lists of the row check: 4 classes, 5 offices, 7 drivers, 10 evaluation templates.
struct IdName {
    qint32 ID = 0;
    QString Name;
};
using LookupList = std::vector<IdName>;
LookupList LoadLookupList(DbConnection& db, int kind);
// 1-based position of the first entry with that ID (id >= 1) or, for id < 1, that exact name;
// 0 when there is none.
int FindLookupItem(const LookupList& list, qint32 id, const QString& name);

struct MasterLookups {
    LookupList Classes, Belongs, Drivers, Templates;
};
// The lists the master's rows are checked against.
MasterLookups LoadMasterLookups(DbConnection& db, int configType);

// 1-based index of the first row whose field (0 ID, 1..6 Field1..Field6) has the whole-number
// value `value`; 0 when none.
int FindImportRow(const std::vector<MasterCsvRow>& rows, int field, qint32 value);

// A message the import shows (exclamation box) when it stops.
struct MasterCsvMessage {
    QString Title;
    QString Text;
};

struct MasterCsvOptions {
    int ConfigType = 0;
    int SystemModel = 0;
    int BBMode = 0;
    QString DefaultCriterionID;
    // The main window's address search: position texts of an address; false when not found.
    std::function<bool(const QString& address, QString& latitude, QString& longitude)> Locate;
    // A place whose address was not found: true ends the read ("住所変換エラー" Yes).
    std::function<bool(const QString& question)> AskStopOnAddress;
    // After each record of the file: records done and the file's records in all.
    std::function<void(qint64 done, qint64 total)> Progress;
    // From the program's configuration and the main window.
    static MasterCsvOptions FromConfig(int configType);
};

// The whole-number IDs (and vehicle numbers) of the rows accepted so far, each to its 1-based
// row index: the duplicate checks look a value up here instead of reading every earlier row
// again, which made a large file take minutes.
struct MasterCsvIndex {
    QHash<qint32, int> Ids;
    QHash<qint32, int> TruckNos;
    // Records the row just appended as rows[size - 1].
    void add(const std::vector<MasterCsvRow>& rows);
};

// Checks one row against the rows read before it and the lookup lists; fills its names (and
// the default template of a vehicle without one). False with the message of the failed test.
// With an index of those rows the duplicate checks use it.
bool CheckImportRow(const std::vector<MasterCsvRow>& rows, MasterCsvRow& row, const MasterLookups& lookups,
                    const MasterCsvOptions& options, MasterCsvMessage* message, const MasterCsvIndex* index = nullptr);

// The records of a CSV text: fields split at commas; a field starting with a double quote
// runs to its closing quote ("" inside is one quote) and may hold commas and line breaks.
// Lines end at LF or CR LF; a lone CR stays in its line. Each record carries the number of
// the line it starts on (counted from 1, empty lines included); empty lines give no record.
// A quote still open at the end of the text sets *unclosedQuoteLine to the line it opened on
// (else 0): the rest of the file would otherwise read as one field.
struct CsvRecord {
    int LineNo = 0;
    QStringList Fields;
};
std::vector<CsvRecord> SplitCsvRecords(const QString& text, int* unclosedQuoteLine = nullptr);

// Why a file's bytes are not the CP932 text the master files are written in, naming the
// encoding they are in (UTF-8, with or without its byte-order mark) or the first line that
// CP932 cannot read; empty when they are. Read as CP932, such a file would be stored garbled.
QString MasterCsvEncodingError(const QByteArray& bytes);

enum class MasterCsvReadResult { Ok, Failed, NoData };
// Lays out, completes and checks the rows of a CSV text. On Failed the message (empty when the
// operator chose to stop at an unknown address) says why; NoData: no row in the file.
MasterCsvReadResult ParseMasterCsv(const QString& text, const MasterCsvOptions& options, const MasterLookups& lookups,
                                   std::vector<MasterCsvRow>* rows, MasterCsvMessage* message);

// The list's cells (columns 0..last of the page's layout) of an imported row.
QStringList MasterCsvGridRow(int configType, const MasterCsvRow& row);
// The row back from the list's cells (the save's reading of a marked line).
MasterCsvRow MasterCsvRowFromGrid(int configType, const QStringList& cells);

// ---- Replacement -----------------------------------------------------------------------------

// Replaces a master by the rows of a file, in one transaction: each row updates the managed
// columns of its ID (a deleted row comes back) or is inserted; live rows missing from the file
// are logically deleted, except drivers of ID 0 and below and the batch-read rows 9999999;
// option rows missing from an option file stay. The columns the page does not manage are not
// touched. A driver file adds the option row of a driver without one and removes the option
// rows of drivers not in it. False: everything rolled back; *failedId is the ID of the row
// that failed (empty when the failure was not a row's), *failedUpdate whether that row was
// being updated (else inserted), and *error the database's reason.
bool ReplaceMasterFromCsv(DbConnection& db, int configType, const std::vector<MasterCsvRow>& rows,
                          QString* failedId, QString* error, bool* failedUpdate = nullptr);
