#pragma once
// The main window's placement in the settings (Vantelo/Login: MainFull, MainLeft, MainTop,
// MainWidth, MainHeight). Positions and sizes are stored in twips, as they always were, so an
// existing settings file keeps its meaning; on this system one pixel is 15 twips.
#include <QPoint>
#include <QSize>
#include <optional>

constexpr int kTwipsPerPixel = 15;

struct MainPlacement {
    bool Full = false;
    qint64 Left = 0;     // twips
    qint64 Top = 0;
    qint64 Width = 0;
    qint64 Height = 0;
};

// What shutdown stores: nothing with MainResize off or a minimised window; a negative position
// becomes 0.
std::optional<MainPlacement> PlacementToSave(bool mainResize, bool minimised, bool maximised, QPoint position,
                                             QSize size);
void SavePlacement(const MainPlacement& placement);
// The stored position and size in pixels, each defaulting to the current one.
void ReadPlacement(QPoint& position, QSize& size);
