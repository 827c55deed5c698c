/*
 * Builds a one-page trip in memory for a case to adjust and draw. ChartTestTrip fills the general
 * record and gets its page from ChartTestPage, handing over the same start, length and data kind
 * so that the two agree. Samples count from 1: index i belongs to the second start + i - 1, and
 * index 0 is only filler.
 */
#pragma once
// Day pages built by hand for the chart tests: every series of a page filled with one value,
// which a case then changes where it matters.
#include "trip/TripData.h"

inline OpDataPage ChartTestPage(const QDateTime& start, int n, int dataKind = 1)
{
    OpDataPage p;
    p.PageStart = start;
    p.PageEnd = start.addSecs(n - 1);
    const size_t s = size_t(n) + 1;
    // Size of the series kept at one value per ten seconds: 86400 samples give 8642 entries, index
    // 0 included.
    const size_t ten = size_t(n / 10) + 2;
    p.Speed.assign(s, 50);
    p.IdealSpeed.assign(s, 45);
    p.Revolution.assign(s, 100);
    p.Mileage.assign(s, 50);
    p.Distance.assign(s, 0);
    p.DistanceTotal.assign(s, 0);
    p.AccFlow.assign(s, 0);
    for (size_t i = 1; i < s; ++i)
        p.AccFlow[i] = qint32(i);
    p.Latitude.assign(dataKind < 2 ? ten : s, 2100000);
    p.Longitude.assign(dataKind < 2 ? ten : s, 8340000);
    p.Direction.assign(dataKind < 2 ? ten : s, 900);
    // Kind 0 has temperatures per second and positions per ten seconds, kind 1 has both per ten
    // seconds, and kind 100 has positions per second.
    const size_t temps = dataKind == 0 ? s : ten;
    const qint16 t = dataKind == 0 ? 45 : 450;   // 5 °C
    p.Temp1.assign(temps, t);
    p.Temp2.assign(temps, t);
    p.Temp3.assign(temps, t);
    p.Temp4.assign(temps, t);
    p.GSenX.assign(s, 640);
    p.GSenY.assign(s, 640);
    p.GSenZ.assign(s, 600);
    p.GBaseX.assign(s, 600);
    p.GBaseY.assign(s, 600);
    p.GBaseZ.assign(s, 600);
    for (auto* strip : {&p.RoadStrip, &p.DriverStrip, &p.LoadRateStrip, &p.PtoStrip, &p.RestStrip, &p.WaitStrip,
                        &p.FerryStrip, &p.LoadingStrip, &p.UnloadingStrip, &p.LoadUnloadStrip})
        strip->assign(s, 0);
    return p;
}

// A one-page trip of a whole day.
inline TripRecords ChartTestTrip(int dataKind, int n = 86400)
{
    TripRecords t;
    t.General.ID = 7;
    t.General.flgOrvane = dataKind;
    t.General.LockFlag = 5;
    t.General.StartTime = QDateTime(QDate(2026, 7, 1), QTime(0, 0));
    // Both ends are inclusive, so 86400 samples from midnight end at 23:59:59 of the same day.
    t.General.EndTime = t.General.StartTime.addSecs(n - 1);
    t.General.Date = t.General.StartTime;
    t.General.MaxSpeed = 90;
    t.General.MaxRev = 2000;
    t.General.AccFlow = 40;
    t.General.Distance = 100;
    t.General.CurrentPage = 1;
    t.OpDataPages.push_back(ChartTestPage(t.General.StartTime, n, dataKind));
    return t;
}
