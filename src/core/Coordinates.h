#pragma once
// Positions are whole numbers in 1/1000 minute of arc (one degree is 60000). These are the
// conversions to and from the texts and numbers that the map, the place master, the
// settings and the GPS logger use, and the distance between two positions. Both programs
// use these same functions, so a figure computed at import matches the one recomputed later.
//
// The arithmetic follows the historical formulas step by step, in double precision, floors
// included: a DMS number whose binary value lies just below a whole minute loses that minute
// (DmsToMilliMinutes(1.17) is 76000). Stored data depend on those results.
#include <QString>
#include <cstdint>

// "35.302508" for 2130418: degrees, ".", two digits of minutes, four digits of seconds and
// hundredths. No hemisphere letter.
QString FormatDmsText(int32_t milliMinutes);
// 35.302508 -> 2130418. 0 when the result does not fit.
int32_t DmsToMilliMinutes(double dms);
// The import server's form for texts with a hemisphere letter: "N35.404032" -> 2140672.
// The first character is always dropped; 0 for a text that is not a number after it.
int32_t DmsTextToMilliMinutes(const QString& text);
// 35.5 -> "3530.000000"; with asDms, "35.300000".
QString DegreesToDdmmText(double degrees, bool asDms);
// 3530.4185 -> 2130418 (every step truncates).
int32_t DdmmToMilliMinutes(double ddmm);
// "3530.418" -> 35.50696…; 0 when the text is not a number.
double DdmmTextToDegrees(const QString& text);
double MilliMinutesToDegrees(int32_t milliMinutes);

// Kilometres between two points by Hubeny's formula on the WGS84 ellipsoid. With fromTokyo
// the arguments are milli-minutes in the Tokyo datum (rounded to whole numbers, then shifted
// to WGS84); without it they are decimal degrees.
double CalcDistance(double lon1, double lat1, double lon2, double lat2, bool fromTokyo);

// --- The map library's conversions ------------------------------------------------------------
// Map position texts: "E" or "N" followed by FormatDmsText's text, Tokyo datum.
QString MapLonText(int32_t milliMinutes);   // "E139.453012"
QString MapLatText(int32_t milliMinutes);   // "N35.302508"
// The degrees of a map position text (its letter dropped, first or last; D.MMSSss read digit
// by digit, so every text FormatDmsText writes reads back exactly). False for a text without
// the letter or that is not such a number.
bool MapTextToDegrees(const QString& text, double* degrees);

// The point `east` metres east and `north` metres north of (lon, lat), Tokyo-datum degrees:
// on the ellipsoid and with the Tokyo-datum shift that CalcDistance uses (the offset is laid
// out in WGS84 and the result shifted back).
void OffsetMetres(double lon, double lat, double east, double north, double* outLon, double* outLat);
// Map position texts to decimal degrees (Tokyo datum). False when a text cannot be read.
bool ExBearingToFlBearing(const QString& x, const QString& y, double* lon, double* lat);
// Decimal degrees (Tokyo datum) to map position texts, rounded to hundredths of a second:
// -1 on success, 0 when the degrees are not finite or out of range (outputs untouched).
int ExFlBearingToBearing(double lon, double lat, QString* x, QString* y);
// Whether a text is a map position text exactly as the conversions above write it: "N" (latitude,
// at most 90 degrees) or "E" (longitude, at most 180 degrees), one to three digits of degrees,
// ".", two digits of minutes and four of seconds and hundredths, minutes and seconds below 60.
// 1 when it is, 0 otherwise.
int ExCheckBearing(const QString& text);
