/*
 * Runs one dialogue at a time with the import server as a chain of timer and socket callbacks.
 * start() arms a timer, its expiry creates the socket, the connect sends the request, and arriving
 * bytes are cut into records and turned into signals until finish() closes the connection and
 * reports the outcome. A slot may end or restart the dialogue from inside a signal, so the record
 * loop compares active_ and run_ before it goes on to the next record. abort() clears the same
 * state as finish() but emits nothing.
 */
#include "import/KvxClient.h"

#include "platform/Cp932.h"

#include <QHostAddress>
#include <QTcpSocket>

QByteArray BuildCardReadRequest(const QString& workFolder)
{
    return kvx::BuildRequestFrame({QStringLiteral("read"), workFolder, QStringLiteral("0")});
}

// Numbers travel as decimal text and each field is known by its position: vehicle 12 and driver 34
// with backup give read, the folder, 12, 100, 34, 0, 1.
QByteArray BuildLoggerReadRequest(const QString& workFolder, int32_t truckId, int32_t driverId, bool backup)
{
    return kvx::BuildRequestFrame({QStringLiteral("read"), workFolder, QString::number(truckId), QStringLiteral("100"),
                                   QString::number(driverId), QStringLiteral("0"),
                                   backup ? QStringLiteral("1") : QStringLiteral("0")});
}

namespace {

// Progress codes both windows log as they stand.
QString ProgressText(int code)
{
    // Codes outside 1 to 6 give an empty text; handleRecord() checks the range before it asks.
    switch (code) {
    case 1: return QStringLiteral("解凍終了");
    case 2: return QStringLiteral("新規レコード作成");
    case 3: return QStringLiteral("レコードデータの構成開始");
    case 4: return QStringLiteral("レコードデータの構成終了");
    case 5: return QStringLiteral("レコードインサート開始");
    case 6: return QStringLiteral("レコードインサート終了");
    default: return QString();
    }
}

// A record's fields as the windows have always counted them: element 0 the FS, 1 the kind,
// and, since every field is followed by a TAB, an empty last element.
QStringList RecordFields(const QByteArray& frame)
{
    QByteArray body = frame;
    if (body.endsWith(kvx::kETB))
        body.chop(1);
    // FS, TAB, I, TAB, 1234, TAB, 5, TAB gives five elements, the last one empty, so the
    // identifiers are element 2 and the vehicle element 3.
    return FromCp932(body).split(QChar(kvx::kTAB));
}

} // namespace

KvxClient::KvxClient(KvxWindowKind kind, QObject* parent) : QObject(parent), kind_(kind)
{
    // Lets the record type travel through queued connections, which copy their arguments by
    // registered type.
    qRegisterMetaType<KvxRegistration>();
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, &KvxClient::connectNow);
}

// A dialogue still running ends without finished(), so the window gets no signal from a client
// being destroyed.
KvxClient::~KvxClient()
{
    abort();
}

void KvxClient::start(quint16 port, const QByteArray& request)
{
    abort();
    // The new number tells a record loop still on the stack that its dialogue is over, even though
    // active_ is true again.
    ++run_;
    port_ = port;
    request_ = request;
    buffer_.clear();
    active_ = true;
    // Left invalid until the first connect, so the grace period counts from there and the connect
    // delay does not shorten it.
    firstAttempt_.invalidate();
    connectTimer_.start(connectDelayMs_);
}

void KvxClient::abort()
{
    // abort() can be called from a slot while onReadyRead() is still looping; a flag left set
    // would hold back a new dialogue's replies until that loop returned.
    handlingReplies_ = false;
    connectTimer_.stop();
    active_ = false;
    buffer_.clear();
    if (socket_) {
        // The signals are cut first because closing a connected socket emits disconnected.
        // Deletion is deferred because the call may come from inside one of the socket's own
        // signals.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
}

QString KvxClient::SocketErrorText(QAbstractSocket::SocketError error, quint16 port, const QString& detail)
{
    const QString where = QStringLiteral("(ポート %1)").arg(port);
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("取込サーバーに接続できません") + where
            + QStringLiteral("。取込サーバーが起動しているか、ポートの設定を確認してください。");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("取込サーバーとの接続が切断されました") + where + QStringLiteral("。");
    default:
        return QStringLiteral("取込サーバーとの通信でエラーが発生しました") + where + QStringLiteral("：") + detail;
    }
}

QString KvxClient::RegisteredText(const KvxRegistration& registration)
{
    if (registration.IdsMissing)
        return QStringLiteral("DB登録しましたが、登録IDを取得できませんでした。");
    return registration.IdText + QStringLiteral("番でDB登録しました。");
}

QString KvxClient::RefusalText(int code, const QString& message)
{
    QString sentence = message.trimmed();
    // A missing full stop is added and an existing one is not doubled; an empty message leaves
    // just the code in brackets.
    if (!sentence.isEmpty() && !sentence.endsWith(u'。'))
        sentence += u'。';
    return sentence + QStringLiteral("（エラーコード %1）").arg(code);
}

void KvxClient::connectNow()
{
    if (!active_)
        return;
    if (!firstAttempt_.isValid())
        firstAttempt_.start();
    // Each attempt gets a new socket; onSocketError() has dropped the refused one before the timer
    // leads here again.
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &KvxClient::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &KvxClient::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &KvxClient::onDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &KvxClient::onSocketError);
    // The server listens on the loop-back address only.
    socket_->connectToHost(QHostAddress(QHostAddress::LocalHost), port_);
}

