#pragma once
// The 52 chart and route colours (Vantelo/WColorSettin) and the window-rounding switch.
#include <QString>
#include <array>

struct ColorConfig;

// Key names and default colours, by slot.
struct ChartColorSlot {
    const char* Key;
    qint32 Default;   // red + 256 green + 65536 blue, or a system colour (top bit set)
};
const std::array<ChartColorSlot, 52>& ChartColorSlots();

// A system colour: its index in the platform's system-colour table with the top bit set.
constexpr qint32 SystemColor(int index)
{
    return static_cast<qint32>(0x80000000u | static_cast<quint32>(index & 0xFF));
}
constexpr qint32 Rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

// Reads the 52 colours in slot order and rWindow. A value that is no number or does not fit
// 32 bits keeps that slot's default.
void ReadColorConfig(ColorConfig& colors);
