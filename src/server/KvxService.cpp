#include "server/KvxService.h"

#include "server/ServerLog.h"
#include "server/ServerSettings.h"
#include "platform/Cp932.h"

#include <QDir>
#include <QFileInfo>

namespace kvx {

namespace {
// The folders whose import registered while a client waited (a property of its socket).
constexpr const char* kFoldersInHand = "kvxFoldersInHand";
} // namespace

QString NormalizeRequestFolder(const QString& folder)
{
    QString f = folder;
    f.replace(u'\\', u'/');
    return f;
}

QString ResolveRequestFolder(const QString& folder)
{
    const QString f = QDir::cleanPath(NormalizeRequestFolder(folder));
    if (f.isEmpty() || !QDir::isAbsolutePath(f))
        return f;
    // The part that does not exist yet cannot hold a link; everything above it may.
    QString existing = f;
    QStringList rest;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        if (parent == existing)
            break;
        rest.prepend(info.fileName());
        existing = parent;
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = existing;
    for (const QString& part : rest)
        resolved = (resolved.endsWith(u'/') ? resolved : resolved + u'/') + part;
    return resolved;
}

bool IsInsideWorkRoot(const QString& folder, const QString& root)
{
    if (root.isEmpty())
        return false;
    const QString f = NormalizeRequestFolder(folder);
    if (f.isEmpty() || !QDir::isAbsolutePath(f))
        return false;
    const QString r = ResolveRequestFolder(root);
    const QString p = ResolveRequestFolder(f);
    return p.startsWith(r + u'/') && p.size() > r.size() + 1;
}

KvxService::KvxService(ServerContext& context, ImportPipeline& pipeline, QObject* parent)
    : QObject(parent), context_(context), pipeline_(pipeline)
{
    connect(&server_, &QTcpServer::newConnection, this, &KvxService::onNewConnection);
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(60000);
    connect(&idleTimer_, &QTimer::timeout, this, &KvxService::onIdle);
    connect(&server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        const QString reason = server_.errorString();
        server_.close();
        emit listenerFailed(reason);
    });
}

KvxService::~KvxService()
{
    Shutdown();
}

bool KvxService::Listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (server_.listen(address, port))
        return true;
    if (error)
        *error = server_.errorString();
    return false;
}

void KvxService::Shutdown()
{
    if (connection_) {
        connection_->disconnect(this);
        connection_->abort();
        connection_->deleteLater();
        connection_ = nullptr;
    }
    for (const QPointer<QTcpSocket>& socket : std::as_const(waiting_))
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    waiting_.clear();
    server_.close();
}

void KvxService::SetIdleLimit(int milliseconds)
{
    idleTimer_.setInterval(milliseconds);
}

void KvxService::onNewConnection()
{
    // One client at a time: a later one waits, unserved, until the current one has gone, or
    // until the current one has been idle too long.
    if (!connection_ && !serving_)
        takeNextConnection();
    else
        closeIdleConnectionIfOthersWait();
}

void KvxService::onIdle()
{
    if (!connection_ || serving_)
        return;
    idleExpired_ = true;
    closeIdleConnectionIfOthersWait();
}

void KvxService::closeIdleConnectionIfOthersWait()
{
    // An idle connection is harmless on its own; it is closed only when it keeps a waiting
    // client from being served.
    if (!idleExpired_ || !connection_ || serving_ || ending_ || !othersWait())
        return;
    WriteLog(0, QStringLiteral("DataArrival:0:connection closed: no complete request for %1 seconds while another client waits")
                    .arg(idleTimer_.interval() / 1000.0));
    QTcpSocket* idle = connection_;
    idle->disconnect(this);
    idle->abort();
    idle->deleteLater();
    connection_ = nullptr;
    buffer_.clear();
    takeNextConnection();
}

bool KvxService::othersWait() const
{
    for (const QPointer<QTcpSocket>& s : waiting_)
        if (s)
            return true;
    return server_.hasPendingConnections();
}

QTcpSocket* KvxService::nextWaitingClient()
{
    while (!waiting_.isEmpty()) {
        if (QTcpSocket* socket = waiting_.takeFirst())
            return socket;
    }
    return server_.hasPendingConnections() ? server_.nextPendingConnection() : nullptr;
}

void KvxService::noteClientsWaitingOn(const QString& folder)
{
    // The event loop did not run during the import, so the listener has not taken the clients
    // that came meanwhile: take them now, in order, and mark them.
    server_.waitForNewConnection(0);
    while (server_.hasPendingConnections())
        waiting_.append(server_.nextPendingConnection());
    for (const QPointer<QTcpSocket>& socket : waiting_) {
        if (!socket)
            continue;
        QStringList folders = socket->property(kFoldersInHand).toStringList();
        folders << folder;
        socket->setProperty(kFoldersInHand, folders);
    }
}

void KvxService::takeNextConnection()
{
    while (QTcpSocket* socket = nextWaitingClient()) {
        if (socket->state() != QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0) {
            socket->deleteLater();   // gave up while waiting
            continue;
        }
        connection_ = socket;
        buffer_.clear();
        idleExpired_ = false;
        idleTimer_.start();
        connect(socket, &QTcpSocket::readyRead, this, &KvxService::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &KvxService::onDisconnected);
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
            if (socket == connection_ && socket->state() != QAbstractSocket::ConnectedState)
                onDisconnected();
        });
        // What arrived before we took the connection is handled now.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, &KvxService::onReadyRead, Qt::QueuedConnection);
        return;
    }
}

void KvxService::onDisconnected()
{
    if (!connection_ || serving_)
        return;   // a running import finishes first; its replies are skipped
    // Requests that arrived whole before the client left are still served.
    onReadyRead();
    dropConnectionIfClosed();
}

