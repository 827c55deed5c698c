/*
 * Computes, appends and checks the XOR checksum of logger sentences. Framing and both checks share
 * GetLoggerCheckSum, whose empty result means that no checksum exists, so each check rejects an
 * empty one before trusting a comparison. VerifyMtkSentence rewrites the line it is given, while
 * CheckCheckSum leaves its line as it is.
 */
#include "devices/LoggerSentence.h"

#include "platform/GpsCom.h"

#include <QStringList>

QString GetLoggerCheckSum(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QStringView body = text.startsWith(QLatin1Char('$')) ? QStringView(text).mid(1) : QStringView(text);
    int x = 0;
    for (const QChar c : body) {
        const int code = LoggerByteOf(c);
        if (code < 0)
            return {};
        x ^= code;
    }
    // "$PMTK605" gives 31. Results below 16 keep their leading zero, as the 04 of "$PMTK314,-1"
    // does.
    return QStringLiteral("%1").arg(x, 2, 16, QLatin1Char('0')).toUpper();
}

QString FrameLoggerSentence(const QString& body)
{
    return body + QLatin1Char('*') + GetLoggerCheckSum(body) + QStringLiteral("\r\n");
}

bool VerifyMtkSentence(QString& line)
{
    const qsizetype nul = line.indexOf(QChar(0));
    if (nul >= 0)
        line.truncate(nul);
    // Only spaces are trimmed: other control characters are part of a damaged line.
    qsizetype from = 0;
    qsizetype to = line.size();
    while (from < to && line.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && line.at(to - 1) == QLatin1Char(' '))
        --to;
    line = line.mid(from, to - from);
    if (!line.startsWith(QLatin1Char('$')))
        return false;
    const QStringList pieces = line.split(QLatin1Char('*'));
    if (pieces.size() < 2)
        return false;
    const QString sum = GetLoggerCheckSum(pieces.at(0));
    if (sum.isEmpty() || sum != pieces.at(1).toUpper())
        return false;
    line = pieces.at(0).toUpper();
    return true;
}

bool CheckCheckSum(const QString& line)
{
    if (line.size() <= 3)
        return false;
    // The length test above keeps this index from going below zero.
    if (line.at(line.size() - 3) != QLatin1Char('*'))
        return false;
    const QString sum = GetLoggerCheckSum(line.left(line.size() - 3));
    return !sum.isEmpty() && line.right(2) == sum;
}
