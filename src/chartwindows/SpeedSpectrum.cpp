/*
 * Turns a stretch of speed samples into a bar image. ComputeSpectrum cuts, pads and transforms the
 * stretch; SpectrumImage then takes the coefficients, has SpectrumColumns reduce them to one dB
 * value per pixel column, and draws those over the grid.
 */
#include "chartwindows/SpeedSpectrum.h"

#include "platform/WaveLib.h"

#include <QPainter>
#include <cmath>
#include <limits>

qint32 SpectrumSize(qint64 samples)
{
    qint64 n = 2;
    while (n < samples)
        n *= 2;
    return qint32(n);
}

bool ComputeSpectrum(const std::vector<quint8>& speed, qint32 firstDrawIndex, qint32 lastDrawIndex,
                     SpectrumResult& result, QString* error)
{
    result = SpectrumResult{};
    const qint64 upper = qint64(speed.size()) - 1;
    const qint32 a = firstDrawIndex;
    // An empty stretch is no failure: the result stays reset with Drawn false and the call returns
    // true.
    if (upper < a || a < 1)
        return true;
    // The last draw index is exclusive. With indexes 1 and 601 on a long enough array, e is 600, m
    // is 600, n is 1024, and the labels read 599 and 299.5.
    qint64 e = qint64(lastDrawIndex) - 1;
    if (e > upper)
        e = upper;
    if (e < a)
        return true;
    const qint64 m = e - a + 1;
    const qint32 n = SpectrumSize(m);
    std::vector<double> values(size_t(n), 0.0);
    for (qint64 i = 0; i < m; ++i)
        values[size_t(i)] = speed[size_t(a + i)];
    // The transform overwrites the values in place. The result is filled only after it succeeds,
    // so a failure leaves it reset.
    if (ddct(n, values.data()) != 0) {
        if (error)
            *error = QStringLiteral("変換できませんでした。");
        return false;
    }
    result.Drawn = true;
    result.First = a;
    result.Last = qint32(e);
    result.N = n;
    result.Coefficients = std::move(values);
    result.LeftLabel = QString::number(e - a);
    result.MiddleLabel = QString::number(double(e - a) / 2.0);
    return true;
}

bool SpectrumBarDb(double coefficient, double& db)
{
    const double magnitude = std::fabs(coefficient);
    // Written as a negation so that NaN is refused along with 0, whose logarithm is not finite.
    if (!(magnitude > 0) || !std::isfinite(magnitude))
        return false;
    db = 20.0 * std::log10(magnitude);
    return true;
}

std::vector<double> SpectrumColumns(const std::vector<double>& coefficients, int width)
{
    std::vector<double> tops(size_t(qMax(0, width)), -std::numeric_limits<double>::infinity());
    const qsizetype n = qsizetype(coefficients.size());
    if (n == 0 || width <= 0)
        return tops;
    for (qsizetype k = 0; k < n; ++k) {
        double db;
        if (!SpectrumBarDb(coefficients[size_t(k)], db))
            continue;
        // Bar k stands at x = k * width / n in the plot's units, i.e. in pixel column floor of that.
        const int column = int((k * qint64(width)) / n);
        // As k stays below n, the column stays below width. Starting from minus infinity lets a
        // negative dB value win an empty column too.
        if (db > tops[size_t(column)])
            tops[size_t(column)] = db;
    }
    return tops;
}

QImage SpectrumImage(const std::vector<double>& coefficients, int width, int height)
{
    QImage image(qMax(1, width), qMax(1, height), QImage::Format_RGB32);
    image.fill(QColor(0, 64, 0));
    QPainter p(&image);
    // Pixels per dB: at height 281 it is 2, so a 60 dB bar tops out at y = 281 - 120 = 161.
    const double perDb = height / kSpectrumHeightDb;
    p.setPen(QColor(0, 128, 0));
    for (int db = 0; db <= 140; db += 20) {
        const int y = int(std::lround(db * perDb));
        p.drawLine(0, y, width, y);
    }
    // Vertical lines every 720 twips of the 4335-twip wide plot.
    for (double twips = 0; twips < 4335.0; twips += 720.0) {
        const int x = int(std::lround(twips / 4335.0 * width));
        p.drawLine(x, 0, x, height);
    }
    p.setPen(QColor(85, 255, 49));
    const std::vector<double> tops = SpectrumColumns(coefficients, width);
    for (int x = 0; x < width; ++x) {
        const double db = tops[size_t(x)];
        if (!(db > 0))
            continue;   // a bar of 0 dB or less does not reach above the bottom edge
        const double top = height - db * perDb;
        // Bars taller than the scale are cut at the top edge.
        p.drawLine(QPointF(x + 0.5, height), QPointF(x + 0.5, qMax(0.0, top)));
    }
    return image;
}
