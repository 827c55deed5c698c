#pragma once
// The import server's service (it has no window of its own): one
// listening socket and one client connection at a time. Each complete request frame that
// arrives is handled in turn: "read" runs the import pipeline inside the handler, "end" ends
// the server, anything else is ignored.
//
// The server listens on the loopback interface only: its one client, the analysis program,
// runs on the same machine.
//
// A client that was already waiting while an import registered and removed its folder, and
// asks for that same folder, is told that the folder was being imported rather than that it
// holds no data.
#include "server/ImportPipeline.h"
#include "server/KvxProtocol.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kvx {

struct ServerContext;

// The folder as the file system would reach it: Windows separators turned into '/', ".."
// removed, and the longest existing part resolved through its symbolic links; the part that
// does not exist yet follows as named. Relative folders come back cleaned only.
QString ResolveRequestFolder(const QString& folder);
// True when `folder` names a folder strictly below `root` (both resolved as above). The server
// deletes a work folder after a registration, so it must never take one elsewhere.
bool IsInsideWorkRoot(const QString& folder, const QString& root);
// A request's folder in this system's form: Windows separators turned into '/'.
QString NormalizeRequestFolder(const QString& folder);

class KvxService : public QObject, public KvxReplySink {
    Q_OBJECT
public:
    KvxService(ServerContext& context, ImportPipeline& pipeline, QObject* parent = nullptr);
    ~KvxService() override;

    // Starts listening on the port of the start mode; false with the reason when the port
    // cannot be had.
    bool Listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return server_.serverPort(); }

    void SendReply(const ReadRequest& request, const QString& kind, int32_t code,
                   const QString& message = QString(), bool noValidData = false) override;

    // Closes the client connection and stops listening (what unloading the window did).
    void Shutdown();

    // How long a connection may go without a complete frame before it is closed for a client
    // that waits behind it (60 seconds; tests shorten it).
    void SetIdleLimit(int milliseconds);

signals:
    // An "end" request came; the program should end.
    void endRequested();
    // The listener failed; no client can reach the server any more.
    void listenerFailed(const QString& reason);

private:
    void onNewConnection();
    void onReadyRead();
    void onDisconnected();
    void takeNextConnection();
    void dropConnectionIfClosed();
    void handleFrame(const QByteArray& frame);
    void handleRead(const KvxRequestFrame& frame);
    void handleDroppedFrame(const QByteArray& head);
    void onIdle();
    void closeIdleConnectionIfOthersWait();
    bool othersWait() const;
    QTcpSocket* nextWaitingClient();
    void noteClientsWaitingOn(const QString& folder);

    ServerContext& context_;
    ImportPipeline& pipeline_;
    QTcpServer server_;
    QPointer<QTcpSocket> connection_;
    // The connection the running import answers on: replies never go to a later client.
    QPointer<QTcpSocket> replyTo_;
    // Clients taken from the listener at the end of an import, in the order they came.
    QList<QPointer<QTcpSocket>> waiting_;
    bool registered_ = false;   // the running import sent its result record
    KvxFrameBuffer buffer_;
    QTimer idleTimer_;
    bool idleExpired_ = false;
    bool serving_ = false;
    bool ending_ = false;
};

} // namespace kvx
