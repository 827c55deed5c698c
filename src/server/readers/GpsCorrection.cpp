/*
 * Takes implausible stretches out of a track in four passes over one inclusive index range, each
 * behind its own switch. CorrectTrack runs them in a fixed order on the same Track, so a pass
 * compares the speeds and headings that the passes before it left. Points are never removed:
 * InvalidateTrackPoint leaves time and position alone, so indices and distances stay valid. A
 * setting whose conversion throws falls back to its default.
 */
#include "server/readers/GpsCorrection.h"

#include "core/Coordinates.h"
#include "core/SettingsStore.h"
#include "server/readers/GpsLoggerHeader.h"
#include "server/readers/ReaderSupport.h"

#include <cmath>
#include <cstdlib>

namespace {

int32_t LoginNumber(const QString& key, int32_t defaultValue)
{
    const QString text = GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), key,
                                       QString::number(defaultValue));
    try {
        return RoundToLong(LeadingNumber(text));
    } catch (const std::exception&) {
        return defaultValue;
    }
}

int64_t Secs(const TrackPoint& p) { return TrackSeconds(p.Time); }

// Needs j of at least 1. Only points exactly one second apart pass, so a speed difference is a
// change per second.
bool ValidPair(const Track& t, int j)
{
    const TrackPoint& a = t[size_t(j - 1)];
    const TrackPoint& b = t[size_t(j)];
    return a.Heading < 3600 && b.Heading < 3600 && Secs(b) - Secs(a) == 1;
}

int Sign(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}

GpsCorrectionSettings ReadGpsCorrectionSettings()
{
    GpsCorrectionSettings s;
    s.UmiHoseiSW = LoginNumber(QStringLiteral("UmiHoseiSW"), 0);
    s.RunSeaDist = LoginNumber(QStringLiteral("RunSeaDist"), 10);
    s.RunSeaTime = LoginNumber(QStringLiteral("RunSeaTime"), 600);
    s.HaneHoseiSW = LoginNumber(QStringLiteral("HaneHoseiSW"), 0);
    s.HaneDSpeedLimit = LoginNumber(QStringLiteral("HaneDSpeedLimit"), 30);
    s.HaneTimeLimit = LoginNumber(QStringLiteral("HaneTimeLimit"), 30);
    s.HaneMiHoseiSW = LoginNumber(QStringLiteral("HaneMiHoseiSW"), 0);
    s.HaneMiDSpeedLimit = LoginNumber(QStringLiteral("HaneMiDSpeedLimit"), 30);
    s.HaneMiTimeLimit = LoginNumber(QStringLiteral("HaneMiTimeLimit"), 30);
    s.SaihosokuHoseiSW = LoginNumber(QStringLiteral("SaihosokuHoseiSW"), 0);
    s.HaneLostTime = LoginNumber(QStringLiteral("HaneLostTime"), 30);
    s.HaneDSpeed = LoginNumber(QStringLiteral("HaneDSpeed"), 30);
    s.HaneCutTime = LoginNumber(QStringLiteral("HaneCutTime"), 5);
    return s;
}

void InvalidateTrackPoint(TrackPoint& point)
{
    // No fix, not a standing fix without a bearing (3600 at speed 0, which the sampling takes).
    point.Speed = 0;
    point.Heading = kTrackNoFix;
}

// One jump opens an excursion and the next closes it, the point it lands on included: with jumps
// arriving at points 100 and 130, points 100 to 130 are invalidated.
void CorrectSea(Track& t, int first, int last, const GpsCorrectionSettings& s)
{
    int start = -1;
    const double limit = double(s.RunSeaDist) * 1000;
    for (int j = first; j <= last; ++j) {
        double d = 0;
        if (j > first) {
            const TrackPoint& a = t[size_t(j - 1)];
            const TrackPoint& b = t[size_t(j)];
            d = std::nearbyint(CalcDistance(a.Longitude, a.Latitude, b.Longitude, b.Latitude, true) * 1000);
        }
        // An excursion still open at the last point is closed there, so a track that does not come
        // back loses its tail if that is short enough.
        if (!(d >= limit || (start >= 0 && j == last)))
            continue;
        if (start < 0) {
            start = j;
        } else if (j - start > s.RunSeaTime) {
            start = j;   // too long to be an excursion; the jump may open the next one
        } else {
            for (int k = start; k <= j; ++k)
                InvalidateTrackPoint(t[size_t(k)]);
            start = -1;
        }
    }
}

