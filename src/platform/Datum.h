#pragma once
// The system's one shift of WGS84 degrees to the Tokyo datum, a linear fit in degrees (good to a
// few metres around Tokyo, some twenty metres at the ends of the country). The logger track, the
// place imports and the map's coast lines all use it, so a position shifted by one lies where
// the others put it.

void Wgs84ToTokyo(double lon, double lat, double* tokyoLon, double* tokyoLat);
