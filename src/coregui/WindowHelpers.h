#pragma once
// The common look of the windows (rounded outlines, transparency, fixed frames), the
// cursor-over-window test, path shortening and text measuring, and the report printer that
// every print command sets up first.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QFont;
class QFontMetrics;
class QLabel;
class QPainter;
class QPrinter;
class QWidget;

// With enabled, gives the window a rounded-rectangle outline whose corner ellipse is
// `corner` pixels wide and high; without, leaves it as it is.
void SetRoundRegion(QWidget* form, bool enabled, int corner);
// The caption zoom between a window and the notification area has no counterpart on these
// desktops: nothing is drawn.
void AnimateTrayZoom(QWidget* form, bool closing);
// The window's opacity, alpha 0..255; with on false the window is opaque again.
void SetWindowAlpha(QWidget* window, int alpha, bool on);
// Removes sizing, minimise and maximise from the window's frame; it keeps its present size.
void FixWindowFrame(QWidget* window);
// The area of the window's screen (the primary screen when it has none yet) that windows may
// use: the screen less its panels and docks.
QRect AvailableScreenArea(const QWidget* window);
// Every window placement goes through here: moves the window's frame to `topLeft`, pulled back
// inside the available area where it would reach past an edge. A window not yet shown takes the
// size it will show with first, so that the whole of it is inside; a window larger than the
// area is made smaller as far as its minimum size lets it (one that stays larger keeps its top
// or left edge inside). The window manager's frame (title bar and borders) is known only once
// the shown window is framed: the window is checked again then, and whenever it is shown.
void PlaceWindow(QWidget* window, QPoint topLeft);
// Keeps every window the program shows (dialogs included, menus and tooltips not) inside the
// available area by its frame, as PlaceWindow does, also those that nothing places. Installed
// once at start-up; the program's own placements still choose where a window goes.
void KeepWindowsOnScreen();
// While `window` is shown and its owner (the window it belongs to) is disabled, the owner hands
// the keyboard back whenever the desktop makes it the active window, as a click on it does: the
// operator's keys keep going to `window`, as they go to a modal dialog, and its title stays
// lit. Nothing for a window without an owner.
void KeepKeyboardFromOwner(QWidget* window);
// PlaceWindow beside `anchor` (a part of another window), level with the anchor's top: to the
// right of the anchor's window where the available area has room, else to its left, else over
// the anchor's right edge. Placed so, it covers neither that window's title nor its menus.
void PlaceBeside(QWidget* window, const QWidget* anchor);
// PlaceWindow in the top right corner of the available area.
void PlaceTopRight(QWidget* window);
// PlaceWindow centred on the available area, or on `over` when given.
void PlaceCentred(QWidget* window, const QWidget* over = nullptr);
// Shows `text` in the label cut with "…" to the label's width, the whole text in its tooltip;
// the cut follows the label's later resizes.
void SetElidedText(QLabel* label, const QString& text);
// The path shortened with "..." to fit `width` pixels in that font: the file name is kept
// and folders are dropped from the middle; an empty or fitting path comes back unchanged.
QString CompactPath(const QString& path, const QFontMetrics& metrics, int width);
// CompactPath to the window's width in the window's font.
QString CompactPathForWindow(const QWidget* window, const QString& path);

// The busy pointer for the length of a scope, restored however the scope ends.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The program's one current printer, used by all printing.
QPrinter& CurrentPrinter();
// Makes the saved report printer (veRedurUvo/sectPrint/DeviceName) current and asks the
// operator to set it up: true when confirmed. With no printer saved "Not Printer" is shown
// and false returned; a saved printer that is no longer installed leaves the current one.
bool SelectReportPrinter(QWidget* owner);
// The printer set-up for the current printer through the dialog service; true on OK.
bool ShowPrinterSetup(QWidget* owner);
// Runs `draw` as one print job, all or nothing: an exception from `draw` aborts the job, and a
// PDF is written under a temporary name and renamed into place only once the whole document is
// out, so an interrupted job leaves nothing behind. True when the document was printed.
bool PrintWholeJob(QPrinter& printer, const std::function<void(QPainter&)>& draw);

// Font names the forms ask for ("ＭＳ ゴシック", "MS UI Gothic" ...) resolve to the
// installed Japanese fonts (Noto CJK, else IPA). Run once at start-up.
void InstallFontSubstitutions();