void KvxClient::onConnected()
{
    if (!active_ || !socket_)
        return;
    socket_->write(request_);
    socket_->flush();
    emit logLine(QStringLiteral("運行データ取込開始"));
}

void KvxClient::onReadyRead()
{
    if (!active_ || !socket_ || handlingReplies_)
        return;
    handlingReplies_ = true;
    // Kept so that a slot which starts another dialogue ends this loop before it touches the new
    // socket.
    const quint64 run = run_;
    // The window repaints while a record is handled; bytes that reach the socket meanwhile can
    // sit in its buffer without another readyRead, so the buffer is read again until it is empty.
    while (active_ && run_ == run && socket_) {
        buffer_.append(socket_->readAll());
        const std::optional<QByteArray> frame = buffer_.takeFrame();
        if (!frame) {
            if (socket_->bytesAvailable() > 0)
                continue;
            break;
        }
        if (!handleRecord(*frame))
            break;
    }
    handlingReplies_ = false;
}

bool KvxClient::handleRecord(const QByteArray& frame)
{
    const QStringList f = RecordFields(frame);
    const QString kindField = f.size() > 1 ? f[1] : QString();
    const quint64 run = run_;

    if (kindField == QLatin1String("I")) {
        KvxRegistration reg;
        if (f.size() >= 3) {
            reg.IdText = f[2];
            // "1234,0,x" puts only 1234 into Ids, while IdText keeps the whole text for the log
            // and the follow-up steps.
            for (const QString& part : reg.IdText.split(u',', Qt::SkipEmptyParts)) {
                bool ok = false;
                const int32_t id = part.trimmed().toInt(&ok);
                if (ok && id > 0)
                    reg.Ids << id;
            }
            if (f.size() >= 4)
                reg.TruckId = f[3].trimmed().toInt();
        }
        // An empty identifier field says no more than a missing one: no trip to follow up.
        reg.IdsMissing = reg.IdText.trimmed().isEmpty();
        emit logLine(RegisteredText(reg));
        if (!active_ || run_ != run)
            return false;
        emit registered(reg);
        if (!active_ || run_ != run)
            return false;
        finish(Outcome::Registered, QString());
        return false;
    }

    if (kindField == QLatin1String("J")) {
        if (f.size() < 4)
            return true;
        bool ok = false;
        const int code = f[2].trimmed().toInt(&ok);
        if (!ok)
            return true;   // a code that is no number carries nothing to act on
        const QString message = f[3];
        if (code >= 1 && code <= 6) {
            emit logLine(ProgressText(code));
            emit progress(code);
            return active_ && run_ == run;
        }
        // In the card window 7 and 8 match neither this test nor the next, so they end the
        // dialogue as errors.
        if (kind_ == KvxWindowKind::Logger && code == 7) {
            emit logLine(message);
            emit progress(code);
            return active_ && run_ == run;
        }
        if (kind_ == KvxWindowKind::Logger && code == 8)
            return true;   // the logger window ignores it; later records still count
        // FS, J, 93, the message, True and the empty last element make six elements, so the flag
        // is element 4.
        const bool noValidData = f.size() >= 2 && f[f.size() - 2] == QLatin1String("True");
        emit errorRecord(code, RefusalText(code, message), noValidData);
        if (!active_ || run_ != run)
            return false;
        finish(Outcome::ErrorRecord, QString());
        return false;
    }

    if (f.size() >= 4)
        emit logLine(f[3]);
    return active_ && run_ == run;
}

void KvxClient::onDisconnected()
{
    if (!active_)
        return;
    if (handlingReplies_) {
        // Records already received are handled first.
        QMetaObject::invokeMethod(this, &KvxClient::onDisconnected, Qt::QueuedConnection);
        return;
    }
    finish(Outcome::Closed, QString());
}

void KvxClient::onSocketError(QAbstractSocket::SocketError error)
{
    if (!active_ || !socket_)
        return;
    if (handlingReplies_) {
        // Records already received are handled first.
        QMetaObject::invokeMethod(this, [this, error] { onSocketError(error); }, Qt::QueuedConnection);
        return;
    }
    // With the default 10000 ms a refusal 9750 ms after the first connect is still retried, since
    // 9750 + 250 just fits; one at 9751 ms is reported.
    if (error == QAbstractSocket::ConnectionRefusedError && firstAttempt_.isValid()
        && firstAttempt_.elapsed() + kConnectRetryMs <= connectGraceMs_) {
        // Not listening yet: try again shortly, silently.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
        connectTimer_.start(kConnectRetryMs);
        return;
    }
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // The server closed; records that came with the close are still handled.
        onReadyRead();
        // A result among those last records has already finished the dialogue, so the close is
        // then no error.
        if (!active_)
            return;
    }
    const QString text = SocketErrorText(error, port_, socket_->errorString());
    emit logLine(text);
    if (!active_)
        return;
    finish(Outcome::SocketError, text);
}

void KvxClient::finish(Outcome outcome, const QString& socketError)
{
    connectTimer_.stop();
    active_ = false;
    buffer_.clear();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // The emit is the last step: with all state cleared, a slot may call start() at once and
    // nothing here disturbs the new dialogue.
    emit finished(outcome, socketError);
}
