/*
 * Advances a replay by one tick: from the second held in the state it scans forward for the next
 * one worth marking, reports it, and moves the state one step on. The position taken last stays in
 * the state, which is how seconds at an unchanged position are passed over within one tick.
 */
#include "map/TraceReplay.h"

#include "map/TruckMarker.h"

TraceTick RunTraceTick(const TripRecords& trip, TraceState& st)
{
    TraceTick tick;
    const qsizetype lastPage = Ubound(trip.OpDataPages);
    if (trip.General.ID <= 0 || st.StopFlg || st.Page < 1 || st.Page > lastPage
        || st.Index > Ubound(trip.OpDataPages[size_t(st.Page)].Speed)) {
        tick.Stop = true;
        return tick;
    }
    // A step of 0 or less would keep the scan below from moving.
    const int step = std::max(1, st.Step);
    auto atTripEnd = [&] { return st.Page == lastPage && st.Index == Ubound(trip.OpDataPages[size_t(lastPage)].Speed); };
    const bool card = trip.General.flgOrvane == 0 || trip.General.flgOrvane == 1;
    for (qsizetype i = st.Page; i <= lastPage && !tick.Found; ++i) {
        const OpDataPage& pg = trip.OpDataPages[size_t(i)];
        for (qsizetype j = i == st.Page ? st.Index : 1; j <= Ubound(pg.Speed); j += step) {
            const qsizetype p = MarkerPositionIndex(trip.General, pg, j);
            if (p < 1 || p > Ubound(pg.Latitude) || p > Ubound(pg.Longitude))
                continue;
            const qint32 lat = pg.Latitude[size_t(p)], lon = pg.Longitude[size_t(p)];
            // Card trips share one position among ten seconds, so a moving second is taken there
            // even when the position is unchanged.
            const bool take = (i == 1 && j == 1) || st.ResumeFlg || atTripEnd() || lat != st.LastLatitude
                              || lon != st.LastLongitude || (card && pg.Speed[size_t(j)] > 0);
            if (!take)
                continue;
            tick.Found = true;
            tick.Page = i;
            tick.Second = j;
            tick.Position = p;
            if (st.ResumeFlg)
                st.ResumeFlg = false;
            else
                tick.Draw = true;
            st.LastLatitude = lat;
            st.LastLongitude = lon;
            st.Page = i;
            st.Index = j;
            break;
        }
    }
    if (st.StopFlg || atTripEnd()) {
        tick.Stop = true;
        return tick;
    }
    st.Index += step;
    if (st.Index > Ubound(trip.OpDataPages[size_t(st.Page)].Speed)) {
        if (st.Page < lastPage) {
            ++st.Page;
            st.Index = 1;
        } else {
            // Overshooting is cut to the trip's last second: 98 plus step 5 in a page of 100 gives
            // 100, where the next tick starts and the replay ends.
            st.Index = Ubound(trip.OpDataPages[size_t(st.Page)].Speed);
        }
    }
    st.ResumePage = st.Page;
    st.ResumeIndex = st.Index;
    tick.Pause = st.PauseFlg;
    return tick;
}
