/*
 * Converts the chart colour slots between their stored numbers, their screen colours and the texts
 * written to the settings. The slot index ties everything together: captions, slot table and
 * colour array must keep the same order. Saving builds the key list first, hands it to a writer
 * and changes the configuration in memory only after that succeeds.
 */
#include "chartwindows/ColorSettings.h"

#include "core/SettingsStore.h"

#include <QGuiApplication>
#include <QPalette>

QString ColorSlotCaption(int slot)
{
    static const char* const captions[52] = {
        "グラフ背景", "速度グラフ", "回転グラフ", "燃費グラフ", "燃料グラフ", "グラフ軸", "カーソル線",
        "時刻(強調)", "時刻(通常)", "グラフ文字", "単位", "速度目盛", "回転目盛", "燃料目盛",
        "燃費目盛", "項目文字", "背景", "速度文字", "速度背景", "回転文字", "回転背景",
        "燃費文字", "燃費背景", "距離文字", "距離背景", "燃料文字", "燃料背景", "過走文字",
        "過走背景", "温度1グラフ", "未使用", "温度2グラフ", "未使用", "区間時間文字", "区間時間背景",
        "区間速度文字", "区間速度背景", "区間距離文字", "区間距離背景", "区間燃料文字", "区間燃料背景", "区間燃費文字",
        "区間燃費背景", "ページラベル色", "ページ数", "ページ数背景", "0～20km/h", "20～40km/h", "40～60km/h",
        "60～80km/h", "80～100km/h", "100km/h～"};
    // A slot outside 0 to 51 gives a null string instead of reading past the table.
    return slot >= 0 && slot < 52 ? QString::fromUtf8(captions[slot]) : QString();
}

ChartColorArray DefaultChartColors()
{
    ChartColorArray colors{};
    const auto& table = ChartColorSlots();
    for (size_t i = 0; i < table.size(); ++i)
        colors[i] = table[i].Default;
    return colors;
}

QColor ColorOfValue(qint32 value)
{
    // Unsigned, so that the top bit can be tested and the shifts bring in no sign bits.
    const quint32 v = quint32(value);
    // The top bit marks a system colour and the low byte picks it: 0x80000012 has low byte 18 and
    // gives the palette's button text.
    if (v & 0x80000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (v & 0xFF) {
        case 5:   // window background
            return palette.color(QPalette::Base);
        case 8:   // window text
            return palette.color(QPalette::Text);
        case 15:   // button face
            return palette.color(QPalette::Button);
        case 18:   // button text
            return palette.color(QPalette::ButtonText);
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    // Red is the lowest byte: 33023 is 0x80FF, which gives red 255, green 128, blue 0.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The result is always plain RGB, so a system colour passed through ColorOfValue and back becomes
// fixed and no longer follows the palette. Alpha is dropped.
qint32 ValueOfColor(const QColor& color)
{
    return Rgb(color.red(), color.green(), color.blue());
}

QList<QPair<QString, QString>> ColorSettingValues(const ChartColorArray& colors, bool rounding)
{
    QList<QPair<QString, QString>> values;
    const auto& table = ChartColorSlots();
    for (size_t i = 0; i < table.size(); ++i)
        values.append({QString::fromLatin1(table[i].Key), QString::number(colors[i])});
    values.append({QStringLiteral("rWindow"), rounding ? QStringLiteral("1") : QStringLiteral("0")});
    return values;
}

bool SaveColorConfig(const ChartColorArray& colors, bool rounding, ColorConfig& target, const ColorSettingsWriter& writer)
{
    const auto values = ColorSettingValues(colors, rounding);
    const QString app = QStringLiteral("Vantelo");
    const QString section = QStringLiteral("WColorSettin");
    // An empty std::function tests false, which selects the settings store.
    const bool written = writer ? writer(app, section, values) : SaveIniSettings(app, section, values);
    if (!written)
        return false;
    target.ChartColors = colors;
    target.WindowRounding = rounding;
    return true;
}
