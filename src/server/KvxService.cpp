#include "server/KvxService.h"

#include "server/ServerLog.h"
#include "server/ServerSettings.h"

#include <QDir>
#include <QFileInfo>

namespace kvx {

QString NormalizeRequestFolder(const QString& folder)
{
    QString f = folder;
    f.replace(u'\\', u'/');
    return f;
}

bool IsInsideWorkRoot(const QString& folder, const QString& root)
{
    if (root.isEmpty())
        return false;
    const QString f = NormalizeRequestFolder(folder);
    if (f.isEmpty() || !QDir::isAbsolutePath(f))
        return false;
    auto resolved = [](const QString& path) {
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    };
    const QString r = resolved(NormalizeRequestFolder(root));
    const QString p = resolved(f);
    return p.startsWith(r + u'/') && p.size() > r.size() + 1;
}

KvxService::KvxService(ServerContext& context, ImportPipeline& pipeline, QObject* parent)
    : QObject(parent), context_(context), pipeline_(pipeline)
{
    connect(&server_, &QTcpServer::newConnection, this, &KvxService::onNewConnection);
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
    server_.close();
}

void KvxService::onNewConnection()
{
    // One client at a time: a later one waits, unserved, until the current one has gone.
    if (!connection_ && !serving_)
        takeNextConnection();
}

void KvxService::takeNextConnection()
{
    while (server_.hasPendingConnections()) {
        QTcpSocket* socket = server_.nextPendingConnection();
        if (socket->state() != QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0) {
            socket->deleteLater();   // gave up while waiting
            continue;
        }
        connection_ = socket;
        buffer_.clear();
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
            if (!frame)
                break;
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

void KvxService::handleRead(const KvxRequestFrame& frame)
{
    ReadRequest request;
    InitReadRequest(request);
    ApplyReadFrame(frame, request);
    request.Folder = NormalizeRequestFolder(request.Folder);

    serving_ = true;
    replyTo_ = connection_;
    if (!IsInsideWorkRoot(request.Folder, context_.WorkRoot)) {
        WriteLog(request.TruckID, QStringLiteral("DataArrival:0:work folder outside ") + context_.WorkRoot +
                                      QStringLiteral(" refused: ") + request.Folder);
        SendReply(request, QStringLiteral("J"), 93,
                  request.Folder + QStringLiteral("は取込作業フォルダではないため読み込めません"));
    } else {
        pipeline_.DataIO(request, *this);
    }
    replyTo_ = nullptr;
    serving_ = false;
    // The client may have gone during the import.
    QMetaObject::invokeMethod(this, &KvxService::dropConnectionIfClosed, Qt::QueuedConnection);
}

void KvxService::SendReply(const ReadRequest& request, const QString& kind, int32_t code, const QString& message,
                           bool noValidData)
{
    if (!replyTo_ || replyTo_->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray record;
    if (kind == QLatin1String("J"))
        record = BuildJRecord(request, context_.Config.StartMode, code, message, noValidData);
    else if (kind == QLatin1String("I"))
        record = BuildIRecord(request);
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
