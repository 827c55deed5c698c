#pragma once
// The speed-type curves: speed (kind 1), engine speed (kind 2) and ideal speed (kind 0), each
// step drawn as its own segment so that a GPS-logger trip leaves a hole wherever the logger had
// no fix (heading 10000 or more): speed and ideal speed look at both samples of a segment, the
// engine-speed curve at the new sample only.
#include "chart/ChartMapping.h"

#include <QColor>
#include <QLineF>
#include <vector>

class QPainter;

class ChartSpeedCurveItem {
public:
    enum Kind { IdealSpeed = 0, Speed = 1, Revolution = 2 };
    explicit ChartSpeedCurveItem(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    QString name() const;

    // The segments in chart coordinates.
    std::vector<QLineF> segments(const ChartGeometry& geometry, const OpDataPage& page, int dataKind,
                                 bool bikeBands) const;
    void paint(QPainter& painter, const ChartGeometry& geometry, const OpDataPage& page, int dataKind,
               bool bikeBands, const QColor& color) const;

private:
    Kind kind_;
};
