#pragma once
// One import of logger data, as the logger window runs it: the driver, vehicle and template
// check, the read of a connected GPS or tank logger on the 10 ms timers GpsCheck and GpsCheckT,
// or the track file (or whole-flash image) of one backup folder; then the dialogue with the
// import server, the erase of the logger after a registration and the post-import steps.
//
// The window supplies what only it has (log, lists, enabled state, forms) through
// LoggerImportHost, so an import can be driven without the window.
#include "import/KvxClient.h"
#include "platform/GpsCom.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class GpsLoggerRead;
class TankLoggerRead;
class QWidget;

class LoggerImportHost {
public:
    virtual ~LoggerImportHost() = default;
    virtual void WriteOpMsg(const QString& text) = 0;
    // Empties the message log.
    virtual void ClearLog() = 0;
    virtual void SetWindowEnabled(bool enabled) = 0;
    // Starts the read indicator's timer.
    virtual void StartReadTimer() = 0;
    // The current device kind (1 connected logger, 2 backup folder, 3 every backup below a folder).
    virtual int HardKind() const = 0;
    // Item data of the selected driver (0 for "未選択") and vehicle (-1 for "未選択").
    virtual qint32 SelectedDriverId() const = 0;
    virtual qint32 SelectedTruckNo() const = 0;
    // Focus into the driver list (0) or the vehicle list (1) after a refused choice.
    virtual void FocusList(int which) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void ClearProgress() = 0;
    virtual void ShowDatabaseUsage() = 0;
    // Shows a per-trip entry form ("frmDeliveryResults", "frmHighwayDistance", "frmAccFlow") for
    // the trip, modally; nothing when the form is not registered.
    virtual void OpenEntryForm(const QString& formName, const QString& tripId) = 0;
    // Prints the daily report of the trips (comma-separated identifiers).
    virtual void PrintDailyReport(const QString& tripIds) = 0;
    virtual QWidget* Owner() = 0;
};

class LoggerImport : public QObject {
    Q_OBJECT
public:
    // timerOwner: the window that hosts the 10 ms timers.
    LoggerImport(LoggerImportHost& host, QObject* timerOwner);
    ~LoggerImport() override;

    // Starts one import: from the connected logger (kind 1), from a backup folder picked by the
    // operator (kind 2) or from `folder` (kind 3, the bulk import). True when the import goes on
    // (read sequence or server dialogue); false when a step stopped it (window enabled again).
    bool StartReadData(const QString& folder = QString());
    // The driver, the vehicle and the vehicle's evaluation template; asks for the missing one.
    bool CheckUserSelect();
    // Copies one track file into an emptied work folder.
    bool CopyToWorkFolder(const QString& file);
    // Starts the dialogue with the import server for the work folder.
    bool StartRegistration();
    // Entry forms, daily report, status panel, server stop for backup data; enables the window.
    void AfterImport();
    // Erases the connected logger (the Clear button).
    void ClearLogger();
    // Drops a running read and dialogue (the window closes).
    void Abort();

    // "SELECT Type FROM Trucks ..." for the vehicle number: a business motorcycle.
    static bool IsBusinessBike(qint32 truckNo);
    // Trucks.ID of a vehicle number; 0 when none.
    static qint32 TruckIdOf(qint32 truckNo);
    static QString WorkFolder();

    bool ReadingFlag() const { return reading_; }
    const QString& RegisteredIds() const { return registeredIds_; }
    bool WholeFlashConverted() const { return wholeFlashConverted_; }
    // The last dialogue's outcome: true when an "I" record came.
    bool LastRegistered() const { return lastRegistered_; }

    GpsLoggerRead& Gps() { return *gps_; }
    TankLoggerRead& Tank() { return *tank_; }
    KvxClient& Client() { return client_; }
    clsGpsCom& Port() { return port_; }
    QTimer& GpsCheckT() { return *gpsCheckT_; }

signals:
    // The import has ended (registered or not; the window is enabled again).
    void importEnded();

private:
    void SetPortSwitches();
    void stop();
    bool startFromFolder(const QString& folder);
    void startTimers();
    void onRegistered(const KvxRegistration& registration);
    void onErrorRecord(int code, const QString& text, bool noValidData);
    void onFinished(KvxClient::Outcome outcome, const QString& socketError);
    void onReadStopped();
    void onClearFinished(bool postImport);

    LoggerImportHost& host_;
    clsGpsCom port_;
    std::unique_ptr<GpsLoggerRead> gps_;
    std::unique_ptr<TankLoggerRead> tank_;
    KvxClient client_;
    QTimer* gpsCheck_;
    QTimer* gpsCheckT_;
    QString registeredIds_;
    qint32 truckNo_ = 0;
    qint32 driverId_ = 0;
    bool reading_ = false;
    bool wholeFlashConverted_ = false;
    bool lastRegistered_ = false;
};
