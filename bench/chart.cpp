// Chart repaints of a seven-day Orvane card trip (one sample a second, built in memory as the
// loader builds it): a 24-hour page with every series and strip on, at the designed plane size
// and at a full-screen plane; the 1-hour page; and the repaint a cursor move causes (the two
// pixel strips it leaves and enters, over the cached picture).
#include "core/DialogService.h"
#include "fixtures/StoredTrip.h"
#include "mainwindow/ChartPagePainter.h"
#include "mainwindow/ChartTimeScale.h"
#include "mainwindow/GraphPlaneWidget.h"
#include "trip/DayPages.h"
#include "trip/DistanceTotal.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

TripRecords& SevenDayTrip()
{
    static TripRecords trip;
    static bool built = false;
    if (built)
        return trip;
    built = true;
    const StoredTrip stored = SyntheticTrip(1, 7, false, QDateTime(QDate(2026, 4, 6), QTime(0, 0)));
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
    GeneralData& h = trip.General;
    h.ID = 1;
    h.flgOrvane = 1;
    h.LockFlag = 5;
    h.StartTime = stored.StartTime;
    h.EndTime = stored.EndTime;
    h.Distance = stored.Distance;
    h.AccFlow = stored.AccFlow > 0 ? stored.AccFlow : 100;
    h.MaxSpeed = 90;
    h.MaxRev = 2000;
    for (const StoredEvent& e : stored.Events) {
        EventData d;
        d.SeqNo = e.SeqNo;
        d.Date = e.Date;
        d.EventNo = e.EventNo;
        d.DriverID = e.DriverID;
        trip.TripEvents.push_back(d);
    }
    BuildDayPages(h, rows, trip.OpDataPages, trip.TripEvents, 0);
    FillDistanceTotal(trip.OpDataPages);
    h.CurrentPage = 3;   // a whole day in the middle of the trip
    h.ShowGBaseline = true;
    return trip;
}

ChartGeometry PageGeometry(const TripRecords& t, int scaleIndex, qint32 cursor)
{
    ChartTimeScale scale;
    scale.select(scaleIndex, cursor);
    ChartGeometry g;
    g.ScaleLeft = scale.state().ScaleLeft;
    g.ScaleWidth = scale.state().ScaleWidth;
    g.VisibleSpan = scale.state().VisibleSpan;
    g.SampleStep = scale.state().SampleStep;
    GeneralData h = t.General;
    SetDrawWindow(g, h);
    return g;
}

void Repaint(benchmark::State& state, const QSize& size, int scaleIndex)
{
    TripRecords& t = SevenDayTrip();
    const ChartGeometry g = PageGeometry(t, scaleIndex, 43200);
    const ChartPaintSettings settings = ChartPaintSettings::Defaults();
    const ChartSeriesSwitches all = ChartSeriesSwitches::All();
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        PaintChartPage(painter, size, t.General, t.OpDataPages[size_t(t.General.CurrentPage)], g, all, settings);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["samples"] = double(Ubound(t.OpDataPages[size_t(t.General.CurrentPage)].Speed));
}

void BM_Repaint24HoursDesignedSize(benchmark::State& state) { Repaint(state, QSize(577, 281), 0); }
void BM_Repaint24HoursFullScreen(benchmark::State& state) { Repaint(state, QSize(1800, 860), 0); }
void BM_Repaint1HourDesignedSize(benchmark::State& state) { Repaint(state, QSize(577, 281), 5); }

// A pointer move: the cursor leaves one strip and enters the next; both are painted from the
// cached picture with the cursor line over them.
void CursorMove(benchmark::State& state, const QSize& size)
{
    TripRecords& t = SevenDayTrip();
    GraphPlaneWidget plane;
    plane.resize(size);
    plane.setTrip(&t);
    plane.setChartGeometry(PageGeometry(t, 0, 43200));
    plane.setSeriesSwitches(ChartSeriesSwitches::All());
    plane.redrawChart();
    QImage target(size, QImage::Format_RGB32);
    double second = 30000;
    for (auto _ : state) {
        const QRect before = plane.cursorStrip(second);
        second = second >= 60000 ? 30000 : second + 150;
        plane.setCursorLine(second, true);
        const QRect after = plane.cursorStrip(second);
        plane.render(&target, before.topLeft(), QRegion(before));
        plane.render(&target, after.topLeft(), QRegion(after));
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_CursorMoveDesignedSize(benchmark::State& state) { CursorMove(state, QSize(577, 281)); }
void BM_CursorMoveFullScreen(benchmark::State& state) { CursorMove(state, QSize(1800, 860)); }

BENCHMARK(BM_Repaint24HoursDesignedSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Repaint24HoursFullScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Repaint1HourDesignedSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorMoveDesignedSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorMoveFullScreen)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ScopedDialogService quiet;   // no message box may block a run
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
