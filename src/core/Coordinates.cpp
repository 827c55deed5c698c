#include "core/Coordinates.h"

#include <cmath>
#include <limits>

namespace {

// Round half to even, as the conversions to whole numbers always did.
double Nearest(double x) { return std::nearbyint(x); }

bool FitsInt32(double v)
{
    return std::isfinite(v) && v >= double(std::numeric_limits<int32_t>::min())
        && v <= double(std::numeric_limits<int32_t>::max());
}

// The number a whole text spells (blanks around it allowed), as a numeric test does.
bool ParseNumber(const QString& text, double* value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

QString TwoDigits(qint64 v) { return v < 10 ? QStringLiteral("0") + QString::number(v) : QString::number(v); }

} // namespace

QString FormatDmsText(int32_t milliMinutes)
{
    const qint64 m = milliMinutes;
    const qint64 d = m / 60000;
    const qint64 r = m - d * 60000;
    const qint64 minutes = r / 1000;
    const qint64 h = (r - minutes * 1000) * 6;
    return QString::number(d) + QLatin1Char('.') + TwoDigits(minutes)
        + QStringLiteral("%1").arg(h, 4, 10, QLatin1Char('0'));
}

int32_t DmsToMilliMinutes(double x)
{
    if (!std::isfinite(x))
        return 0;
    const double fx = std::floor(x);
    const double frac = x * 100 - std::floor(x * 100);
    const double whole = (Nearest(fx * 60) + std::floor((x - fx) * 100)) * 1000;
    const double seconds = Nearest(frac * 10000);
    if (!FitsInt32(whole) || !FitsInt32(seconds))
        return 0;
    const double r = whole + double(qint64(seconds) / 6);
    return FitsInt32(r) ? int32_t(r) : 0;
}

int32_t DmsTextToMilliMinutes(const QString& text)
{
    double t = 0;
    if (text.isEmpty() || !ParseNumber(text.mid(1), &t))
        return 0;
    const double d = std::floor(t);
    t = (t - d) * 100;
    const double m = std::floor(t);
    const double f = std::floor((t - m) * 100 / 60 * 1000);
    const double r = d * 60000 + m * 1000 + f;
    return FitsInt32(r) ? int32_t(r) : 0;
}

QString DegreesToDdmmText(double deg, bool asDms)
{
    if (!std::isfinite(deg))
        return QStringLiteral("0000.000000");
    const double d = std::floor(deg);
    const double m = (deg - d) * 60;
    double v;
    if (!asDms) {
        v = d * 100 + m;
    } else {
        const double s = (m - std::floor(m)) * 60;
        v = (std::floor(m) * 100 + d * 10000 + s) / 10000;
    }
    return QString::number(v, 'f', 6);
}

int32_t DdmmToMilliMinutes(double x)
{
    if (!std::isfinite(x))
        return 0;
    const double v = x / 100;
    const double d = std::floor(v);
    const double m = (v - d) * 100;
    const double r = d * 60000 + std::floor(m) * 1000 + std::floor((m - std::floor(m)) * 1000);
    return FitsInt32(r) ? int32_t(r) : 0;
}

namespace {

double DdmmNumberToDegrees(double a)
{
    if (!FitsInt32(Nearest(a)))
        return 0;
    const double d = double(qint64(Nearest(a)) / 100);
    const double c = d * 100;
    const double mm = std::floor(a - c);
    return d + mm / 60 + ((a - (c + mm)) * 60) / 3600;
}

} // namespace

double DdmmTextToDegrees(const QString& text)
{
    double a = 0;
    if (!ParseNumber(text, &a))
        return 0;
    return DdmmNumberToDegrees(a);
}

double MilliMinutesToDegrees(int32_t milliMinutes)
{
    // The same as reading back the DDMM text, without the text: that text is the exact decimal
    // (degrees * 100000 + the rest in milli-minutes) / 1000, and one division of the exact
    // integer gives the double nearest to it, as reading the text does. Distance runs per
    // sample, so the text round trip mattered.
    const qint64 m = milliMinutes;
    const qint64 n = (m / 60000) * 100000 + m % 60000;
    return DdmmNumberToDegrees(double(n) / 1000);
}

double CalcDistance(double lon1, double lat1, double lon2, double lat2, bool fromTokyo)
{
    if (fromTokyo) {
        double* values[] = {&lon1, &lat1, &lon2, &lat2};
        for (double* v : values) {
            const double r = Nearest(*v);
            if (!FitsInt32(r))
                return 0;
            *v = MilliMinutesToDegrees(int32_t(r));
        }
        // Tokyo datum to WGS84; both lines use the unshifted values.
        auto shift = [](double& lon, double& lat) {
            const double la = lat - 0.00010695 * lat + 0.000017464 * lon + 0.0046017;
            const double lo = lon - 0.000046038 * lat - 0.000083043 * lon + 0.01004;
            lat = la;
            lon = lo;
        };
        shift(lon1, lat1);
        shift(lon2, lat2);
    }
    if (!std::isfinite(lon1) || !std::isfinite(lat1) || !std::isfinite(lon2) || !std::isfinite(lat2))
        return 0;
    if (lon1 == lon2 && lat1 == lat2)
        return 0;

    constexpr double Pi = 3.14159265358979;
    // The degrees are cut to whole millionths before they become radians.
    auto rad = [](double deg) { return std::floor(deg * 1000000) * Pi / 180000000; };
    const double rLat1 = rad(lat1), rLat2 = rad(lat2), rLon1 = rad(lon1), rLon2 = rad(lon2);
    const double dLat = rLat2 - rLat1;
    const double dLon = rLon2 - rLon1;
    const double mu = (rLat1 + rLat2) / 2;
    const double e2 = 0.006694379990197;
    const double sinMu = std::sin(mu);
    const double w = std::sqrt(1 - e2 * sinMu * sinMu);
    const double m = 6335439.32729246 / (w * w * w);
    const double n = 6378137 / w;
    const double a = dLat * m;
    const double b = dLon * n * std::cos(mu);
    return std::sqrt(a * a + b * b) / 1000;
}

// --- The map library's conversions ------------------------------------------------------------

QString MapLonText(int32_t milliMinutes) { return QStringLiteral("E") + FormatDmsText(milliMinutes); }
QString MapLatText(int32_t milliMinutes) { return QStringLiteral("N") + FormatDmsText(milliMinutes); }

bool MapTextToDegrees(const QString& text, double* degrees)
{
    // D.MMSSss read as digits: the seconds' hundredths that FormatDmsText writes come back
    // exactly, where going through a binary fraction would not.
    // The letter stands first ("E139.453012"); a text with it last ("139.453012E") reads the same.
    const QString trimmed = text.trimmed();
    QString t;
    if (!trimmed.isEmpty() && trimmed.front().isLetter())
        t = trimmed.mid(1).trimmed();
    else if (!trimmed.isEmpty() && trimmed.back().isLetter())
        t = trimmed.left(trimmed.size() - 1).trimmed();
    else
        return false;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t = t.mid(1);
    }
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    if (whole.isEmpty() || whole.size() > 3)
        return false;
    for (const QChar c : whole + frac)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    while (frac.size() < 6)
        frac += QLatin1Char('0');
    const double d = whole.toInt();
    const double m = frac.left(2).toInt();
    // Seconds: two digits, then the rest as the decimals.
    const double s = (frac.mid(2, 2) + QLatin1Char('.') + frac.mid(4)).toDouble();
    if (m >= 60 || s >= 60)
        return false;
    const double v = d + m / 60 + s / 3600;
    *degrees = negative ? -v : v;
    return true;
}

