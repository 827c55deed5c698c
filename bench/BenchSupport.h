// Set-up shared by the benchmarks: the OpData rows a stored trip is saved as, and one fixture per
// benchmark program made on first use and dropped before the application object goes.
#pragma once

#include "fixtures/StoredTrip.h"
#include "trip/DayPages.h"

#include <memory>
#include <vector>

// The rows the loader reads back for a trip written by WriteStoredTrip (newer layout).
inline std::vector<OpDataRow> StoredTripRows(const StoredTrip& stored)
{
    std::vector<OpDataRow> rows;
    for (const StoredTripPage& p : stored.Pages) {
        OpDataRow r;
        r.RecDate = QDateTime(p.Start.date(), QTime(0, 0));
        r.RecStart = QDateTime(DayZero().date(), p.Start.time());
        r.RecEnd = QDateTime(DayZero().date(), p.End.time());
        r.Speed = PackSeries8(p.Speed);
        r.Revolution = PackSeries8(p.Revolution);
        r.Distance = PackSeries16(p.Distance, false);
        r.AccFlow = PackSeries32(p.AccFlow, false);
        r.Latitude = PackSeries32(p.Latitude, false);
        r.Longitude = PackSeries32(p.Longitude, false);
        r.Direction = PackSeries16(p.Direction, false);
        r.Temp1 = PackSeries16(p.Temp1, false);
        r.Temp2 = PackSeries16(p.Temp2, false);
        r.Temp3 = PackSeries16(p.Temp3, false);
        r.Temp4 = PackSeries16(p.Temp4, false);
        r.GSenX = PackSeries16(p.GSenX, false);
        r.GSenY = PackSeries16(p.GSenY, false);
        r.GSenZ = PackSeries16(p.GSenZ, false);
        rows.push_back(r);
    }
    return rows;
}

// The holder of the program's one fixture; reset() it at the end of main so the database (and
// any server) goes while the application object still lives.
template <class Fixture>
std::unique_ptr<Fixture>& FixtureHolder()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

// The program's fixture, made on first use.
template <class Fixture>
Fixture& SharedFixture()
{
    std::unique_ptr<Fixture>& f = FixtureHolder<Fixture>();
    if (!f)
        f = std::make_unique<Fixture>();
    return *f;
}
