// A generated card imported by the real import server, drawn on the plane and read by the
// cursor readouts at a known second, and the G zero line while standing.
#include "chart/chart_render_support.h"
#include "chart_import_support.h"
#include "core/ValueConverters.h"
#include "coregui/ScriptedDialogService.h"
#include "mainwindow/ChartReadouts.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

class ChartImportedCard : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;
    ScopedDialogService dialogs;
};

// The middle second of the first run of `length` seconds of one speed within [low, high]
// (or of standing still).
const cardgen::Sample* SteadySpeed(const cardgen::Written& w, int low, int high, int length, bool stopped = false)
{
    for (size_t i = 0; i + size_t(length) < w.Samples.size(); ++i) {
        const int v = w.Samples[i].Speed;
        if (stopped ? v != 0 : (v < low || v > high))
            continue;
        bool steady = true;
        for (size_t k = 1; k < size_t(length) && steady; ++k)
            steady = w.Samples[i + k].Speed == v &&
                     w.Samples[i + k].Time == w.Samples[i].Time.addSecs(qint64(k));
        if (steady)
            return &w.Samples[i + size_t(length) / 2];
    }
    return nullptr;
}

// A second of a ramp with a speed within [low, high] off the tens, 40 recorded seconds either side.
const cardgen::Sample* RampSpeed(const cardgen::Written& w, int low, int high)
{
    for (size_t i = 40; i + 40 < w.Samples.size(); ++i) {
        const int v = w.Samples[i].Speed;
        if (v >= low && v <= high && v % 10 != 0 && w.Samples[i + 40].Time == w.Samples[i - 40].Time.addSecs(80))
            return &w.Samples[i];
    }
    return nullptr;
}

TEST_F(ChartImportedCard, GeneratorSpeedIsDrawnAndReadAtItsSecond)
{
    ZZ_REQUIRE_TEST_DB(tdb);
    ImportedChartTrip imported;
    ASSERT_NO_FATAL_FAILURE(ImportAndOpenCard(tdb, db, cardgen::DemoScript(1, 3), imported));
    TripRecords& t = imported.Trip;
    ASSERT_GE(Ubound(t.OpDataPages), 3);
    if (const QString folder = qEnvironmentVariable("ZZ_CHART_SHOTS"); !folder.isEmpty()) {
        t.General.CurrentPage = 2;
        t.General.PageStartSecond = PageStartSecondOf(t.OpDataPages[2]);
        ChartSeriesSwitches all = ChartSeriesSwitches::All();
        all.Gsen = {false, false, false};
        Render(t, GeometryFor(t, 0, 0), all).save(folder + QStringLiteral("/demo_24hours_plane.png"));
        Render(t, GeometryFor(t, 5, 36000), all).save(folder + QStringLiteral("/demo_1hour_plane.png"));
    }

    for (bool bike : {false, true}) {
        SCOPED_TRACE(bike);
        // 140 km/h scale: a steady 30 or 80 km/h at 10 minutes. 60 km/h scale: a second of a
        // ramp off the tens (30 km/h would lie on the 70 grid line) at 1 minute.
        const cardgen::Sample* steady = bike ? RampSpeed(imported.Card, 11, 39) : SteadySpeed(imported.Card, 11, 89, 400);
        ASSERT_NE(steady, nullptr);
        auto [page, index] = PageSampleOf(t, steady->Time);
        ASSERT_GT(page, 0);
        t.General.CurrentPage = qint32(page);
        t.General.PageStartSecond = PageStartSecondOf(t.OpDataPages[size_t(page)]);
        const ChartGeometry g = GeometryFor(t, bike ? 9 : 7, qint32(index) + t.General.PageStartSecond - 1);
        const qint32 second = OffGrid(g, qint32(index) + t.General.PageStartSecond - 1);
        const cardgen::Sample* s = steady + (second - (qint32(index) + t.General.PageStartSecond - 1));
        ASSERT_EQ(PageSampleOf(t, s->Time).second, second - t.General.PageStartSecond + 1);
        const QImage image = Render(t, g, Only(0), bike);
        EXPECT_TRUE(Near(image, PixelX(g, kDesign, second), PixelY(g, kDesign, 140.5 - s->Speed * SpeedMultiplier(bike)),
                         kSpeed))
            << s->Speed << " km/h at " << s->Time.toString().toStdString();

        // The readouts of that second are the generator's values.
        CursorReadoutSettings rs;
        rs.Point.UnitTime = 2;
        rs.Point.EcoLimit = 15;
        const CursorReadouts r = CursorReadoutsAt(t.General, t.OpDataPages, second, false, rs);
        ASSERT_TRUE(r.Filled);
        EXPECT_EQ(r.SpeedDisp, QString::number(s->Speed));
        EXPECT_EQ(r.RevDisp.value_or(QString()), QString::number(s->Revolution * 14));
        ASSERT_TRUE(r.Bars.has_value());
        if (!bike) {
            EXPECT_EQ(r.Bars->ProgBarAcc + r.Bars->ProgBarDec, 0);   // steady speed
        }
        // Kind 1 keeps its temperatures per 10 seconds: the record of that tenth.
        const cardgen::TenRecord* ten = nullptr;
        for (const cardgen::TenRecord& rec : imported.Card.TenSeconds)
            if (rec.Time <= s->Time)
                ten = &rec;
        ASSERT_NE(ten, nullptr);
        EXPECT_EQ(r.lblTempVal[0].value_or(QString()), FormatFixed((ten->Temps[0] - 400) / 10.0, 1));
    }

    // Standing still, the lateral G is flat on the zero line (value 60).
    const cardgen::Sample* stop = SteadySpeed(imported.Card, 0, 0, 700, true);
    ASSERT_NE(stop, nullptr);
    const auto [page, index] = PageSampleOf(t, stop->Time);
    t.General.CurrentPage = qint32(page);
    t.General.PageStartSecond = PageStartSecondOf(t.OpDataPages[size_t(page)]);
    const qint32 second = qint32(index) + t.General.PageStartSecond - 1;
    const ChartGeometry g = GeometryFor(t, 7, second);
    ChartSeriesSwitches v = Only();
    v.Gsen[0] = true;
    const QImage image = Render(t, g, v);
    const double y = PixelY(g, kDesign, 140.5 - 60);
    for (int dx : {-200, -120, 120, 200})
        EXPECT_TRUE(Near(image, PixelX(g, kDesign, second + dx), y, QColor(255, 0, 0))) << dx;
}

} // namespace
