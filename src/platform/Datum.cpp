/*
 * Each output is its input plus a correction linear in both coordinates.
 */
#include "platform/Datum.h"

void Wgs84ToTokyo(double lon, double lat, double* tokyoLon, double* tokyoLat)
{
    *tokyoLat = lat + (lat * 0.00010696 - lon * 0.000017467 - 0.004602);
    *tokyoLon = lon + (lat * 0.000046047 + lon * 0.000083049 - 0.010041);
}
