#pragma once
// The chart picture GraphPlane. redrawChart() paints the shown day page into a cached image at
// the widget's size; the cursor line and the section rectangle are painted over that image, so
// moving them repaints only the strips they leave and enter.
#include "chart/ChartMapping.h"
#include "chart/ChartPagePainter.h"

#include <QImage>
#include <QWidget>

class GraphPlaneWidget : public QWidget {
    Q_OBJECT
public:
    explicit GraphPlaneWidget(QWidget* parent = nullptr);

    // The trip drawn (the program's trip unless a test or a benchmark gives its own).
    void setTrip(const TripRecords* trip) { trip_ = trip; }
    const TripRecords* trip() const { return trip_; }

    void setChartGeometry(const ChartGeometry& geometry) { geometry_ = geometry; }
    const ChartGeometry& chartGeometry() const { return geometry_; }
    void setSeriesSwitches(const ChartSeriesSwitches& view) { view_ = view; }
    void setPaintSettings(const ChartPaintSettings& settings) { settings_ = settings; }

    // Paints the current page into the cached picture (nothing without a trip or page).
    void redrawChart();
    // Empties the picture to the background colour.
    void clearPicture();
    const QImage& picture() const { return picture_; }

    // The cursor line at `second`, or hidden (it keeps its place).
    void setCursorLine(double second, bool visible);
    double cursorSecond() const { return cursorSecond_; }
    bool cursorVisible() const { return cursorVisible_; }
    // The section rectangle from `left` over `width` seconds, or hidden.
    void setSection(bool visible, double left = 0, double width = 0);
    bool sectionVisible() const { return sectionVisible_; }

    // The second of the day under pixel x (whole seconds).
    qint32 secondAt(int x) const;
    // The pixel strip that the cursor at `second` occupies.
    QRect cursorStrip(double second) const;

    // The widget as shown (picture, section and cursor) for screenshots and tests.
    QImage grabPlane();

signals:
    void pointerMoved(qint32 second, Qt::MouseButtons buttons);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect sectionStrip() const;

    const TripRecords* trip_ = nullptr;
    ChartGeometry geometry_;
    ChartSeriesSwitches view_;
    ChartPaintSettings settings_ = ChartPaintSettings::Defaults();
    QImage picture_;
    bool hasPage_ = false;
    double cursorSecond_ = 0;
    bool cursorVisible_ = false;
    bool sectionVisible_ = false;
    double sectionLeft_ = 0;
    double sectionWidth_ = 0;
};
