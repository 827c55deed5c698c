#pragma once
// What the place picker computes, apart from its window: the scale texts of its status bar,
// the bearing of the pointer around the place, the approach arrow and sector lines for a
// bearing, the one-metre moves of the arrow keys and the place's own pin from the Places table.
#include <QString>
#include <array>
#include <optional>

class DbConnection;

// Approach-direction mode is chosen by PlaceKind 8 to 11 (approach directions 1 to 4).
bool IsApproachMode(int placeKind);

// "[縮尺:1/1280万]" .. "[縮尺:1/1000]" for scale indices 0..16, empty for any other.
QString GetScaleText(int index);

// The pointer's bearing in whole degrees (0..359) seen from the centre, screen y growing
// downwards and the map north up; nothing when the pointer is level with the centre.
std::optional<int> CalcPointerBearing(int x, int y, int cx, int cy);

// The figures of the approach arrow for pointer bearing theta around the place (map position
// texts): the arrow P0 (radius R) to P1 (R + 20), sector line 1 at theta − A from P2 (R − 5)
// to P3 (R + 5), sector line 2 at theta + A from P4 to P5. Bearing is the direction from the
// pointed spot to the place.
struct ApproachArrow {
    std::array<QString, 6> Lon;
    std::array<QString, 6> Lat;
    int Bearing = 0;
    int Sector1 = 0;   // bearing of sector line 1
    int Sector2 = 0;   // bearing of sector line 2
    // The arrow's label: the bearing's digits and "°".
    QString Detail() const { return QString::number(Bearing) + QStringLiteral("°"); }
};
// False when the place's texts cannot be read.
bool CalcApproachArrow(const QString& lon, const QString& lat, int theta, int radius, int halfAngle,
                       ApproachArrow* out);

// Map position texts carry hundredths of a second (about 0.3 m); the picker keeps that
// precision, finer than the milli-minutes of stored positions, so that one-metre moves add up.
// "E"/"N" + D.MMSSss of Tokyo-datum degrees, rounded to the hundredth of a second.
QString PickerLonText(double degrees);
QString PickerLatText(double degrees);
// The point `east` and `north` whole metres from the texts' position (offsets rounded first),
// measured as the distances are elsewhere; false when a text cannot be read.
bool PickerOffsetMeter(const QString& lon, const QString& lat, double east, double north, QString* outLon,
                       QString* outLat);

// The east and north metres of an arrow key (Qt::Key_Up, Down, Right, Left); false for
// other keys.
bool ArrowKeyOffset(int key, int* east, int* north);

// The place's name and position texts from its Places row (soft-deleted rows too).
struct PlacePinRow {
    QString Name;
    QString Latitude;
    QString Longitude;
};
// Nothing for an identifier below 1, a missing row or a failing query.
std::optional<PlacePinRow> ReadPlacePin(DbConnection& db, qint32 id);