// With speeds 40, 45, 80, 78, 39 and a limit of 30, the step to 80 opens a jump. The walk back
// takes in the rise to 45, so the reference is 40; 39 closes the jump, and 45, 80 and 78 are
// invalidated. A jump still open at the end changes nothing.
void CorrectJumps(Track& t, int first, int last, const GpsCorrectionSettings& s)
{
    bool inJump = false;
    int direction = 0, start = 0, reference = 0;
    for (int j = first + 1; j <= last; ++j) {
        if (!ValidPair(t, j)) {
            inJump = false;
            continue;
        }
        const int speed = t[size_t(j)].Speed;
        if (!inJump) {
            const int dv = speed - t[size_t(j - 1)].Speed;
            if (std::abs(dv) >= s.HaneDSpeedLimit) {
                inJump = true;
                direction = Sign(dv);
                start = j;
                for (int k = j; k >= first + 1; --k) {
                    if (!ValidPair(t, k) || Sign(t[size_t(k)].Speed - t[size_t(k - 1)].Speed) != direction)
                        break;
                    start = k;
                }
                reference = t[size_t(start - 1)].Speed;
            }
            continue;
        }
        if ((direction > 0 && speed <= reference) || (direction < 0 && speed >= reference)) {
            if (j - start <= s.HaneTimeLimit)
                for (int k = start; k < j; ++k)
                    InvalidateTrackPoint(t[size_t(k)]);
            inJump = false;
        }
    }
}

// Judges the stretch between two speed valleys. Speeds 20, 10, 50, 12, 15 have valleys 10 and 12
// around peak 50: the rise of 40 reaches a limit of 30, so with a missing second and a short
// enough stretch, 10, 50 and 12 are invalidated.
void CorrectSpikes(Track& t, int first, int last, const GpsCorrectionSettings& s)
{
    int previousSign = 0;
    int valley = -1;
    int base = 0;
    bool hasBase = false;
    int peak = 0;
    bool gap = false;
    for (int j = first + 1; j <= last; ++j) {
        if (Secs(t[size_t(j)]) - Secs(t[size_t(j - 1)]) != 1)
            gap = true;
        const int sign = Sign(t[size_t(j)].Speed - t[size_t(j - 1)].Speed);
        // A flat step keeps the previous direction, so a flat valley is still found, at its last
        // point.
        if (sign == 0)
            continue;
        if (sign > 0 && previousSign < 0) {
            // Copied before the loop below can zero this point, because it is the base of the next
            // stretch.
            const int valleySpeed = t[size_t(j - 1)].Speed;
            if (hasBase && peak - base >= s.HaneMiDSpeedLimit && gap && valley >= 0
                && Secs(t[size_t(j - 1)]) - Secs(t[size_t(valley)]) <= s.HaneMiTimeLimit) {
                for (int k = valley; k <= j - 1; ++k)
                    InvalidateTrackPoint(t[size_t(k)]);
            }
            base = valleySpeed;
            hasBase = true;
            valley = j - 1;
            gap = false;
        } else if (sign < 0 && previousSign > 0) {
            peak = t[size_t(j - 1)].Speed;
        }
        previousSign = sign;
    }
}

void CorrectReacquisition(Track& t, int first, int last, const GpsCorrectionSettings& s)
{
    for (int j = first + 1; j <= last; ++j) {
        const TrackPoint& a = t[size_t(j - 1)];
        const TrackPoint& b = t[size_t(j)];
        if (Secs(b) - Secs(a) >= s.HaneLostTime && std::abs(int(a.Speed) - int(b.Speed)) >= s.HaneDSpeed) {
            // With a cut of 5 the points j to j + 4 go; the points before the outage stay.
            for (int k = j; k <= std::min(j + s.HaneCutTime - 1, last); ++k)
                InvalidateTrackPoint(t[size_t(k)]);
        }
    }
}

void CorrectTrack(Track& t, int first, int last, const GpsCorrectionSettings& s)
{
    if (s.UmiHoseiSW == 1)
        CorrectSea(t, first, last, s);
    if (s.HaneHoseiSW == 1)
        CorrectJumps(t, first, last, s);
    if (s.HaneMiHoseiSW == 1)
        CorrectSpikes(t, first, last, s);
    if (s.SaihosokuHoseiSW == 1)
        CorrectReacquisition(t, first, last, s);
}
