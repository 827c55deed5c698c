// Track clean-up of the loaded trip: heading markers and position hold for logger data, the
// last good fix for card data, and the route box.
#include "core/Coordinates.h"
#include "trip/GpsTrack.h"

#include <gtest/gtest.h>

namespace {

// Positions are in 1/1000 minute: 2100000 is 2100 minutes or 35 degrees of latitude, and 8340000
// is 139 degrees of longitude.
const qint32 kLat0 = 2100000;
const qint32 kLon0 = 8340000;

// One recorded second. Headings are in tenths of a degree, so 900 is due east.
struct Second {
    int speed;
    int heading;
    int dLat;   // 1/1000 minute moved north since the second before (about 1.85 m each)
};

// Builds a single page at index 1 with samples from element 1. The latitude adds up the steps
// while the longitude stays fixed, so the distance between two seconds depends on dLat alone.
OpDataPageArray Track(const std::vector<Second>& seconds)
{
    OpDataPageArray pages(2);
    OpDataPage& p = pages[1];
    const size_t n = seconds.size();
    p.Speed.assign(n + 1, 0);
    p.Direction.assign(n + 1, 0);
    p.Latitude.assign(n + 1, 0);
    p.Longitude.assign(n + 1, 0);
    qint32 lat = kLat0;
    for (size_t k = 1; k <= n; ++k) {
        lat += seconds[k - 1].dLat;
        p.Speed[k] = quint8(seconds[k - 1].speed);
        p.Direction[k] = qint16(seconds[k - 1].heading);
        p.Latitude[k] = lat;
        p.Longitude[k] = kLon0;
    }
    return pages;
}

// The kind selects the clean-up: these tests use 100 for logger data, 0 for card data and 90 for
// verification data, which is not changed.
GeneralData Kind(int kind)
{
    GeneralData h;
    h.flgOrvane = kind;
    return h;
}

TEST(GpsTrackLogger, HeadingRulesTable)
{
    struct Case {
        const char* what;
        std::vector<Second> seconds;   // second 2 is the one examined
        int heading;                   // its heading afterwards
        int nextHeading;               // second 3's heading afterwards (-99999: not checked)
        bool held;                     // its position replaced by the last one
    };
    const int skip = -99999;
    // A doubtful turn is judged by the second after it. From 900 to 1150 with 1100 next, the new
    // course is confirmed and stays; with 950 next, the heading has nearly returned to 900 and
    // 1150 counts as a spike. In the wrap case 3590 to 10 counts as 3580, not 20, and the
    // following 3580 is close to the old heading, so 3590 is restored. After due north the mark is
    // -3600 because 0 cannot carry a sign.
    const Case cases[] = {
        {"no heading is marked +10000", {{50, 1234, 0}, {50, 9999, 7}, {50, 1234, 7}}, 11234, skip, false},
        {"standing takes the last heading and position", {{50, 900, 0}, {0, 450, 7}, {50, 900, 7}}, 900, skip, true},
        {"invalid heading is marked negative and held", {{50, 900, 0}, {30, 4000, 7}, {50, 900, 7}}, -900, skip, true},
        {"invalid heading after due north is marked -3600", {{50, 0, 0}, {30, 3600, 7}, {50, 0, 7}}, -3600, skip, true},
        {"a big turn kept when the next second turns as well",
         {{50, 900, 0}, {50, 1150, 7}, {50, 1100, 7}, {50, 1100, 7}}, 1150, 1100, false},
        {"a single-second spike is set back", {{50, 900, 0}, {50, 1150, 7}, {50, 950, 7}, {50, 950, 7}}, 900, 950,
         false},
        {"a wobble below 20 is set back", {{50, 900, 0}, {50, 915, 7}, {50, 930, 7}, {50, 930, 7}}, 900, 930, false},
        {"a short move at low speed kept when the next second agrees",
         {{15, 900, 0}, {15, 980, 2}, {15, 960, 7}, {15, 960, 7}}, 980, skip, false},
        {"a short move at low speed set back when the next second is slow",
         {{15, 900, 0}, {15, 980, 2}, {8, 960, 7}, {15, 960, 7}}, 900, skip, false},
        {"a short move above 20 is set back at once", {{25, 900, 0}, {25, 980, 2}, {25, 980, 7}, {25, 980, 7}}, 900,
         skip, false},
        {"north wrap counts as the plain difference", {{50, 3590, 0}, {50, 10, 7}, {50, 3580, 7}, {50, 3580, 7}},
         3590, skip, false},
        {"the same position takes the last heading", {{50, 900, 0}, {50, 1000, 0}, {50, 1000, 7}, {50, 1000, 7}}, 900,
         skip, false},
    };
    for (const auto& c : cases) {
        GeneralData h = Kind(100);
        OpDataPageArray pages = Track(c.seconds);
        // The clean-up overwrites the track in place, so both original positions must be read
        // before the call.
        const qint32 lat1 = pages[1].Latitude[1];
        const qint32 lat2 = pages[1].Latitude[2];
        CleanGpsTrack(h, pages);
        EXPECT_EQ(pages[1].Direction[2], c.heading) << c.what;
        if (c.nextHeading != skip) {
            EXPECT_EQ(pages[1].Direction[3], c.nextHeading) << c.what;
        }
        EXPECT_EQ(pages[1].Latitude[2], c.held ? lat1 : lat2) << c.what;
        EXPECT_EQ(pages[1].Longitude[2], kLon0) << c.what;
    }
}

TEST(GpsTrackLogger, LastSecondKeepsItsHeadingAndPagesJoin)
{
    // The last second of the trip, on page 2, keeps its recorded turn.
    OpDataPageArray pages = Track({{50, 900, 0}, {50, 900, 7}});
    // Its latitude step of 14 places this second 7 units beyond the end of page 1, so it has moved
    // and the rule for an unchanged position does not apply.
    OpDataPageArray second = Track({{50, 1500, 14}});
    pages.push_back(second[1]);
    GeneralData h = Kind(100);
    CleanGpsTrack(h, pages);
    // The turn from 900 to 1500 has no following second to be judged by, so it is left as
    // recorded.
    EXPECT_EQ(pages[2].Direction[1], 1500);

    // ...unless it stands where the last second was.
    OpDataPageArray same = Track({{50, 900, 0}, {50, 900, 7}, {50, 1500, 0}});
    CleanGpsTrack(h, same);
    EXPECT_EQ(same[1].Direction[3], 900);
}

TEST(GpsTrackCard, LastGoodFixIsHeld)
{
    // The speed is 0 throughout, yet the position of second 5 is still accepted: card data is not
    // held for standing still as logger data is.
    OpDataPageArray pages = Track({{0, 0, 0}, {0, 0, 0}, {0, 900, 0}, {0, 3600, 5}, {0, 900, 5}});
    OpDataPage& p = pages[1];
    // No fix in the first two seconds; the fourth has a good position but heading 3600.
    p.Latitude[1] = p.Longitude[1] = 0;
    // Latitude and longitude both 0 mean no fix.
    p.Latitude[2] = p.Longitude[2] = 0;
    GeneralData h = Kind(0);
    CleanGpsTrack(h, pages);
    // There is no earlier good fix to hold here, so the leading seconds keep their zeros.
    EXPECT_EQ(p.Latitude[2], 0);
    EXPECT_EQ(p.Latitude[3], kLat0);
    EXPECT_EQ(p.Latitude[4], kLat0);   // took the last position
    EXPECT_EQ(p.Longitude[4], kLon0);
    // Holding second 4 does not affect second 5, which keeps its own position, 10 units north of
    // the start.
    EXPECT_EQ(p.Latitude[5], kLat0 + 10);
    // The box counts from the first fix on.
    EXPECT_DOUBLE_EQ(h.LatitudeRange[1], FormatDmsText(kLat0).toDouble());
    EXPECT_DOUBLE_EQ(h.LatitudeRange[2], FormatDmsText(kLat0 + 10).toDouble());
    EXPECT_DOUBLE_EQ(h.LatitudeRange[0], FormatDmsText(kLat0 + 5).toDouble());
    EXPECT_DOUBLE_EQ(h.LongitudeRange[0], FormatDmsText(kLon0).toDouble());
}

TEST(GpsTrackBox, CentreMinimumMaximumAndEmpty)
{
    // The latitudes lie 0, 7 and 15 units from kLat0. Range element 0 is the centre, 1 the minimum
    // and 2 the maximum. The centre is taken in whole units before conversion: 15 / 2 gives 7, and
    // the longitude span of 3 gives 1.
    OpDataPageArray pages = Track({{50, 900, 0}, {50, 900, 7}, {50, 900, 8}});
    pages[1].Longitude[3] = kLon0 + 3;
    GeneralData h = Kind(100);
    CleanGpsTrack(h, pages);
    EXPECT_DOUBLE_EQ(h.LatitudeRange[1], FormatDmsText(kLat0).toDouble());
    EXPECT_DOUBLE_EQ(h.LatitudeRange[2], FormatDmsText(kLat0 + 15).toDouble());
    EXPECT_DOUBLE_EQ(h.LatitudeRange[0], FormatDmsText(kLat0 + 7).toDouble());   // remainder dropped
    EXPECT_DOUBLE_EQ(h.LongitudeRange[2], FormatDmsText(kLon0 + 3).toDouble());
    EXPECT_DOUBLE_EQ(h.LongitudeRange[0], FormatDmsText(kLon0 + 1).toDouble());
    // 2130418 is 2130.418 minutes, or 35 degrees 30.418 minutes. The fraction .418 is 25.08
    // seconds, and degrees, minutes and seconds are written one after the other as 35.302508.
    EXPECT_DOUBLE_EQ(FormatDmsText(2130418).toDouble(), 35.302508);

    // Without a single fix the box has no minimum or maximum to take, and all three values must
    // stay 0.
    OpDataPageArray none = Track({{0, 0, 0}, {0, 0, 0}});
    none[1].Latitude.assign(3, 0);
    none[1].Longitude.assign(3, 0);
    GeneralData empty = Kind(0);
    CleanGpsTrack(empty, none);
    EXPECT_EQ(empty.LatitudeRange, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(empty.LongitudeRange, (std::array<double, 3>{0, 0, 0}));

    // Verification data is left alone.
    OpDataPageArray kept = Track({{50, 900, 0}, {0, 4000, 7}});
    GeneralData verification = Kind(90);
    CleanGpsTrack(verification, kept);
    // Heading 4000 at speed 0 would be replaced in logger data, so an unchanged value shows that
    // the kind was respected.
    EXPECT_EQ(kept[1].Direction[2], 4000);
}

} // namespace
