#pragma once
// The one driver look-up of the evaluation runs, for their driver and trip records: the drivers
// of a period's trips, each once, sorted by driver ID; sorting a range; and the one order of
// their trips. Arrays are numbered from 1 with an empty element 0.
#include <QHash>
#include <QVector>
#include <algorithm>

namespace DriverLookup {

// Sorts drivers[first..last] by driver ID. Stable, so records of one ID keep their order.
template <class Driver>
void SortDrivers(QVector<Driver>& drivers, int first, int last, bool ascending)
{
    if (first < 0 || last >= drivers.size() || first >= last)
        return;
    std::stable_sort(drivers.begin() + first, drivers.begin() + last + 1, [ascending](const Driver& a, const Driver& b) {
        return ascending ? a.DriverID < b.DriverID : a.DriverID > b.DriverID;
    });
}

// Sorts trips[first..last] by start time, then trip ID; a trip without a start time (the empty
// element 0) comes first going up and last going down. Stable, so the two drivers' records of
// one trip keep their order.
template <class Trip>
void SortTripsByStart(QVector<Trip>& trips, int first, int last, bool ascending)
{
    if (first < 0 || last >= trips.size() || first >= last)
        return;
    std::stable_sort(trips.begin() + first, trips.begin() + last + 1, [ascending](const Trip& a, const Trip& b) {
        const bool aNull = !a.StartTime.isValid(), bNull = !b.StartTime.isValid();
        if (aNull != bNull)
            return ascending ? aNull : bNull;
        if (a.StartTime != b.StartTime)
            return ascending ? a.StartTime < b.StartTime : a.StartTime > b.StartTime;
        return a.ID < b.ID;
    });
}

// The drivers of the trips that `inPeriod` takes, made by `make` from their first trip, by
// driver ID; a driver record with a TripCount counts its trips. False when there are none.
template <class Driver, class Trip, class InPeriod, class Make>
bool Collect(const QVector<Trip>& trips, QVector<Driver>& drivers, InPeriod inPeriod, Make make)
{
    drivers = QVector<Driver>(1);
    // Driver ID -> position, so that the list is built in one pass.
    QHash<qint32, int> positions;
    // The position of the trip's driver; -1 when absent.
    const auto FindDriver = [&](const Trip& trip) { return positions.value(trip.DriverID, -1); };
    for (int i = 1; i < trips.size(); ++i) {
        const Trip& t = trips[i];
        if (!inPeriod(t))
            continue;
        int at = FindDriver(t);
        if (at < 0) {
            drivers.append(make(t));
            at = static_cast<int>(drivers.size()) - 1;
            positions.insert(t.DriverID, at);
        }
        if constexpr (requires(Driver d) { d.TripCount; })
            ++drivers[at].TripCount;
    }
    if (drivers.size() <= 1)
        return false;
    SortDrivers(drivers, 1, static_cast<int>(drivers.size()) - 1, true);
    return true;
}

}   // namespace DriverLookup