void KvxService::dropConnectionIfClosed()
{
    if (!connection_ || serving_ || connection_->state() == QAbstractSocket::ConnectedState)
        return;
    connection_->disconnect(this);
    connection_->deleteLater();
    connection_ = nullptr;
    buffer_.clear();
    idleTimer_.stop();
    if (!ending_)
        takeNextConnection();
}

void KvxService::onReadyRead()
{
    // An import runs inside this handler; data arriving meanwhile waits in the socket and is
    // read when the import has ended.
    if (serving_ || ending_ || !connection_)
        return;
    while (connection_ && connection_->bytesAvailable() > 0 && !ending_) {
        buffer_.append(connection_->readAll());
        while (!ending_) {
            const std::optional<QByteArray> frame = buffer_.takeFrame();
            if (!frame) {
                if (const std::optional<QByteArray> head = buffer_.takeDroppedHead())
                    handleDroppedFrame(*head);
                break;
            }
            idleExpired_ = false;
            idleTimer_.start();
            handleFrame(*frame);
        }
    }
    // A client taken from the queue may have left before it was served: free the place.
    if (connection_ && connection_->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &KvxService::dropConnectionIfClosed, Qt::QueuedConnection);
}

void KvxService::handleFrame(const QByteArray& bytes)
{
    const std::optional<KvxRequestFrame> frame = ParseRequestFrame(bytes);
    if (!frame)
        return;
    if (frame->isRead()) {
        handleRead(*frame);
    } else if (frame->isEnd()) {
        ending_ = true;
        emit endRequested();
    }
}

void KvxService::handleDroppedFrame(const QByteArray& head)
{
    // The frame's head still tells whether a client waits for an answer: a "read" gets its
    // final record, so that the client is not left waiting for one.
    const QStringList elements = FromCp932(head).split(QChar(kTAB));
    const KvxRequestFrame frame{elements};
    const bool read = frame.isRead() && elements.size() > 2;
    ReadRequest request;
    InitReadRequest(request);
    if (read)
        ApplyReadFrame(frame, request);
    WriteLog(request.TruckID, QStringLiteral("DataArrival:0:a request over %1 bytes was dropped").arg(KvxFrameBuffer::kMaxPending));
    if (!read)
        return;
    request.Folder = NormalizeRequestFolder(request.Folder);
    replyTo_ = connection_;
    SendReply(request, QStringLiteral("J"), 93, QStringLiteral("要求が長すぎるため読み込めません"));
    replyTo_ = nullptr;
}

void KvxService::handleRead(const KvxRequestFrame& frame)
{
    ReadRequest request;
    InitReadRequest(request);
    ApplyReadFrame(frame, request);
    const QString requested = NormalizeRequestFolder(request.Folder);
    // Judged and worked on as resolved: a folder that does not exist yet cannot lead through a
    // link out of the work root between the check and the import.
    request.Folder = ResolveRequestFolder(requested);

    serving_ = true;
    registered_ = false;
    idleTimer_.stop();
    replyTo_ = connection_;
    if (requested.trimmed().isEmpty()) {
        WriteLog(request.TruckID, QStringLiteral("DataArrival:0:a read request without a work folder refused"));
        SendReply(request, QStringLiteral("J"), 93, QStringLiteral("取込作業フォルダが指定されていないため読み込めません"));
    } else if (!IsInsideWorkRoot(request.Folder, context_.WorkRoot)) {
        WriteLog(request.TruckID, QStringLiteral("DataArrival:0:work folder outside ") + context_.WorkRoot +
                                      QStringLiteral(" refused: ") + requested +
                                      (requested != request.Folder ? QStringLiteral(" (") + request.Folder + u')' : QString()));
        request.Folder = requested;
        SendReply(request, QStringLiteral("J"), 93,
                  requested + QStringLiteral("は取込作業フォルダではないため読み込めません"));
    } else if (connection_ && connection_->property(kFoldersInHand).toStringList().contains(request.Folder)
               && QDir(request.Folder).isEmpty()) {
        // Sent while another request was importing this folder, which that import has
        // registered and emptied: "no data" would mislead.
        WriteLog(request.TruckID, QStringLiteral("DataArrival:0:a second request for ") + request.Folder +
                                      QStringLiteral(" came while it was being imported; not read again"));
        SendReply(request, QStringLiteral("J"), 93, QStringLiteral("このフォルダは別の取込要求で取込中です"));
    } else {
        pipeline_.DataIO(request, *this);
        if (registered_)
            noteClientsWaitingOn(request.Folder);
    }
    replyTo_ = nullptr;
    serving_ = false;
    if (connection_) {
        idleExpired_ = false;
        idleTimer_.start();
    }
    // The client may have gone during the import.
    QMetaObject::invokeMethod(this, &KvxService::dropConnectionIfClosed, Qt::QueuedConnection);
}

void KvxService::SendReply(const ReadRequest& request, const QString& kind, int32_t code, const QString& message,
                           bool noValidData)
{
    // The result record means the trip is registered, whether or not its client still listens.
    registered_ = registered_ || kind == QLatin1String("I");
    if (!replyTo_ || replyTo_->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray record;
    if (kind == QLatin1String("J"))
        record = BuildJRecord(request, context_.Config.StartMode, code, message, noValidData);
    else if (kind == QLatin1String("I"))
        record = BuildIRecord(request);
    else if (kind == QLatin1String("W"))
        record = BuildWRecord(message);
    else
        return;
    replyTo_->write(record);
    // Each record leaves at once while the import goes on; the event loop is not entered, so
    // no other request can start inside a running one.
    replyTo_->flush();
    if (replyTo_->bytesToWrite() > 0)
        replyTo_->waitForBytesWritten(2000);
}

} // namespace kvx
