#pragma once
// The place-master CSV import: one line a place, each carrying its own action (1 register,
// 2 update, 3 delete), positions in WGS84 degrees or looked up from the address. Rejected
// and doubtful lines go to a log file; the counts decide the closing message.
#include <QString>
#include <QVariantList>
#include <functional>

class DbConnection;

struct PlaceCsvRow {
    QString ID, Name, Kana, Address, Latitude, Longitude, Kind;
    qint32 LineNo = 0;
};

class PlaceCsvImporter {
public:
    using Locate = std::function<bool(const QString& address, QString& latitude, QString& longitude)>;

    // logPath: the log file, emptied at the start of each import. locate: the main window's
    // address search (not found when empty).
    PlaceCsvImporter(DbConnection& db, QString logPath, Locate locate = {});

    // Progress texts for the window's label ("現在、n/mを処理中。").
    std::function<void(const QString&)> Progress;

    // -1 when the import was aborted (after its message; the file's rows are all undone, as
    // the file is applied in one transaction), otherwise Warnings + Errors.
    int ImportPlaceCsv(const QString& path);
    // True when the row may be applied; its Latitude and Longitude become position texts.
    bool ValidatePlaceRow(PlaceCsvRow& row);
    bool PlaceExists(qint32 id);

    int Warnings = 0;
    int Errors = 0;

private:
    bool InsertPlace(const PlaceCsvRow& row, qint32 id);
    bool UpdatePlace(const PlaceCsvRow& row, qint32 id);
    bool DeletePlace(const PlaceCsvRow& row, qint32 id);
    bool Write(const QString& sql, const QVariantList& params);
    bool WriteImportLog(const QString& text);
    QString Prefix(const PlaceCsvRow& row) const;

    DbConnection& db_;
    QString logPath_;
    Locate locate_;
};

// "ImportPlaceMLog.txt" on the desktop.
QString PlaceImportLogPath();
// Runs the window's "実行": file dialog (folder remembered under Vantelo\Trivoss\CSV_DIR), the
// import on the program's database, and the closing messages; Yes to the last question opens
// the log with the desktop's program.
void RunPlaceCsvImport(const std::function<void(const QString&)>& progress);
