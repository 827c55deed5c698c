#pragma once
// The import windows' side of the dialogue with the import server KVX: one TCP connection to
// 127.0.0.1 on DBPort, one "read" request, then progress ("J") and result ("I") records until
// the result, an error record, the server's close or a socket error ends it.
//
// Replies are collected in a frame buffer, so a record split over several arrivals or several
// records joined in one arrival are all handled, in order. There is no time-out: the server's
// records, its close or a socket error end the dialogue.
//
// Everything runs on the thread of the object (the GUI thread); the connect waits on a timer,
// so the window keeps repainting meanwhile. A slot may call abort() or start() again, but must
// not delete the client (deleteLater() is fine).
#include "shared/KvxProtocol.h"

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>

class QTcpSocket;

// Which window talks: the two differ in the request they send and in their code tables.
enum class KvxWindowKind {
    Card,     // memory card window: codes 1-6 progress, every other code an error
    Logger    // logger window: codes 1-6 progress, 7 logs its message, 8 is ignored
};

// The card window's request: "read", the work folder, "0" (no vehicle).
QByteArray BuildCardReadRequest(const QString& workFolder);
// The logger window's request of eight fields: "read", the work folder, the vehicle, "100"
// (GPS logger data), the driver, "0" (no second driver), the backup flag "1"/"0".
QByteArray BuildLoggerReadRequest(const QString& workFolder, int32_t truckId, int32_t driverId, bool backup);

// The outcome of a result ("I") record.
struct KvxRegistration {
    QString IdText;          // field 2 exactly as received ("1234" or "1234,1235"); empty when missing
    QList<int32_t> Ids;      // the identifiers of IdText that are above 0, in list order
    int32_t TruckId = 0;     // the vehicle field; 0 when missing
    bool IdsMissing = false; // the record carried no identifier: no fuel check, no daily report
};

class KvxClient : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Registered,   // an "I" record came; the client closed the connection
        ErrorRecord,  // a "J" record with an error code came; the client closed the connection
        Closed,       // the server closed the connection before a result
        SocketError   // the connection was refused or lost (text in finished's second argument)
    };
    Q_ENUM(Outcome)

    static constexpr int kConnectDelayMs = 1000;
    // A server the window has just started may need longer than the delay to listen: a refused
    // connection is tried again every kConnectRetryMs until this long after the first attempt.
    static constexpr int kConnectGraceMs = 10000;
    static constexpr int kConnectRetryMs = 250;

    explicit KvxClient(KvxWindowKind kind, QObject* parent = nullptr);
    ~KvxClient() override;

    KvxWindowKind kind() const { return kind_; }

    // Starts one dialogue: after the connect delay, connects to 127.0.0.1:port and sends
    // `request` (BuildCardReadRequest / BuildLoggerReadRequest) once connected. A dialogue
    // still running is dropped first, silently.
    void start(quint16 port, const QByteArray& request);
    // Ends a running dialogue without any signal (the window closes while reading).
    void abort();
    // True from start() until finished() has been emitted (or abort()).
    bool isActive() const { return active_; }

    // The delay before connecting (kConnectDelayMs unless set; tests set 0).
    void setConnectDelay(int ms) { connectDelayMs_ = ms; }
    // How long refused connections are tried again (kConnectGraceMs unless set; 0 gives up at
    // the first refusal).
    void setConnectGrace(int ms) { connectGraceMs_ = ms; }

    // The log text of a result record ("<ids>番でDB登録しました。" or the text for a record
    // without identifiers).
    static QString RegisteredText(const KvxRegistration& registration);
    // The log text of an error record: the server's message as a sentence, its code after it
    // ("すでに運行ID:7として記録されています。（エラーコード 93）").
    static QString RefusalText(int code, const QString& message);
    // The log and message text of a socket error, in Japanese with the port; Qt's own text
    // (`detail`) follows only for errors without a text of their own.
    static QString SocketErrorText(QAbstractSocket::SocketError error, quint16 port, const QString& detail);

signals:
    // One line for the window's message log, in the order the dialogue produces them:
    // "運行データ取込開始" on connect, the progress texts of the code table, the logger's code-7
    // messages, field 3 of a record of an unknown kind, RegisteredText() just before
    // registered(), and SocketErrorText() just before finished(SocketError).
    // Error records are not logged here: the window logs errorRecord's text itself, after its
    // own steps (card window: the work folder is deleted first).
    void logLine(const QString& text);
    // A progress code of the window's table has been logged (1-6; the logger's 7 too).
    void progress(int code);
    // A result record. The window runs its post-import steps inside the slot (questions may
    // be asked there); afterwards the client closes the connection and emits
    // finished(Registered).
    void registered(const KvxRegistration& registration);
    // An error record: text is RefusalText(), ready for the log; noValidData is the
    // record's flag (next-to-last field) read as "True". finished(ErrorRecord) follows.
    void errorRecord(int code, const QString& text, bool noValidData);
    // The dialogue is over; the connection is closed. socketError holds SocketErrorText() for
    // SocketError, else it is empty.
    void finished(KvxClient::Outcome outcome, const QString& socketError);

private:
    void connectNow();
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    // Handles one complete record; false when the dialogue has ended with it.
    bool handleRecord(const QByteArray& frame);
    void finish(Outcome outcome, const QString& socketError);

    KvxWindowKind kind_;
    QTcpSocket* socket_ = nullptr;
    QTimer connectTimer_;
    kvx::KvxFrameBuffer buffer_;
    QByteArray request_;
    quint16 port_ = 0;
    int connectDelayMs_ = kConnectDelayMs;
    int connectGraceMs_ = kConnectGraceMs;
    QElapsedTimer firstAttempt_;   // started at the dialogue's first connect
    bool active_ = false;
    bool handlingReplies_ = false;   // onReadyRead is running (a nested event loop may call it again)
    quint64 run_ = 0;   // counts dialogues, so a slot that started a new one is noticed
};

Q_DECLARE_METATYPE(KvxRegistration)
