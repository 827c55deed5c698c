#pragma once
// The compact view: the main window reduced to its chart, with the readouts and the section
// figures in two small satellite windows beside it ("frmSepDisp", "frmSepSectDisp") and a tiny
// always-on-top window ("frmZoom") whose button returns to the normal view.
//
// The main window is reached as a plain QWidget: its parts are found by their object names
// (Toolbar1, Frame1, frPointData, frSectionData, StatusBar1, Frame5 and the readout labels), and
// the satellites call back through TheMainScreen().
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

// ---- Geometry -----------------------------------------------------------------------------------

// What the switch measures of the main window before it moves.
struct CompactSwitchInput {
    QRect Screen;             // the screen's usable area
    QSize Window;             // the main window's outer size
    int HiddenHeight = 0;     // height the hidden rows take (toolbar, header, readouts, status bar)
    int SideMargin = 0;       // outer width minus the width the central rows get
    int ChartFrameWidth = 0;  // Frame5
    int ReadoutWidth = 0;     // frPointData
    QSize NormalWindow;       // leaving: the outer size the window had before it entered, if known
};

// The main window's outer rectangle after the switch: entering keeps the chart's width and
// drops the hidden rows' height, placed low on the screen; leaving gives them back (the size
// before entering, when known), centred vertically by the compact height. Horizontally centred
// by the width before the move. The window never starts above or left of the screen, nor
// reaches below it when it fits.
QRect CompactSwitchGeometry(bool entering, const CompactSwitchInput& in);

// Left edges of the main window and of the event colour legend after the switch back, so that
// the main window (`main`, its frame where the switch puts it) does not cover the legend
// (`legend`, its frame) that stood beside the compact window: the two side by side, the legend on
// the side of the main window it stood on, as near to the main window's place as the screen
// allows. Both unchanged when they do not meet; none when the screen is too narrow for both.
struct SideBySideLefts {
    int Main = 0;
    int Legend = 0;
    bool operator==(const SideBySideLefts&) const = default;
};
std::optional<SideBySideLefts> BesideLegend(const QRect& screen, const QRect& main, const QRect& legend);

// Left edge of the readout window: against the main window's left side, or the screen's left
// edge when there is no room.
int SepDispLeft(const QRect& screen, const QRect& main, int ownWidth);
// Left edge of the section window: against the main window's right side, or flush with the
// screen's right edge when there is no room.
int SepSectDispLeft(const QRect& screen, const QRect& main, int ownWidth);

// Top left of the return window's frame (`own`, frame size): above the main window's frame,
// flush with its right edge, so that it covers neither the main window's title nor the
// satellites' (they stand level with the main window's top); below the main window when the
// screen has no room above it; else below the section window (`section`, its frame; empty while
// it is not shown), flush with its right edge; in the screen's top right corner when none of
// these has room. An open legend (`legend`, its frame; empty while it is not shown) is not covered:
// where the place would lie over it, the window goes beside it along the same edge, or to the next
// place; only where every place covers it does the first with room serve.
QPoint ZoomTopLeft(const QRect& screen, const QRect& main, const QRect& section, const QSize& own,
                   const QRect& legend = QRect());

// ---- The switch and the satellites ----------------------------------------------------------------

namespace CompactView {

// Switches the main window between the normal and the compact view and inverts compactView.
// The main window is shown again whatever happens.
void Toggle(QWidget* main, bool& compactView);
// Hides (the main window was minimised) or shows again the satellites that are loaded.
void ShowSatellites(bool show);
// Recolours the readout and section windows that are loaded.
void Recolor();

// Copies the main window's readouts, or empties them, in the readout window when loaded.
void DispReadouts();
void ClearReadouts();
// Copies the main window's section captions, or empties them, in the section window when loaded.
void DispSection();
void ClearSection();

} // namespace CompactView
