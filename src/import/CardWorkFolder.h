#pragma once
// The card window's steps around the import server: copying the card's data into the work
// folder, unpacking the recorder's archives there, marking archive data, checking the layout
// the server's readers expect, and afterwards deleting the work folder and, when the operator
// agrees, the imported data on the card.
//
// Names on the card and in the work folder are matched without regard to letter case, as the
// recorder writes them and as the server reads them ("data01.dat" finds "Data01.dat").
#include <QString>
#include <functional>

class QWidget;

class CardWorkFolder {
public:
    using LogFunction = std::function<void(const QString&)>;

    // drive: the card's mount point. workFolder: the folder the import server reads
    // (DefaultWorkFolder() in the program). subRead: "予備データの取り込み" is ticked, so the
    // archive is taken from ".backup" instead of "drvdata" (for the copy and the clearing).
    CardWorkFolder(const QString& drive, const QString& workFolder, bool subRead);

    // <documents folder>/WorkPath.
    static QString DefaultWorkFolder();

    // Failure lines of the unpacking and the layout check, and "解凍終了".
    void setLog(LogFunction log) { log_ = std::move(log); }
    // The window over which the archiver would report; nothing is shown over it here.
    void setOwner(QWidget* owner) { owner_ = owner; }

    const QString& workFolder() const { return workFolder_; }
    // ".backup" or "drvdata" below the drive, as subRead chooses.
    QString sourceFolder() const;

    // Empties (or creates) the work folder and copies the card's data into it: the archive
    // (alldata.tar, else alldata.tgz) of the source folder, else the folders chart and events
    // and route1.dat of the card's root. A failure shows its message box and gives False.
    bool CopyCardToWorkFolder();
    // With an archive in the work folder: writes the marker, unpacks the archive and then
    // chart/data01.tgz .. data10.tgz into chart, and logs "解凍終了". Folder data: True at once,
    // nothing logged. A failure logs one line and gives False.
    bool ExtractCardArchives();
    // Writes events/Orvane.dat: one line holding its own path, CR LF. Errors are ignored.
    static void WriteOrvaneMarker(const QString& eventsFolder);
    // chart, events, events/header.dat and the first chart page (data01.dat with the marker,
    // data1.dat without). The first missing item logs its line and gives False.
    bool CheckWorkFolderLayout();
    // Deletes the work folder. When registered, asks whether to erase the card's data and
    // erases them on Yes: every file of the source folder when it holds the archive (its
    // sub-folders stay), else chart, events and route1.dat of the card's root. The lists and
    // update files in the root and the other data folder are never touched. Errors are ignored.
    void ClearCardData(bool registered);

    // The entry of `folder` named `name` in any letter case (file or folder), or an empty text.
    static QString FindNoCase(const QString& folder, const QString& name);

private:
    void log(const QString& text) const;
    QString archiveIn(const QString& folder) const;

    QString drive_;
    QString workFolder_;
    bool subRead_ = false;
    QWidget* owner_ = nullptr;
    LogFunction log_;
};
