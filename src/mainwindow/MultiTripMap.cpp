/*
 * Decisions and arithmetic behind opening trips and drawing the comparison map, worked on plain
 * values without touching a window. MainScreen calls ChooseOpenRoad once the trip list has closed,
 * and applies the toolbar pairs key by key. DrawComparedTrips fills the legend, widens the box
 * with each loaded trip and only then centres it, because the middle comes from the finished
 * minimum and maximum.
 */
#include "mainwindow/MultiTripMap.h"

#include "core/Coordinates.h"

OpenRoad ChooseOpenRoad(qint32 count, qint32 countCopy)
{
    // countCopy is tested first: count 3 with countCopy 0 still takes the single road.
    if (countCopy < 2)
        return OpenRoad::SingleTrip;
    if (count > 1)
        return OpenRoad::MultiTrip;
    return OpenRoad::Nothing;
}

std::vector<std::pair<QString, bool>> MapToolbarVisibility(bool single, int systemModel, bool useTemporarilyStop)
{
    const QStringList& keys = RouteMapToolbarKeys();
    std::vector<std::pair<QString, bool>> out;
    if (single) {
        for (const QString& key : keys) {
            bool visible = true;
            if (systemModel == 0
                && (key == QLatin1String("tbKairi") || key == QLatin1String("tbTeisi") || key == QLatin1String("tbReport")
                    || key == QLatin1String("dbPlace")))
                visible = false;
            if (!useTemporarilyStop && key == QLatin1String("tbTeisi"))
                visible = false;
            out.emplace_back(key, visible);
        }
        return out;
    }
    // Keys before tbLocus stay out of the result, so the caller leaves those buttons alone.
    // tbLocus must be in the list, or indexOf gives -1 as the start index.
    const qsizetype first = keys.indexOf(QStringLiteral("tbLocus"));
    for (qsizetype i = first; i < keys.size(); ++i) {
        const QString& key = keys[i];
        const bool visible = key == QLatin1String("tbMstPlace") || key == QLatin1String("tbEventPlace")
            || key == QLatin1String("tbAlertPlace") || key == QLatin1String("tbDataOpen");
        out.emplace_back(key, visible);
    }
    return out;
}

MapLegendSlot LegendSlotFor(const MultiTripSelection& selection, int slot)
{
    MapLegendSlot s;
    if (slot < 0 || slot >= kMapLegendSlots || slot >= selection.CountCopy)
        return s;
    // Slots count from 0, trips from 1: with CountCopy 3, slot 2 shows trip 3 at Left 2040 and
    // slot 3 has already returned unfilled.
    const size_t k = size_t(slot + 1);
    s.Visible = true;
    s.Color = selection.Colors[k];
    s.Left = slot * 1020;
    s.Number = QString::number(slot + 1);
    s.IdText = QString::number(selection.IDs[k]);
    s.ToolTip = selection.Labels[k];
    return s;
}

void WidenMultiTripBox(MultiTripSelection& selection, const GeneralData& trip, bool first)
{
    auto widen = [first](std::array<double, 3>& box, const std::array<double, 3>& t) {
        // Without this the bounds of an earlier comparison would stay in the box.
        if (first) {
            box[1] = t[1];
            box[2] = t[2];
        }
        if (t[1] < box[1])
            box[1] = t[1];
        if (t[2] > box[2])
            box[2] = t[2];
    };
    widen(selection.LatitudeRange, trip.LatitudeRange);
    widen(selection.LongitudeRange, trip.LongitudeRange);
}

void CentreMultiTripBox(MultiTripSelection& selection)
{
    auto centre = [](std::array<double, 3>& box) {
        // The sum is formed in 64 bits so that it cannot overflow; 2100000 and 2100301 give
        // 4200301, halved to 2100150 with the remainder dropped.
        const qint64 sum = qint64(DmsToMilliMinutes(box[2])) + DmsToMilliMinutes(box[1]);
        box[0] = FormatDmsText(qint32(sum / 2)).toDouble();
    };
    centre(selection.LatitudeRange);
    centre(selection.LongitudeRange);
}
