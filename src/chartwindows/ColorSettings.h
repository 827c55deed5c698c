#pragma once
// The colour settings page's model: the 52 chart and route colour slots with their button
// captions, the colours as the page's swatches show them, and the save that writes all 53
// keys (the slots and rWindow) at once.
#include "core/ChartColors.h"
#include "core/GlobalConfig.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <functional>

using ChartColorArray = std::array<qint32, 52>;

// The page's caption for the slot's button.
QString ColorSlotCaption(int slot);
// The default colours of the slot table.
ChartColorArray DefaultChartColors();
// A stored colour as a screen colour: RGB from the low three bytes, or the palette colour of a
// system colour (button text, window text, window background and the like).
QColor ColorOfValue(qint32 value);
// A screen colour as stored: red + 256 green + 65536 blue.
qint32 ValueOfColor(const QColor& color);

// The 53 keys and texts in the order they are written: the slots, then rWindow ("1"/"0").
QList<QPair<QString, QString>> ColorSettingValues(const ChartColorArray& colors, bool rounding);

// Writes the keys of section WColorSettin of application Vantelo; the settings store's
// several-key write unless a test puts another in.
using ColorSettingsWriter =
    std::function<bool(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values)>;

// Writes all 53 keys in one locked write and only then takes them into `target`. False when the
// write failed: the file and `target` stay as they were.
bool SaveColorConfig(const ChartColorArray& colors, bool rounding, ColorConfig& target,
                     const ColorSettingsWriter& writer = {});
