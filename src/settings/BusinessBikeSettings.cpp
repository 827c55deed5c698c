/*
 * Loads, saves and checks eight numbers for the motorcycle bands, and words the band rows and the
 * range messages. A box number from 0 to 7 ties everything together: it indexes Values and the key
 * table and selects the range and its message. Save writes the keys first and then has
 * LoadWaveConfig bring the configuration up to date.
 */
#include "settings/BusinessBikeSettings.h"

#include "core/ConfigLoader.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"

namespace {
const QString kVantelo = QStringLiteral("Vantelo");
struct Key {
    const char* Section;
    const char* Name;
};
// Must stay in the order of Values, since Load and Save pair the two by index.
const Key kKeys[BusinessBikeSettings::kBoxes] = {
    {"WaveDLL", "SpeedSpan"},     {"WaveDLL", "SpeedLow"},      {"WaveDLL", "CutThreshold0"},
    {"WaveDLL", "CutThreshold1"}, {"WaveDLL", "CutThreshold2"}, {"WaveDLL", "CutThreshold3"},
    {"CutSpeed", "CutSpeedLow"},  {"CutSpeed", "CutSpeedHigh"},
};
} // namespace

BusinessBikeSettings BusinessBikeSettings::Preset20()
{
    return BusinessBikeSettings{};
}

BusinessBikeSettings BusinessBikeSettings::Preset10()
{
    BusinessBikeSettings s;
    s.Values = {10, 10, 2, 5, 10, 20, 0, 59};
    return s;
}

BusinessBikeSettings BusinessBikeSettings::Load()
{
    BusinessBikeSettings s;
    // The preset value is passed as the default for its key, and the limits are those of qint16,
    // so the cast loses nothing.
    for (int b = 0; b < kBoxes; ++b)
        s.Values[b] = static_cast<qint16>(IniIntegerText(kVantelo, QString::fromLatin1(kKeys[b].Section),
                                                         QString::fromLatin1(kKeys[b].Name), s.Values[b], -32768, 32767));
    return s;
}

void BusinessBikeSettings::Save(GlobalConfig& config) const
{
    for (int b = 0; b < kBoxes; ++b)
        SaveIniSetting(kVantelo, QString::fromLatin1(kKeys[b].Section), QString::fromLatin1(kKeys[b].Name),
                       QString::number(Values[b]));
    // Writes "10kSW" from the mode and takes the new bands only while motorcycle data are in hand.
    LoadWaveConfig(config);
}

// Three closed bands and an open one: span 10 and low 10 give 10 to 20, 20 to 30, 30 to 40, and 40
// upwards.
QStringList BusinessBikeSettings::BandTexts(qint64 span, qint64 low)
{
    const QString kmh = QStringLiteral("km/h");
    QStringList texts;
    for (int k = 0; k < 3; ++k)
        texts << QString::number(low + k * span) + kmh + QStringLiteral(" ～ ") + QString::number(low + (k + 1) * span) + kmh;
    texts << QString::number(low + 3 * span) + kmh + QStringLiteral(" ～ ");
    return texts;
}

// Boxes 0 and 1 are the width and lowest speed, 2 to 5 the thresholds, 6 and 7 the valid range;
// RangeMessage states the same limits and must change with them.
bool BusinessBikeSettings::Accepts(int box, qint64 value)
{
    if (box <= 1)
        return value >= 5 && value <= 20;
    if (box <= 5)
        return value >= 1;
    return value >= 0 && value <= 180;
}

QString BusinessBikeSettings::RangeMessage(int box)
{
    if (box == 0)
        return QStringLiteral("速度幅は、5～20で設定してください。");
    if (box == 1)
        return QStringLiteral("速度帯最低速度は、5～20で設定してください。");
    if (box <= 5)
        return QStringLiteral("波状計算閾値は、1以上で設定してください。");
    return QStringLiteral("速度ﾃﾞｰﾀ有効幅は、0～180で設定してください。");
}
