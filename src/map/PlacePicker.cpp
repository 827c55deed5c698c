/*
 * Does the place picker's arithmetic on position texts, screen points and bearings, and reads one
 * place's row. The functions keep no state between calls. Moves in metres go through
 * PickerOffsetMeter, which reads the texts, shifts the point and writes new texts;
 * CalcApproachArrow calls it for each of its six points. Where a function can fail and has output
 * parameters, it writes them only on success.
 */
#include "map/PlacePicker.h"

#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <Qt>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979;

int Round(double v)
{
    // Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}
} // namespace

namespace {
QString DmsHundredths(double degrees)
{
    // Rounding comes before the split, so a carry reaches minutes and degrees: 35.99999999 becomes
    // 12,960,000 hundredths and prints as 36.000000, never with 60 seconds. Likewise 135.5 prints
    // as 135.300000.
    const qint64 total = std::llround(std::abs(degrees) * 360000);
    const qint64 d = total / 360000, m = (total % 360000) / 6000, s = total % 6000;
    return QStringLiteral("%1%2.%3%4")
        .arg(degrees < 0 ? QStringLiteral("-") : QString())
        .arg(d)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 4, 10, QLatin1Char('0'));
}
} // namespace

QString PickerLonText(double degrees)
{
    return QStringLiteral("E") + DmsHundredths(degrees);
}

QString PickerLatText(double degrees)
{
    return QStringLiteral("N") + DmsHundredths(degrees);
}

bool PickerOffsetMeter(const QString& lon, const QString& lat, double east, double north, QString* outLon,
                       QString* outLat)
{
    double x = 0, y = 0;
    // The input texts are read completely here, before any output is written, so a caller may pass
    // the same strings as input and output.
    if (!ExBearingToFlBearing(lon, lat, &x, &y) || !std::isfinite(east) || !std::isfinite(north))
        return false;
    // The offset taken as a difference of two offsets from the same point, so that the datum
    // shift's round trip adds no drift of its own to each move.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    OffsetMetres(x, y, 0, 0, &x0, &y0);
    OffsetMetres(x, y, std::nearbyint(east), std::nearbyint(north), &x1, &y1);
    *outLon = PickerLonText(x + (x1 - x0));
    *outLat = PickerLatText(y + (y1 - y0));
    return true;
}

bool IsApproachMode(int placeKind)
{
    return placeKind >= 8 && placeKind <= 11;
}

QString GetScaleText(int index)
{
    static const char* const texts[17] = {"1/1280万", "1/640万", "1/320万", "1/160万", "1/80万",   "1/40万",
                                          "1/20万",   "1/10万",  "1/5万",   "1/25000", "1/12500", "1/6200",
                                          "1/3000",   "1/2500",  "1/2000",  "1/1500",  "1/1000"};
    // The table has 17 entries, so 16 is the last valid index; keep this limit and the array size
    // in step.
    if (index < 0 || index > 16)
        return QString();
    return QStringLiteral("[縮尺:") + QString::fromUtf8(texts[index]) + QStringLiteral("]");
}

std::optional<int> CalcPointerBearing(int x, int y, int cx, int cy)
{
    const double dx = std::abs(x - cx), dy = std::abs(y - cy);
    if (dy == 0)
        return std::nullopt;
    // The absolute offsets give an angle of 0 to 90 from the vertical, and the branches below
    // place it in its quadrant. A pointer 30 px right and 30 px above the centre gives b = 45 and
    // bearing 45; 30 px right and 30 px below gives 180 - 45 = 135.
    const int b = Round(std::atan(dx / dy) * 180 / kPi);
    int bearing;
    if (x >= cx && y >= cy)
        bearing = 180 - b;
    else if (x < cx && y < cy)
        bearing = 360 - b;
    else if (x < cx && y >= cy)
        bearing = 180 + b;
    else
        bearing = b;
    // Slightly left of straight up, b rounds to 0 and the branch yields 360, which must read as 0.
    return bearing == 360 ? 0 : bearing;
}

bool CalcApproachArrow(const QString& lon, const QString& lat, int theta, int radius, int halfAngle, ApproachArrow* out)
{
    // Filled locally and copied at the end, so a failing point leaves the caller's arrow as it
    // was.
    ApproachArrow a;
    auto at = [&](int index, double d, int phi) {
        // Bearings run clockwise from north, so the sine gives the east part and the cosine the
        // north part.
        const double rad = phi * kPi / 180;
        return PickerOffsetMeter(lon, lat, Round(d * std::sin(rad)), Round(d * std::cos(rad)), &a.Lon[size_t(index)],
                             &a.Lat[size_t(index)]);
    };
    // For theta 350 and half angle 20 this gives Bearing 170, Sector1 330 and Sector2 10. The
    // sectors must be set before the points below, which use them.
    a.Bearing = theta + 180 > 359 ? theta + 180 - 360 : theta + 180;
    a.Sector1 = theta - halfAngle < 0 ? theta - halfAngle + 360 : theta - halfAngle;
    a.Sector2 = theta + halfAngle > 359 ? theta + halfAngle - 360 : theta + halfAngle;
    if (!at(0, radius, theta) || !at(1, radius + 20, theta) || !at(2, radius - 5, a.Sector1) ||
        !at(3, radius + 5, a.Sector1) || !at(4, radius - 5, a.Sector2) || !at(5, radius + 5, a.Sector2))
        return false;
    *out = a;
    return true;
}

bool ArrowKeyOffset(int key, int* east, int* north)
{
    switch (key) {
    case Qt::Key_Up: *east = 0; *north = 1; return true;
    case Qt::Key_Down: *east = 0; *north = -1; return true;
    case Qt::Key_Right: *east = 1; *north = 0; return true;
    case Qt::Key_Left: *east = -1; *north = 0; return true;
    default: return false;
    }
}

std::optional<PlacePinRow> ReadPlacePin(DbConnection& db, qint32 id)
{
    if (id < 1 || !db.isOpen())
        return std::nullopt;
    DbReader reader = db.query(QStringLiteral("SELECT Name,Latitude,Longitude FROM Places WHERE ID=?"), {id});
    if (!reader.ok() || !reader.next())
        return std::nullopt;
    // The braces fill the struct in member order, so the SELECT must keep its columns in that
    // order.
    PlacePinRow row{NzText(reader.value(0)), NzText(reader.value(1)), NzText(reader.value(2))};
    reader.close();
    return row;
}
