#pragma once
// Close-ups of a trip's divergence episodes for the ideal-speed report: a window of 1 or 5
// minutes around the moment the actual speed departed most from the ideal speed, both speeds
// drawn, the moment marked with the size of the divergence. One picture per episode, saved as
// prefix & n & ".bmp".
#include "reports/daily/ReportGraphFrame.h"
#include "reports/daily/ReportSamples.h"

#include <QDateTime>

namespace DailyReport {

constexpr double kDivergenceGraphUserHeight = 180;

class DivergenceGraph {
public:
    // scaleMinutes: 1 or 5 minutes per picture.
    DivergenceGraph(ReportGraphSurface& surface, int scaleMinutes, const QColor& labelColour)
        : frame_(surface), scale_(scaleMinutes), labelColour_(labelColour)
    {
    }
    void drawFrame(const QDateTime& windowStart, int peakSpeed);
    // firstFile: 1, or 2 when the speed page was saved as file 1. Returns the number of the last
    // file saved (0 without episodes or on a failure).
    int draw(const QString& prefix, const ReportSampleSet& set, int firstFile);

    static double UnitsPerSecond(int scaleMinutes) { return 86400.0 / (scaleMinutes * 60.0); }
    static int Spacing(int scaleMinutes) { return scaleMinutes == 1 ? 86400 / 6 : 86400 / scaleMinutes; }
    static int TimeLines(int scaleMinutes) { return scaleMinutes == 1 ? 6 : scaleMinutes; }
    static int LabelStepSeconds(int scaleMinutes) { return scaleMinutes == 1 ? 10 : 60; }
    // km/h → y of the data lines: 1 unit per km/h above a peak speed of 80, else 1.75.
    static double Y(double speed, int peakSpeed);

private:
    ReportGraphFrame frame_;
    int scale_;
    QColor labelColour_;
};

// GraphChoice 3 (speed page and close-ups) numbers the close-ups from 2.
int DrawDivergenceGraphs(QImage& surface, const QString& prefix, const ReportSampleSet& set, int scaleMinutes);

}  // namespace DailyReport
