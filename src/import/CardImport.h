#pragma once
// The whole read of one memory card, as the card window runs it: write-back onto the card,
// backup-folder check, copy and unpacking into the work folder, layout check, the import
// server started and asked to read, and after its answer the card cleared on request, ejected,
// the fuel entry asked for and the automatic daily report started.
//
// The window supplies what only it has (its log, its check boxes, its enabled state) through
// CardImportHost, so the read can be driven without the window.
#include "import/KvxClient.h"

#include <QObject>
#include <QString>
#include <memory>

class QWidget;

class CardImportHost {
public:
    virtual ~CardImportHost() = default;
    // One line of the message log.
    virtual void WriteOpMsg(const QString& text) = 0;
    // Start of a read (true: disable the window, empty the log, blink the indicator) and its
    // end (false: enable the window).
    virtual void SetReading(bool reading) = 0;
    // "予備データの取り込み", read when copying and when clearing the card.
    virtual bool SubRead() const = 0;
    // "カード取り出し" as it is ticked when the result arrives.
    virtual bool EjectTicked() const = 0;
    // Refreshes the status panel after a registration.
    virtual void ShowDatabaseUsage() = 0;
    // Opens the fuel consumption entry for a trip registered without fuel.
    virtual void OpenFuelEntry(qint32 tripId) = 0;
    // The window over which messages and the archiver report.
    virtual QWidget* Owner() = 0;
};

class CardImport : public QObject {
    Q_OBJECT
public:
    explicit CardImport(CardImportHost& host, QObject* parent = nullptr);
    ~CardImport() override;

    // Runs the preparation steps for the card mounted at `drive` and, when they all succeed,
    // starts the dialogue with the import server. True when the dialogue was started (the
    // read goes on in the client's signals); false when a step stopped the read (the window
    // is enabled again).
    bool Read(const QString& drive);

    // A read is under way: from Read() until the dialogue ends.
    bool ReadingFlag() const { return reading_; }
    // The drive of the current or last read.
    const QString& Drive() const { return drive_; }

    // Drops a running dialogue (the window closes while reading).
    void Abort();

    KvxClient& Client() { return *client_; }

    // The trip's fuel amount; 0 for NULL, -1 when the trip has no row or it cannot be read.
    static double GetTripAccFlow(qint32 tripId);

private:
    void stop();
    void onRegistered(const KvxRegistration& registration);
    void onErrorRecord(int code, const QString& text, bool noValidData);
    void onFinished(KvxClient::Outcome outcome, const QString& socketError);
    bool prepare();

    CardImportHost& host_;
    std::unique_ptr<KvxClient> client_;
    QString drive_;
    QString workFolder_;
    QList<qint32> registeredIds_;
    bool reading_ = false;
};
