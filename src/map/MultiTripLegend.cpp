/*
 * Links compared trips to their drawn routes through the trip number held as text in each
 * polyline's tag, and turns legend clicks and digit keys into positions and trip numbers.
 */
#include "map/MultiTripLegend.h"

#include "map/MapTables.h"
#include "platformgui/MapView.h"

bool RaiseTripRoutes(MapFigureLayer& layer, int n, int tripCount)
{
    if (n < 1 || n > tripCount)
        return false;
    // Tags are compared as text, so only the plain decimal form matches.
    const QString tag = QString::number(n);
    for (int i = layer.getFigureCount() - 1; i >= 0; --i) {
        const auto fig = layer.figList(i);
        if (fig && fig->type() == MapFigureType::Polyline && fig->tag() == tag)
            layer.moveFigureTop(i);
    }
    return true;
}

bool SwapTripColours(MultiTripSelection& selection, MapFigureLayer& layer, int a, int b)
{
    if (a == b || a < 1 || b < 1 || a > 15 || b > 15)
        return false;
    // The swap comes before the colours are read, so ca is already the colour trip b had.
    // Polylines whose tag is not a number are left alone.
    std::swap(selection.Colors[size_t(a)], selection.Colors[size_t(b)]);
    const QColor ca = MapColorFromStored(selection.Colors[size_t(a)]);
    const QColor cb = MapColorFromStored(selection.Colors[size_t(b)]);
    for (int i = 0; i < layer.getFigureCount(); ++i) {
        const auto fig = layer.figList(i);
        if (!fig || fig->type() != MapFigureType::Polyline)
            continue;
        bool ok = false;
        const int trip = fig->tag().toInt(&ok);
        if (!ok)
            continue;
        if (trip == a)
            fig->setPenColor(ca);
        else if (trip == b)
            fig->setPenColor(cb);
    }
    return true;
}

int LegendSwatchAt(const std::vector<QRect>& swatches, QPoint at)
{
    for (size_t i = 0; i < swatches.size(); ++i) {
        const QRect& r = swatches[i];
        // Left plus width lies one pixel beyond QRect's right(), so a 10-wide swatch at 0 takes x
        // from 0 to 10. Where swatches touch, the lower index wins.
        if (r.left() <= at.x() && at.x() <= r.left() + r.width() && r.top() <= at.y() && at.y() <= r.top() + r.height())
            return int(i);
    }
    return -1;
}

int TripNumberOfKey(int qtKey)
{
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_9)
        return qtKey - Qt::Key_0;
    if (qtKey == Qt::Key_0)
        return 10;
    return 0;
}
