#include "devices/MtkLogDecoder.h"

#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"

int MtkFieldSize(int) { return 0; }
int MtkRecordSize(quint32) { return 2; }
bool MtkFormatKnown(quint32 format) { return (format >> 20) == 0; }
MtkClock SetMtkClock(MtkClock clock) { (void)clock; return {}; }
qint32 CorrectMtkTime(quint32 raw, const QDate&) { return qint32(raw & 0x7FFFFFFF); }
QString MtkDamageMessage(qint64 address)
{
    return QStringLiteral("■警告：ロガーデータ破損(アドレス 0x%1)").arg(address, 8, 16, QLatin1Char('0')).toUpper();
}
MtkSectorResult DecodeMtkLog(MtkDownloadState&, TrackWriter*, clsMsgString*, clsAlarmLong*, const MtkPointObserver&)
{
    return MtkSectorResult::Erased;
}
