/*
 * Sorts part of the trip list in place by one column. SortTripRows takes one key per row from
 * TripSortKeyOf, sorts a list of row offsets by those keys, then moves the rows along that
 * permutation. The type of a key depends on the column and the options, not on the row, so one
 * sort compares keys of a single variant alternative, by value.
 */
#include "triplist/TripListSort.h"

#include "core/ValueConverters.h"

#include <algorithm>
#include <numeric>

TripSortKey TripSortKeyOf(const TripListRow& r, int col, const TripListOptions& o)
{
    const TripListLayout layout = o.layout();
    // HighwayDistance has its own column order. A position without a key, here column 1, gives 0
    // for every row, which leaves the order to the trip ID.
    if (layout == TripListLayout::HighwayDistance) {
        switch (col) {
        case 2: return qint64(r.ID);
        case 3: return r.StartTime;
        case 4: return qint64(r.BelongCode);
        case 5: return r.Name;
        case 6: return qint64(r.TruckNo);
        case 7: return double(r.WaveIndex);
        case 8: return qint64(r.DrvTime);
        case 9: return double(r.Distance);
        case 10: return Val(r.DistHigh);
        case 11: return r.InputDate;
        default: return qint64(0);
        }
    }
    switch (col) {
    case 1: return r.StartTime;
    case 2: return qint64(r.TruckNo);
    case 3: return r.Name;
    case 4: return qint64(r.ID);
    case 5: return double(r.WaveIndex);
    case 6: return double(r.Distance);
    default: break;
    }
    if (layout == TripListLayout::DeliveryResults) {
        switch (col) {
        case 7: return double(r.AccFlow);
        case 8: return double(r.Mileage);
        case 9: return double(r.Idling);
        case 10: return r.DeliveryInstNo;
        case 11: return r.InputDate;
        default: return qint64(0);
        }
    }
    switch (col) {
    case 7:
        if (layout == TripListLayout::SupplyFuel)
            return Val(r.SupplyFuel);
        // Both arms are wrapped because a bare qint64 and double would be merged into double.
        return o.SystemModel == 1 ? TripSortKey(qint64(r.Acceleration)) : TripSortKey(double(r.AccFlow));
    case 8:
        if (layout == TripListLayout::SupplyFuel)
            return QString();
        return o.SystemModel == 1 ? TripSortKey(qint64(r.Deceleration)) : TripSortKey(double(r.Mileage));
    case 9: return double(r.Idling);
    case 10: return r.InputDate;
    default: return qint64(0);
    }
}

void SortTripRows(TripRows& rows, const TripListOptions& options, int col, int first, int last, bool ascending)
{
    // Clamping to 1 keeps element 0 out of the sort; an empty, single-row or reversed range
    // returns unchanged.
    first = std::max(first, 1);
    last = std::min(last, TripRowCount(rows));
    if (first >= last)
        return;
    // Keys are computed once per row; the order among equal keys goes by ID, largest first,
    // except when sorting by the ID column itself.
    const bool idColumn = col == options.idColumn();
    const int n = last - first + 1;
    std::vector<TripSortKey> keys;
    keys.reserve(size_t(n));
    for (int i = first; i <= last; ++i)
        keys.push_back(TripSortKeyOf(rows[size_t(i)], col, options));
    // After the sort, order[i] is the offset from first of the row that belongs at offset i.
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const TripSortKey& ka = keys[size_t(a)];
        const TripSortKey& kb = keys[size_t(b)];
        // Descending swaps the operands instead of negating the result, so equal keys still reach
        // the ID rule below.
        if (ascending ? ka < kb : kb < ka)
            return true;
        if (ascending ? kb < ka : ka < kb)
            return false;
        return !idColumn && rows[size_t(first + a)].ID > rows[size_t(first + b)].ID;
    });
    // Rows are put in place by following the permutation's cycles: no second array of rows.
    for (int start = 0; start < n; ++start) {
        // -1 marks a place already filled. With order {2, 0, 1}, row 0 is held, row 2 moves to 0,
        // row 1 to 2, and the held row to 1.
        if (order[size_t(start)] < 0 || order[size_t(start)] == start)
            continue;
        TripListRow held = std::move(rows[size_t(first + start)]);
        int at = start;
        while (true) {
            const int from = order[size_t(at)];
            order[size_t(at)] = -1;
            if (from == start) {
                rows[size_t(first + at)] = std::move(held);
                break;
            }
            rows[size_t(first + at)] = std::move(rows[size_t(first + from)]);
            at = from;
        }
    }
}
