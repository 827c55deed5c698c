#pragma once
// What the card window writes onto a removable memory card before reading it: the office's
// driver list, the roll-call question list (when the database has roll call) and a recorder
// update from the program folder that the card does not carry yet. The recorder reads these
// files from the card's root.
//
// A list file is written to a temporary file beside it and renamed into place, so a failed
// write keeps the card's old list.
#include <QString>
#include <functional>

class DbConnection;
class QWidget;

class CardWriteBack {
public:
    using LogFunction = std::function<void(const QString&)>;

    // drive: the card's mount point (its root folder). programFolder: the folder whose
    // "update/new" holds the recorder update. Messages and questions go through Dialogs().
    CardWriteBack(DbConnection& db, const QString& drive, const QString& programFolder);

    // Progress lines ("ドライバーリスト作成開始" ...) for the window's message log.
    void setLog(LogFunction log) { log_ = std::move(log); }

    // Creates "drvdata" and ".backup" in the card's root when missing; failures are ignored.
    void PrepareCardFolders();

    // Writes "driverlist.dat" when its text differs (ignoring letter case) from the card's.
    // True to go on with the read. A failed query or write asks whether to go on without the
    // list: True for Yes, False for No.
    bool WriteDriverList();
    // The same for "calllist.dat" from the roll-call master; without the roll-call tables
    // (hasTenko false) it returns True at once and writes nothing.
    bool WriteCallList(bool hasTenko);

    // Copies "verinfonew.txt" and the first "*.tgz" of <program folder>/update/new onto the
    // card's root when the card has no version file or an older version text. Failures show
    // a message; the read goes on whatever happens.
    void CopyRecorderUpdate();
    // True when the card should receive the update whose version file is given: the card has
    // no "verinfonew.txt", or its version text sorts before the update's (text comparison,
    // letter case ignored: "9" is not before "10").
    bool IsUpdateNewer(const QString& updateVersionFile);

    // The texts of the two lists as they go onto the card; false (with the database's error
    // in *error) when the query failed.
    bool BuildDriverListText(QString* text, QString* error) const;
    bool BuildCallListText(QString* text, QString* error) const;

    // The version text of a version file: the first three TAB fields of its last line joined;
    // "0" when the line has fewer fields or the file cannot be read.
    static QString ReadVersionInfo(const QString& path);
    // The file's whole text (CP932); empty when it is missing, empty or unreadable.
    static QString ReadTextFile(const QString& path);
    // Writes the text exactly (CP932, no line end added) through a temporary file renamed
    // over the old one. False when it could not be written; the old file then stays.
    static bool WriteTextFile(const QString& path, const QString& text);

    // The folder holding the recorder update below a program folder.
    static QString UpdateFolder(const QString& programFolder);

private:
    bool writeList(const QString& fileName, bool built, const QString& text, const QString& error,
                   const QString& failurePrefix, const QString& failureTitle);

    DbConnection& db_;
    QString drive_;
    QString programFolder_;
    LogFunction log_;
};
