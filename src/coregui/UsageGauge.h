#pragma once
// The usage bar of the database server's disk, as the settings and import windows show it.

class QPainter;
class QRectF;

// Draws the bar into `box`: a blue-to-white shaded bar to used/capacity and, when reserve is
// above 0, a red mark where only `reserve` bytes would be left. Nothing but the cleared box
// when capacity is not above 0.
void DrawUsageGauge(QPainter& painter, const QRectF& box, double capacity, double used, double reserve);
