/*
 * Supplies the table of colour names with their defaults and loads the user's values over it. A
 * slot's position in the table is also its index in ColorConfig::ChartColors, so the table fixes
 * both what is read from the settings and where it lands.
 */
#include "core/ChartColors.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"

const std::array<ChartColorSlot, 52>& ChartColorSlots()
{
    // Inserting or reordering entries shifts the index of every colour after them, and renaming a
    // key loses the value stored under the old name. Rgb(0, 64, 0) is 64 * 256 = 16384, with red
    // in the lowest byte. SystemColor(18) is 0x80000012, which is negative as a qint32, so a
    // default below zero is a system colour and not an error.
    static const std::array<ChartColorSlot, 52> colorSlots = {{
        {"gBack", Rgb(0, 64, 0)},            {"gSpeed", Rgb(85, 255, 49)},
        {"gRev", Rgb(255, 182, 72)},         {"gMileage", Rgb(107, 143, 137)},
        {"gFuel", Rgb(255, 0, 0)},           {"gLine", Rgb(0, 128, 0)},
        {"gCursor", Rgb(255, 0, 0)},         {"gTimeBold", Rgb(255, 255, 128)},
        {"gTimeNorm", Rgb(0, 64, 0)},        {"gText", Rgb(0, 255, 0)},
        {"gUnit", Rgb(255, 255, 128)},       {"gScaleS", Rgb(0, 255, 0)},
        {"gScaleR", Rgb(255, 128, 0)},       {"gScaleF", Rgb(255, 0, 0)},
        {"gScaleM", Rgb(128, 128, 255)},     {"dText", Rgb(255, 255, 255)},
        {"dBack", Rgb(128, 128, 128)},       {"dFontSpeed", Rgb(85, 255, 49)},
        {"dFontSpeedBK", Rgb(10, 74, 0)},    {"dFontRev", Rgb(255, 182, 72)},
        {"dFontRevBK", Rgb(87, 52, 0)},      {"dFontMileage", Rgb(128, 128, 255)},
        {"dFontMileageBK", Rgb(0, 0, 64)},   {"dFontDist", Rgb(255, 128, 0)},
        {"dFontDistBK", Rgb(128, 64, 0)},    {"dFontFuel", Rgb(255, 0, 0)},
        {"dFontFuelBK", Rgb(98, 2, 0)},      {"dFontOverDist", Rgb(255, 255, 0)},
        {"dFontOverDistBK", Rgb(0, 0, 64)},  {"dFontAccOn", Rgb(255, 203, 179)},
        {"dFontAccOff", Rgb(0, 0, 64)},      {"dFontDecOn", Rgb(255, 255, 0)},
        {"dFontDecOff", Rgb(64, 64, 0)},     {"dIntTime", Rgb(255, 255, 0)},
        {"dIntTimeBK", Rgb(0, 0, 0)},        {"dIntAvgSpeed", Rgb(255, 255, 0)},
        {"dIntAvgSpeedBK", Rgb(10, 74, 0)},  {"dIntDist", Rgb(255, 255, 0)},
        {"dIntDistBK", Rgb(128, 64, 0)},     {"dIntFuel", Rgb(255, 255, 0)},
        {"dIntFuelBK", Rgb(98, 2, 0)},       {"dIntMileage", Rgb(255, 255, 0)},
        {"dIntMileageBK", Rgb(128, 128, 255)}, {"dPageLabel", SystemColor(18)},
        {"dFontPage", SystemColor(8)},       {"dFontPageBK", SystemColor(5)},
        {"Root0", Rgb(192, 192, 192)},       {"Root20", Rgb(0, 0, 255)},
        {"Root40", Rgb(0, 255, 0)},          {"Root60", Rgb(255, 255, 0)},
        {"Root80", Rgb(255, 0, 255)},        {"Root100", Rgb(255, 0, 0)},
    }};
    return colorSlots;
}

void ReadColorConfig(ColorConfig& colors)
{
    const QString app = QStringLiteral("Vantelo");
    const QString section = QStringLiteral("WColorSettin");
    const auto& colorSlots = ChartColorSlots();
    for (size_t i = 0; i < colorSlots.size(); ++i) {
        // ChartColors needs at least as many elements as the table, because the loop runs over the
        // table's size and writes by the same index.
        colors.ChartColors[i] = static_cast<qint32>(
            IniNumber(app, section, QString::fromLatin1(colorSlots[i].Key), colorSlots[i].Default));
    }
    colors.WindowRounding = IniBoolText(app, section, QStringLiteral("rWindow"), false);
}
