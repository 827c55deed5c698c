#pragma once
// The rank settings window's editor: one bar per item with its four bands and markers, the
// captions and rules around them, painted from a RankBarEditor whose widths stay in twips;
// only the painting scales them. And the legend of the five rank colours below it.
#include "evaluation/RankSettings.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace RankColors {
QColor Band(int k);   // 0 Ex, 1 A, 2 B, 3 C, 4 D
}

class RankBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit RankBarWidget(QWidget* parent = nullptr);

    RankBarEditor& Editor() { return editor_; }
    const RankBarEditor& Editor() const { return editor_; }
    // With temporary-stop checking the editor grows by one row for item 9.
    void SetStopRow(bool on);
    bool StopRow() const { return stopRow_; }
    // Row captions of items 0 .. 9.
    void SetCaption(int item, const QString& caption);
    QString Caption(int item) const { return captions_.value(item); }

    // Twips of the editor to pixels of the widget and back.
    QPointF ToPixels(double twipX, double twipY) const;
    QPointF ToTwips(const QPointF& pixels) const;
    // The centre of a marker, in pixels.
    QPoint MarkerCentre(int index) const;
    double MarkerTop(int index) const;
    // The percentage label's text while a marker is held ("" otherwise).
    QString PercentText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double editorHeight() const;
    double scale() const;
    int markerAt(const QPointF& twips) const;

    RankBarEditor editor_;
    bool stopRow_ = false;
    QStringList captions_;
};

class RankLegendWidget : public QWidget {
    Q_OBJECT
public:
    explicit RankLegendWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
