/*
 * Carries the temporary-stop defaults between the program-wide record and the settings file, and
 * holds the allowed range of each box with its message. FromConfig copies the record for editing,
 * and Save writes the file first and then the record. Neither of them tests the ranges, so a
 * caller asks Accepts before it stores a value.
 */
#include "settings/TemporarilyStopSettings.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"

namespace {
const QString kVantelo = QStringLiteral("Vantelo");
const QString kSection = QStringLiteral("TemporarilyStop");

// Both bounds are inclusive. They are 64-bit so that a typed number is compared before it is
// narrowed: 65541 cut to 16 bits would be 5 and would pass as a stop time.
struct Range {
    qint64 Low;
    qint64 High;
    const char* Message;
};
// In box order, the same as Values. StopCont is not a box and has no range here.
const Range kRanges[TemporarilyStopSettings::kBoxes] = {
    {1, 9, "停止判定時間は、1～9(秒)で設定してください。"},
    {0, 5, "停止上限速度は、0～5(km/h)で設定してください。"},
    {20, 50, "交差点半径は、20～50(m)で設定してください。"},
    {20, 35, "進入方向範囲は、20～35(度)で設定してください。"},
};
} // namespace

TemporarilyStopSettings TemporarilyStopSettings::FromConfig(const GlobalConfig& config)
{
    const ::TemporarilyStopConfig& c = config.TemporarilyStopConfig;
    TemporarilyStopSettings s;
    // The order of this list fixes which box shows which member, and Save reads the same positions
    // back.
    s.Values = {c.StopTime, c.StopSpeed, c.Radius, c.Angle};
    s.StopCont = c.StopCont;
    return s;
}

bool TemporarilyStopSettings::Save(GlobalConfig& config) const
{
    const QList<QPair<QString, QString>> keys = {
        {QStringLiteral("StopTime"), QString::number(Values[0])},
        {QStringLiteral("StopCont"), QString::number(StopCont)},
        {QStringLiteral("StopSpeed"), QString::number(Values[1])},
        {QStringLiteral("Radius"), QString::number(Values[2])},
        {QStringLiteral("Angle"), QString::number(Values[3])},
    };
    // The record follows the file only when the file took the values.
    if (!SaveIniSettings(kVantelo, kSection, keys))
        return false;
    ::TemporarilyStopConfig& c = config.TemporarilyStopConfig;
    c.StopTime = Values[0];
    c.StopCont = StopCont;
    c.StopSpeed = Values[1];
    c.Radius = Values[2];
    c.Angle = Values[3];
    return true;
}

bool TemporarilyStopSettings::Accepts(int box, qint64 value)
{
    return value >= kRanges[box].Low && value <= kRanges[box].High;
}

QString TemporarilyStopSettings::RangeMessage(int box)
{
    return QString::fromUtf8(kRanges[box].Message);
}
