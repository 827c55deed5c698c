#pragma once
// The connected-line curves: consumed fuel (kind 4), fuel economy (15), temperatures 1..4
// (8..11), the G axes lateral, longitudinal, vertical (12..14) and the lateral and
// longitudinal G baselines (16, 17). Each maps its samples into the common 0..140 range.
#include "chart/ChartMapping.h"

#include <QColor>
#include <QPolygonF>

class QPainter;

class ChartChannelCurveItem {
public:
    explicit ChartChannelCurveItem(int kind) : kind_(kind) {}

    int kind() const { return kind_; }
    QString name() const;

    // The points in chart coordinates; empty when there is nothing to draw.
    QPolygonF points(const ChartGeometry& geometry, const OpDataPage& page, const GeneralData& header) const;
    void paint(QPainter& painter, const ChartGeometry& geometry, const OpDataPage& page, const GeneralData& header,
               const QColor& color) const;

private:
    int kind_;
};
