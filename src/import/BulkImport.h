#pragma once
// "バックアップデータ一括取込": every logger backup below one top folder, imported in one run.
// The first pass only checks the folders (name parts, driver of that name) and writes the
// error list "一括取込エラー.txt" in the documents folder when something is wrong; only when
// every folder passes and the operator agrees does the second pass import them one after the
// other through the single import (LoggerImport::StartReadData), all onto the batch-read
// vehicle with the driver named by the folder.
//
// The second pass waits for each import's end signal instead of polling the window; an import
// silent for ten minutes is dropped and counted as failed. Failed folders are listed as
// "[取込エラー]" and counted in the final message.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class LoggerImport;

class BulkImportHost {
public:
    virtual ~BulkImportHost() = default;
    virtual void WriteOpMsg(const QString& text) = 0;
    virtual void ClearLog() = 0;
    virtual void SetWindowEnabled(bool enabled) = 0;
    // Item texts and item data of the driver list, the "未選択" item included (index 0).
    virtual QStringList DriverItems() const = 0;
    // Index of the vehicle list item whose data is `truckNo`, looked for from the second item on;
    // -1 when none.
    virtual int TruckItemOf(qint32 truckNo) const = 0;
    // Select an item as the operator would, so that the lists' handlers fill the number boxes.
    virtual void SelectDriverItem(int index) = 0;
    virtual void SelectTruckItem(int index) = 0;
};

class BulkImport : public QObject {
    Q_OBJECT
public:
    static constexpr qint32 kBatchTruckNo = 999999;

    BulkImport(BulkImportHost& host, LoggerImport& import);

    // The whole run, from the folder picker on. Pass 2 goes on after this returns; Running()
    // stays true until its end.
    void Start();
    bool Running() const { return running_; }
    // Drops a running pass 2 (the window closes).
    void Abort();

    // The full paths of the files below `root` whose lower-cased names match the wildcard
    // `pattern` ("*" any run of characters): a folder's own files first, then each subfolder's,
    // depth first, in name order.
    static QStringList GetFilesMostDeep(const QString& root, const QString& pattern);
    // Appends `text` and CR LF to the file (CP932), creating it when missing.
    static bool LogOut(const QString& path, const QString& text);
    static QString ErrorListPath();

    // Tests shorten the pause between two folders and the wait for one folder's import.
    void SetPauseMs(int ms) { pauseMs_ = ms; }

    // The entries of the last run, failed imports of pass 2.
    int FailedCount() const { return failed_; }

signals:
    // The run has ended (whatever the outcome); the window is enabled again.
    void finished();

private:
    struct Check {
        int errors = 0;
        QStringList unknownDrivers;
    };
    // Pass 1: no import; errors go to the error list.
    Check CheckFolders();
    // The driver item (from 1) named by a backup folder's name; 0 when none, -1 when the name
    // has fewer than four parts.
    int DriverItemFor(const QString& folder, QString* driverName) const;
    void WriteListHeader();
    void ImportNext();
    void OnImportEnded();
    void OnWaitExpired();
    void FolderDone(bool registered);
    void End();

    BulkImportHost& host_;
    LoggerImport& import_;
    QStringList folders_;
    int next_ = 0;
    int failed_ = 0;
    int batchItem_ = -1;
    bool running_ = false;
    bool waiting_ = false;
    bool savedDReport_ = false;
    int pauseMs_ = 1000;
    int waitLimitMs_ = 10 * 60 * 1000;
    QTimer pause_;
    QTimer waitLimit_;
};
