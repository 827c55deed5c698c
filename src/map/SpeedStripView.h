#pragma once
// The speed strip under the route map as a widget: it draws the strip (StripDrawing) with the
// marked section and the cursor line over it, maps its pixels to strip user units (0..90400
// across, 0..scale height down) and reports the pointer in those units. What a position on
// the strip means for the trip is the window's business.
#include "map/MapTables.h"
#include "map/StripDrawing.h"

#include <QColor>
#include <QWidget>
#include <functional>

class SpeedStripView : public QWidget {
    Q_OBJECT
public:
    explicit SpeedStripView(QWidget* parent = nullptr);

    // What the strip draws under its own marks, asked for on every repaint.
    struct Look {
        StripPaintOptions Strip;
        QColor Cursor;
    };
    void setLookSource(std::function<Look()> source) { lookSource_ = std::move(source); }

    const StripScale& scale() const { return scale_; }
    // Remakes the scale from the widget's height when `remake` or when it was never made; the
    // speed factor follows the bike bands either way.
    void updateScale(bool remake, bool bikeBands);

    // The cursor line; hiding it keeps its x.
    bool cursorVisible() const { return cursorVisible_; }
    double cursorX() const { return cursorX_; }
    void setCursorLine(double x, bool visible);

    // The marked section: from `left`, `width` units wide (drawn from 0 when negative).
    bool sectionShown() const { return sectionShown_; }
    double sectionLeft() const { return sectionLeft_; }
    void showSection(double left, double width);
    void setSectionWidth(double width);
    void hideSection();

    // User x of a widget pixel (its centre) and the pixel of a user x.
    double unitX(int pixelX) const;
    int pixelX(double unitX) const;

signals:
    // The pointer moved, in user units.
    void pointerMoved(double x, double y);
    // A button went down; `at` is on the screen, where a menu opens.
    void pressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& at);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<Look()> lookSource_;
    StripScale scale_;
    bool cursorVisible_ = false;
    double cursorX_ = kStripLeft;
    bool sectionShown_ = false;
    double sectionLeft_ = 0;
    double sectionWidth_ = 0;
};