namespace {

// CalcDistance's shift of the Tokyo datum to WGS84 and its exact inverse (the shift is linear).
void TokyoToWgs(double lon, double lat, double* wLon, double* wLat)
{
    *wLat = lat - 0.00010695 * lat + 0.000017464 * lon + 0.0046017;
    *wLon = lon - 0.000046038 * lat - 0.000083043 * lon + 0.01004;
}

void WgsToTokyo(double wLon, double wLat, double* lon, double* lat)
{
    // wLat = a·lat + b·lon + c, wLon = d·lat + e·lon + f
    const double a = 1 - 0.00010695, b = 0.000017464, c = 0.0046017;
    const double d = -0.000046038, e = 1 - 0.000083043, f = 0.01004;
    const double y = wLat - c, x = wLon - f;
    const double det = a * e - b * d;
    *lat = (y * e - b * x) / det;
    *lon = (a * x - d * y) / det;
}

} // namespace

void OffsetMetres(double lon, double lat, double east, double north, double* outLon, double* outLat)
{
    constexpr double Pi = 3.14159265358979;
    constexpr double E2 = 0.006694379990197;
    double wLon = 0, wLat = 0;
    TokyoToWgs(lon, lat, &wLon, &wLat);
    // Hubeny's radii at the mean latitude of the two points, as CalcDistance measures: a few
    // rounds settle the mean latitude.
    const double phi1 = wLat * Pi / 180;
    double phi2 = phi1, dLon = 0;
    for (int i = 0; i < 4; ++i) {
        const double mu = (phi1 + phi2) / 2;
        const double s = std::sin(mu);
        const double w = std::sqrt(1 - E2 * s * s);
        const double m = 6335439.32729246 / (w * w * w);
        const double n = 6378137 / w;
        phi2 = phi1 + north / m;
        dLon = east / (n * std::cos(mu));
    }
    const double wLat2 = phi2 * 180 / Pi;
    const double wLon2 = wLon + dLon * 180 / Pi;
    WgsToTokyo(wLon2, wLat2, outLon, outLat);
}

