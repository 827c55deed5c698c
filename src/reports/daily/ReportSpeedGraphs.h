#pragma once
// The coach graph (actual and ideal speed over a whole trip in one picture) and the speed graph
// pages (actual speed over pages of whole hours) of the daily report. Each call draws one sample
// set, saves its pictures as prefix & n & ".bmp", leaves the surface cleared and returns how many
// pictures it saved (0 when it failed; pictures saved before a failure stay).
#include "reports/daily/ReportGraphFrame.h"
#include "reports/daily/ReportSamples.h"

#include <QDateTime>

namespace DailyReport {

constexpr double kCoachGraphUserHeight = 320;
constexpr double kSpeedGraphUserHeight = 160;

class CoachGraph {
public:
    explicit CoachGraph(ReportGraphSurface& surface) : frame_(surface) {}
    // steps grid lines of 10 km/h, the axis at x = 3000 and the box.
    void drawFrame(int steps);
    // One picture of spanMinutes minutes starting a minute before the trip; time labels every
    // tickMinutes minutes.
    int draw(const QString& prefix, const ReportSampleSet& set, int spanMinutes, double maxSpeed, int tickMinutes);

    static int Steps(double maxSpeed);
    static double X(int sample, int spanMinutes);
    static double Y(double speed, int steps);

private:
    ReportGraphFrame frame_;
};

struct SpeedGraphStyle {
    bool BikeSheetMarker = false;  // 0..60 km/h instead of 0..140
    QColor LineColour = Qt::black;
    static SpeedGraphStyle FromProgram();
};

class SpeedPageGraph {
public:
    SpeedPageGraph(ReportGraphSurface& surface, const SpeedGraphStyle& style) : frame_(surface), style_(style) {}
    void drawFrame(int pageHours, int hourWidth, const QDateTime& pageStart);
    int draw(const QString& prefix, const ReportSampleSet& set, int pageHours);

    static int MinorLines(int pageHours);
    static int Stride(int pageHours);
    static int HourWidth(int pageHours) { return 86400 / pageHours; }
    static double UnitsPerSecond(int pageHours) { return 86400.0 / (pageHours * 3600.0); }
    double y(double speed) const;

private:
    ReportGraphFrame frame_;
    SpeedGraphStyle style_;
};

// The program's entry points (the marker and colour from the run state and the settings).
int DrawCoachGraph(QImage& surface, const QString& prefix, const ReportSampleSet& set, int spanMinutes,
                   double maxSpeed, int tickMinutes);
int DrawSpeedGraph(QImage& surface, const QString& prefix, const ReportSampleSet& set, int pageHours);

}  // namespace DailyReport
