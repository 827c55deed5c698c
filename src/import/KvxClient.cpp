#include "import/KvxClient.h"

#include <QTcpSocket>

QByteArray BuildCardReadRequest(const QString& workFolder)
{
    return kvx::BuildRequestFrame({QStringLiteral("read"), workFolder, QStringLiteral("0")});
}

QByteArray BuildLoggerReadRequest(const QString& workFolder, int32_t truckId, int32_t driverId, bool backup)
{
    return kvx::BuildRequestFrame({QStringLiteral("read"), workFolder, QString::number(truckId), QStringLiteral("100"),
                                   QString::number(driverId), QStringLiteral("0"),
                                   backup ? QStringLiteral("1") : QStringLiteral("0")});
}

KvxClient::KvxClient(KvxWindowKind kind, QObject* parent) : QObject(parent), kind_(kind) {}
KvxClient::~KvxClient() = default;
void KvxClient::start(quint16, const QByteArray&) {}
void KvxClient::abort() {}
QString KvxClient::RegisteredText(const KvxRegistration&) { return {}; }
void KvxClient::connectNow() {}
void KvxClient::onConnected() {}
void KvxClient::onReadyRead() {}
void KvxClient::onDisconnected() {}
void KvxClient::onSocketError(QAbstractSocket::SocketError) {}
bool KvxClient::handleRecord(const QByteArray&) { return false; }
void KvxClient::finish(Outcome, const QString&) {}
