// The Tokyo-datum shift against an independent transformation: a three-parameter Helmert shift
// worked out here (geodetic to earth-centred coordinates on the WGS84 ellipsoid, the published
// datum shift, back to geodetic on the Bessel 1841 ellipsoid). The linear fit is known to stray
// from it by some metres around Tokyo and some twenty metres at Naha; anything more is a fault.
#include "platform/Datum.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Ellipsoid {
    double a;
    double f;
    double e2() const { return f * (2 - f); }
};
constexpr Ellipsoid kWgs84{6378137.0, 1 / 298.257223563};
constexpr Ellipsoid kBessel{6377397.155, 1 / 299.1528128};
constexpr double kDeg = M_PI / 180;

struct Xyz { double x, y, z; };

Xyz ToEcef(double latDeg, double lonDeg, const Ellipsoid& e)
{
    const double lat = latDeg * kDeg, lon = lonDeg * kDeg;
    const double n = e.a / std::sqrt(1 - e.e2() * std::sin(lat) * std::sin(lat));
    return {n * std::cos(lat) * std::cos(lon), n * std::cos(lat) * std::sin(lon), n * (1 - e.e2()) * std::sin(lat)};
}

// Latitude and longitude in degrees, by iteration on the latitude (converged to far below a
// millimetre in a few passes).
std::pair<double, double> ToGeodetic(const Xyz& p, const Ellipsoid& e)
{
    const double lon = std::atan2(p.y, p.x);
    const double r = std::hypot(p.x, p.y);
    double lat = std::atan2(p.z, r * (1 - e.e2()));
    for (int i = 0; i < 10; ++i) {
        const double n = e.a / std::sqrt(1 - e.e2() * std::sin(lat) * std::sin(lat));
        const double h = r / std::cos(lat) - n;
        lat = std::atan2(p.z, r * (1 - e.e2() * n / (n + h)));
    }
    return {lat / kDeg, lon / kDeg};
}

// Metres between two nearby points (degrees), on a sphere of the earth's mean radius.
double Metres(double lat1, double lon1, double lat2, double lon2)
{
    const double north = (lat2 - lat1) * kDeg * 6371000;
    const double east = (lon2 - lon1) * kDeg * 6371000 * std::cos(lat1 * kDeg);
    return std::hypot(north, east);
}

} // namespace

TEST(Datum, Wgs84ToTokyoAgreesWithTheHelmertShiftWithinItsKnownResidual)
{
    // Tokyo-datum → WGS84 translations in metres: the national survey's and the older military set.
    struct Shift { const char* name; double dx, dy, dz; };
    const Shift shifts[] = {{"survey", -146.414, 507.337, 680.507}, {"military", -148, 507, 685}};
    struct Place { const char* name; double lat, lon, residual; };
    const Place places[] = {{"Tokyo", 35.6895, 139.6917, 5 + 2}, {"Sapporo", 43.0621, 141.3544, 12 + 3},
                            {"Naha", 26.2124, 127.6809, 23 + 4}};
    for (const Shift& s : shifts) {
        for (const Place& p : places) {
            SCOPED_TRACE(std::string(s.name) + " " + p.name);
            const Xyz w = ToEcef(p.lat, p.lon, kWgs84);
            const auto [helmertLat, helmertLon] = ToGeodetic({w.x - s.dx, w.y - s.dy, w.z - s.dz}, kBessel);
            // The datums differ by hundreds of metres, so a shift left out or turned round shows.
            ASSERT_GT(Metres(p.lat, p.lon, helmertLat, helmertLon), 300);
            double lon = 0, lat = 0;
            Wgs84ToTokyo(p.lon, p.lat, &lon, &lat);
            EXPECT_LT(Metres(helmertLat, helmertLon, lat, lon), p.residual);
        }
    }
}
