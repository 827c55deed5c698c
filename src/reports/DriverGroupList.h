#pragma once
// The run and print frame of the lists of a period's trips by driver (the per-driver trip, button
// and fuel lists, the idling list): the statement over trips and their drivers, the run that
// reads then writes, the driver groups of DataSheet (a head row with the name and trip count,
// one line per trip, a total line, the end mark) and their printed layout.
#include "core/BatchCondition.h"
#include "core/ValueConverters.h"
#include "reports/ListReports.h"

#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

namespace ListReport {

// SELECT the trip's ID, DriverID, DriverName, StartTime and `columns` FROM the trips of
// [FromDate, ToDate] joined with their drivers and vehicles (and `joins`), deleted trips left out; ownOffice with a BelongID above 0: the driver's own
// office; a DriverID not 0: that driver. Empty when a bound of the period is missing.
ListQuery DriverTripsQuery(const BatchCondition& condition, const QStringList& columns, const QStringList& joins,
                           bool ownOffice, const QString& orderBy);

// The energy loss and distance columns of the four speed bands.
QStringList SpeedBandColumns();

// A whole number read through single precision, as the stored counts are read.
inline qint32 NzLong(const QVariant& v) { return ToLong(NzSingle(v)); }

// The fields of a trip row that the lists read alike: ID, StartTime, DriverID, DriverName,
// Distance, the sudden acceleration and deceleration counts and the speed bands.
template <class Row>
void ReadTripFields(const DbReader& r, Row& row)
{
    row.ID = NzLong(r.value(QStringLiteral("ID")));
    row.StartTime = NzDate(r.value(QStringLiteral("StartTime")));
    row.DriverID = NzLong(r.value(QStringLiteral("DriverID")));
    row.DriverName = NzText(r.value(QStringLiteral("DriverName")));
    row.Distance = NzSingle(r.value(QStringLiteral("Distance")));
    row.Acceleration = NzLong(r.value(QStringLiteral("Acceleration")));
    row.Deceleration = NzLong(r.value(QStringLiteral("Deceleration")));
    row.EnergyLoss20 = NzSingle(r.value(QStringLiteral("EnergyLoss20")));
    row.EnergyLoss40 = NzSingle(r.value(QStringLiteral("EnergyLoss40")));
    row.EnergyLoss60 = NzSingle(r.value(QStringLiteral("EnergyLoss60")));
    row.EnergyLoss80 = NzSingle(r.value(QStringLiteral("EnergyLoss80")));
    row.Dist20 = NzSingle(r.value(QStringLiteral("Dist20")));
    row.Dist40 = NzSingle(r.value(QStringLiteral("Dist40")));
    row.Dist60 = NzSingle(r.value(QStringLiteral("Dist60")));
    row.Dist80 = NzSingle(r.value(QStringLiteral("Dist80")));
}

// A list's run: read, and write what was read. Nothing of a failed list is kept.
void RunList(const std::function<bool()>& read, const std::function<void()>& write);
// RunWriter with the template from the program folder, cancelled on the run's step channel.
bool WriteList(const char* templateFile, clsAlarmLong* progStep,
               const std::function<void(Worksheet& data, Worksheet& print)>& write);

// The wave index: energy loss per distance, 0 without distance.
inline float WaveIndex(float loss, float dist) { return dist != 0 ? loss / dist : 0.0f; }

// Adds a trip's valid speed bands (distance above 0, energy loss 0 or above) to its totals.
template <class Row>
void AddValidBands(Row& row)
{
    const float losses[4] = {row.EnergyLoss20, row.EnergyLoss40, row.EnergyLoss60, row.EnergyLoss80};
    const float dists[4] = {row.Dist20, row.Dist40, row.Dist60, row.Dist80};
    for (int i = 0; i < 4; ++i) {
        if (dists[i] > 0 && losses[i] >= 0) {
            row.EnergyLossTotal += losses[i];
            row.DistTotal += dists[i];
        }
    }
}

// What a driver's group sums over its trips.
struct DriverGroupTotals {
    qint32 Trips = 0;
    qint32 Rated = 0;   // trips with a valid band
    qint32 Acceleration = 0;
    qint32 Deceleration = 0;
    float Distance = 0;
    float WaveSum = 0;
    float LossSum = 0;
    float DistSum = 0;
    // WaveKind 0: the group's loss over its distance; otherwise the mean of its rated trips.
    float Wave(int waveKind) const
    {
        if (waveKind == 0)
            return WaveIndex(LossSum, DistSum);
        return Rated != 0 ? WaveSum / float(Rated) : 0.0f;
    }
};

// Writes the driver groups of `rows` (in driver order) from DataSheet row `firstRow`: the head
// row (A name, B trip count), line(trip, its wave index, row) per trip with one progress step,
// total(group totals, the group's trips, row), then the end mark (A empty, B 0). A stop request
// on the step channel ends it at once: the writer drops the workbook.
template <class Row, class Line, class Total>
void WriteDriverGroups(const std::vector<Row>& rows, Worksheet& data, int firstRow, clsAlarmLong* progStep, Line line,
                       Total total)
{
    int head = firstRow;
    size_t i = 0;
    while (i < rows.size()) {
        const size_t first = i;
        DriverGroupTotals g;
        for (; i < rows.size() && rows[i].DriverID == rows[first].DriverID; ++i) {
            const Row& t = rows[i];
            const float wave = WaveIndex(t.EnergyLossTotal, t.DistTotal);
            ++g.Trips;
            if (t.DistTotal != 0)
                ++g.Rated;
            g.Distance += t.Distance;
            g.Acceleration += t.Acceleration;
            g.Deceleration += t.Deceleration;
            g.WaveSum += wave;
            g.LossSum += t.EnergyLossTotal;
            g.DistSum += t.DistTotal;
            line(t, wave, head + g.Trips);
            Step(progStep);
            if (CancelRequested(progStep))
                return;
        }
        data.setValue(head, 1, rows[first].DriverName);
        data.setValue(head, 2, g.Trips);
        total(g, std::span<const Row>(rows.data() + first, i - first), head + g.Trips + 1);
        head += g.Trips + 2;
    }
    // The end mark: the row a next group would start on.
    data.setValue(head, 1, QString());
    data.setValue(head, 2, 0);
}

// The formats of a printed line: column A, then one per further column, a number format or
// null for right-aligned text.
QList<CellFormat> ListLineFormats(bool bold, const QColor& fill, BorderStyle top,
                                  std::initializer_list<const char*> numberFormats);

// The printed kinds of line: a group's head, a trip or driver, a total.
struct ListLines {
    QList<CellFormat> Head, Plain, Total;
    explicit ListLines(std::initializer_list<const char*> numberFormats);
};

// Prints line `out` of PrintSheet in the line's formats.
void FormatListLine(Worksheet& print, int out, const QList<CellFormat>& formats);

// Lays the driver groups of DataSheet out on PrintSheet from firstPrintRow: a head row
// (name, "n件"), the trip lines, the total line ("合計"); the print area ends with them.
void LayoutDriverGroups(Worksheet& print, const Worksheet& data, int firstDataRow, int firstPrintRow,
                        const ListLines& lines);

} // namespace ListReport
