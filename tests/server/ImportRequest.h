#pragma once
// A read request sent to the running import server and its records collected, shared by the
// tests that import over TCP.
#include "server/KvxProtocol.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTcpSocket>

// The record that ends a request: "I", or "J" with code 91 or above.
inline bool IsFinalImportRecord(const QStringList& r)
{
    return r.value(0) == QLatin1String("I") || (r.value(0) == QLatin1String("J") && r.value(1).toInt() >= 91);
}

// Collects the records of a request already sent, up to the final one ("I", or "J" 91 or
// above); with stopAtCode, up to that progress code instead; whatever arrived when ms run out.
inline QList<QStringList> CollectImportRecords(QTcpSocket& client, int stopAtCode = 0, int ms = 120000)
{
    kvx::KvxFrameBuffer buffer;
    QList<QStringList> records;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (client.bytesAvailable() == 0 && !client.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        buffer.append(client.readAll());
        while (auto f = buffer.takeFrame()) {
            records << kvx::SplitRecord(*f);
            const QStringList& r = records.back();
            if (IsFinalImportRecord(r))
                return records;
            if (stopAtCode && r.value(1).toInt() == stopAtCode)
                return records;
        }
    }
    return records;
}

// Sends the request without waiting for its records.
inline void WriteImportRequest(QTcpSocket& client, const QStringList& request)
{
    client.write(kvx::BuildRequestFrame(request));
    client.waitForBytesWritten(5000);
}

// Sends the request and collects its records (CollectImportRecords).
inline QList<QStringList> SendImportRequest(QTcpSocket& client, const QStringList& request, int stopAtCode = 0,
                                            int ms = 120000)
{
    WriteImportRequest(client, request);
    return CollectImportRecords(client, stopAtCode, ms);
}

// Sends the request and returns only its final record; empty when none arrived within ms.
inline QStringList ImportFinalRecord(QTcpSocket& client, const QStringList& request, int ms = 120000)
{
    const QList<QStringList> records = SendImportRequest(client, request, 0, ms);
    if (records.isEmpty() || !IsFinalImportRecord(records.back()))
        return {};
    return records.back();
}

// The ID of the trip that a request's final "I" record says was registered (the first field of
// its second column); 0 when there is none.
inline qint32 RegisteredTripId(const QStringList& lastRecord)
{
    return lastRecord.value(1).section(QLatin1Char(','), 0, 0).toInt();
}

// The progress codes of the records, the final "I" as "I"; the warnings ("W") too unless
// withWarnings is false.
inline QStringList ImportCodes(const QList<QStringList>& records, bool withWarnings = true)
{
    QStringList codes;
    for (const QStringList& r : records)
        if (withWarnings || r.value(0) != QLatin1String("W"))
            codes << (r.value(0) == QLatin1String("I") ? QStringLiteral("I") : r.value(1));
    return codes;
}

// The texts of the warning records ("W"), in order.
inline QStringList ImportWarnings(const QList<QStringList>& records)
{
    QStringList texts;
    for (const QStringList& r : records)
        if (r.value(0) == QLatin1String("W"))
            texts << r.value(2);
    return texts;
}
