#pragma once
// One state strip of the day page drawn as a narrow band along the top of the chart: one
// vertical line per drawn sample, in the kind's on colour (the level's shade for the load
// strip) or its off colour. Rows lie at fixed units from the top edge, five units apart.
#include "chart/ChartMapping.h"

#include <QColor>
#include <QLineF>
#include <vector>

class QPainter;

// Kinds drawn with the event view on, in drawing order (kind 25 is drawn always, first).
constexpr int kEventStripOrder[] = {4, 19, 8, 10, 12, 14, 16, 18};

class ChartStripItem {
public:
    explicit ChartStripItem(int kind) : kind_(kind) {}

    int kind() const { return kind_; }
    // Row top in units (before the height factor); -1 for a kind the chart does not show.
    int rowTop() const;
    // The strip's name in messages; dataKind is the trip's flgOrvane.
    QString name(int dataKind) const;
    QColor color(quint8 value, int dataKind) const;

    // The strip array of that kind of the page (nullptr for other kinds).
    static const std::vector<quint8>* StripOf(const OpDataPage& page, int kind);

    // Lines with their colours, in sample order.
    struct Line {
        QLineF Segment;
        QColor Color;
    };
    std::vector<Line> lines(const ChartGeometry& geometry, const std::vector<quint8>& strip, int dataKind) const;
    void paint(QPainter& painter, const ChartGeometry& geometry, const std::vector<quint8>& strip,
               int dataKind) const;

private:
    int kind_;
};
