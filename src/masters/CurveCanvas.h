#pragma once
// One speed-distribution canvas of the template editor: the grid, the smooth curve and one
// round point per bin, drawn in twips (15 to a pixel). A point is pressed with the left button
// and dragged up or down between 0 and 100 %; while it is held its percentage and the
// distribution's mean and deviation are shown.
#include <QVector>
#include <QWidget>

class CurveCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CurveCanvas(QWidget* parent = nullptr);

    // 11 bins: the low-speed band (0-10 .. 100 and over); 15: the high-speed band (.. 140 and over).
    void setBinCount(int bins);
    int binCount() const { return int(values_.size()); }
    // Redraws the curve and puts every point at its value.
    void setValues(const QVector<float>& values);
    const QVector<float>& values() const { return values_; }

    // Where a point's centre is, in twips and in pixels of the widget.
    QPoint pointCentre(int bin) const;
    QPoint pointCentrePixels(int bin) const;
    // The bin whose point lies under `pixel`, or -1.
    int pointAt(const QPoint& pixel) const;
    // The held point (-1 when none) and what its labels show.
    int heldPoint() const { return held_; }
    bool labelsVisible() const { return held_ >= 0; }
    const QString& percentText() const { return percentText_; }
    const QString& statsText() const { return statsText_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A dragged point gave its bin a new value.
    void valueDragged(int bin, float value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int topOf(int bin) const;   // the point's top edge in twips
    void release();

    QVector<float> values_;
    QVector<int> tops_;   // each point's top; set from the values, moved by a drag
    int held_ = -1;
    QString percentText_;
    QString statsText_;
};
