#pragma once
// The speed spectrum of the stretch the chart shows, computed without a widget: the shown
// samples zero-padded to a power of two, transformed in place by the wave library's cosine
// transform, and drawn as one bar per coefficient of height 20·log10|X| dB. The bars are
// gathered per pixel column (the tallest wins), so a day of 131,072 coefficients costs one
// line per column of the plot.
#include <QColor>
#include <QImage>
#include <QString>
#include <vector>

// The plot's user scale: 43350 units across, 140.5 units (dB) down.
constexpr double kSpectrumWidthUnits = 43350.0;
constexpr double kSpectrumHeightDb = 140.5;

// The smallest power of two, at least 2, that holds `samples` values.
qint32 SpectrumSize(qint64 samples);

struct SpectrumResult {
    bool Drawn = false;                 // false: the stretch starts beyond the page; nothing to draw
    qint32 First = 0;                   // first and last sample index of the stretch
    qint32 Last = 0;
    qint32 N = 0;                       // transform length
    std::vector<double> Coefficients;   // N values, coefficient k at index k
    QString LeftLabel;                  // lblXScale(2): the stretch's length - 1
    QString MiddleLabel;                // lblXScale(1): half of it
};

// The spectrum of speed(first .. last - 1) (indexes from 1, element 0 unused), the stretch cut
// at the array's last element. False with `error` when the transform failed.
bool ComputeSpectrum(const std::vector<quint8>& speed, qint32 firstDrawIndex, qint32 lastDrawIndex,
                     SpectrumResult& result, QString* error = nullptr);

// A coefficient's bar in dB; false for a coefficient of 0, which has no bar.
bool SpectrumBarDb(double coefficient, double& db);

// The bar tops per pixel column of a plot `width` pixels wide: for each column the tallest
// bar in dB, or -infinity where there is none.
std::vector<double> SpectrumColumns(const std::vector<double>& coefficients, int width);

// The plot: background, grid (every 20 dB and every 720 twips across), and the bars.
QImage SpectrumImage(const std::vector<double>& coefficients, int width, int height);