namespace {

// Degrees as "D.MMSSss", rounded to hundredths of a second with halves up (a hair of slack
// keeps 59.995" from slipping below the half): the seconds carry into the minutes and the
// minutes into the degrees, so no text shows 60 of either.
QString DegreesToDmsText(double degrees)
{
    const qint64 total = qint64(std::floor(std::abs(degrees) * 360000 + 0.5 + 1e-6));
    const qint64 d = total / 360000;
    const qint64 m = (total % 360000) / 6000;
    const qint64 h = total % 6000;
    return (degrees < 0 && total > 0 ? QStringLiteral("-") : QString()) + QString::number(d) + QLatin1Char('.')
        + TwoDigits(m) + QStringLiteral("%1").arg(h, 4, 10, QLatin1Char('0'));
}

} // namespace

int ExFlBearingToBearing(double lon, double lat, QString* x, QString* y)
{
    if (!std::isfinite(lon) || !std::isfinite(lat) || std::abs(lon) > 180 || std::abs(lat) > 90)
        return 0;
    if (x)
        *x = QStringLiteral("E") + DegreesToDmsText(lon);
    if (y)
        *y = QStringLiteral("N") + DegreesToDmsText(lat);
    return -1;
}

bool ExBearingToFlBearing(const QString& x, const QString& y, double* lon, double* lat)
{
    double a = 0, b = 0;
    if (!MapTextToDegrees(x, &a) || !MapTextToDegrees(y, &b))
        return false;
    if (lon)
        *lon = a;
    if (lat)
        *lat = b;
    return true;
}

int ExCheckBearing(const QString& text)
{
    if (text.size() < 9 || (text.front() != QLatin1Char('N') && text.front() != QLatin1Char('E')))
        return 0;
    const QString number = text.mid(1);
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    if (dot < 1 || dot > 3 || number.size() - dot - 1 != 6)
        return 0;
    for (qsizetype i = 0; i < number.size(); ++i)
        if (i != dot && (number[i] < QLatin1Char('0') || number[i] > QLatin1Char('9')))
            return 0;
    const int degrees = number.left(dot).toInt();
    const int minutes = number.mid(dot + 1, 2).toInt();
    const int seconds = number.mid(dot + 3, 2).toInt();
    const int hundredths = number.mid(dot + 5, 2).toInt();
    if (minutes >= 60 || seconds >= 60)
        return 0;
    const int limit = text.front() == QLatin1Char('N') ? 90 : 180;
    if (degrees > limit || (degrees == limit && (minutes | seconds | hundredths) != 0))
        return 0;
    return 1;
}
