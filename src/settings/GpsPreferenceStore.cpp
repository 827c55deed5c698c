/*
 * Converts the logger's format bits and alarm thresholds between page, configuration record and
 * database row. Accepts, AlarmValues and SetAlarmValues share one box order, speeds at even and
 * times at odd numbers, so a change of order has to be made in all three. SetAlarmValues narrows
 * without checking, so its texts should have passed Accepts first.
 */
#include "settings/GpsPreferenceStore.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"

namespace GpsPreferenceStore {

bool IsChangeableBit(int bit)
{
    switch (bit) {
    case 6: case 7: case 8: case 9: case 10: case 11: case 13: case 19:
        return true;
    default:
        return false;
    }
}

qint32 ComposeRegFormat(const std::array<bool, kLogBits>& ticked)
{
    // With nothing ticked the result is 1 << 18, which RegFormatText writes as 40000. Ticks are
    // taken as given; IsChangeableBit is not consulted here.
    quint32 bits = 1u << kAlwaysSetBit;
    for (int n = 0; n < kLogBits; ++n)
        if (ticked[n])
            bits |= 1u << n;
    return static_cast<qint32>(bits);
}

QString RegFormatText(qint32 regFormat)
{
    // Unsigned, so that a set top bit gives eight digits instead of a minus sign: -1 becomes
    // FFFFFFFF.
    return QString::number(static_cast<quint32>(regFormat), 16).toUpper();
}

bool Accepts(int box, const QString& text)
{
    if (!IsNumericText(text))
        return false;
    // Rounding precedes the range test: 600.5 rounds to 600 and passes in a time box, 255.5 rounds
    // to 256 and is refused in a speed box.
    const double v = RoundHalfEven(Val(text));
    return v >= 0 && v <= (box % 2 == 0 ? 255 : 600);
}

std::array<qint32, kAlarmBoxes> AlarmValues(const GpsLoggerConfig& g)
{
    return {g.OverSpeed, g.OverTime, g.IdlingSpeed, g.IdlingTime, g.AccSpeed, g.AccTime, g.DecSpeed, g.DecTime};
}

void SetAlarmValues(GpsLoggerConfig& g, const std::array<QString, kAlarmBoxes>& texts)
{
    std::array<qint32, kAlarmBoxes> v{};
    for (int b = 0; b < kAlarmBoxes; ++b)
        v[b] = static_cast<qint32>(RoundHalfEven(Val(TrimNull(texts[b]))));
    // The speeds are held in eight bits, so 256 would wrap to 0; the limits in Accepts keep values
    // within these types.
    g.OverSpeed = static_cast<quint8>(v[0]);
    g.OverTime = static_cast<qint16>(v[1]);
    g.IdlingSpeed = static_cast<quint8>(v[2]);
    g.IdlingTime = static_cast<qint16>(v[3]);
    g.AccSpeed = static_cast<quint8>(v[4]);
    g.AccTime = static_cast<qint16>(v[5]);
    g.DecSpeed = static_cast<quint8>(v[6]);
    g.DecTime = static_cast<qint16>(v[7]);
}

bool Save(DbConnection& db, const GpsLoggerConfig& g, QString& error)
{
    bool ok = false;
    const QVariant count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GpsPreference"), {}, &ok);
    if (!ok) {
        error = db.lastError();
        return false;
    }
    // One value list serves both statements, so their columns must stay in this same order.
    const QVariantList values = {RegFormatText(g.RegFormat), int(g.OverSpeed), int(g.OverTime), int(g.IdlingSpeed),
                                 int(g.IdlingTime),          int(g.AccSpeed),  int(g.AccTime),  int(g.DecSpeed),
                                 int(g.DecTime)};
    const QString sql = count.toLongLong() > 0
                            ? QStringLiteral("UPDATE GpsPreference SET RegFormat=?,OverSpeed=?,OverTime=?,IdlingSpeed=?,"
                                             "IdlingTime=?,AccSpeed=?,AccTime=?,DecSpeed=?,DecTime=?")
                            : QStringLiteral("INSERT INTO GpsPreference (RegFormat,OverSpeed,OverTime,IdlingSpeed,"
                                             "IdlingTime,AccSpeed,AccTime,DecSpeed,DecTime) VALUES (?,?,?,?,?,?,?,?,?)");
    if (!db.execute(sql, values)) {
        error = db.lastError();
        return false;
    }
    return true;
}

} // namespace GpsPreferenceStore
