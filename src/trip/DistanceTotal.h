#pragma once
// The running distance count of a loaded trip, which the main window fills after a load.
#include "trip/TripData.h"

// The wrapping 16-bit distance counter as a running count: each value read as unsigned 16-bit
// plus an offset that grows by 65536 whenever the sum would fall below the previous result
// (the first comparison is against the first value read as signed).
class DistanceCounter {
public:
    qint64 next(qint16 raw)
    {
        if (first_) {
            previous_ = raw;
            first_ = false;
        }
        qint64 v = qint64(quint16(raw)) + offset_;
        if (v < previous_) {
            offset_ += 65536;
            v += 65536;
        }
        previous_ = v;
        return v;
    }

private:
    qint64 offset_ = 0;
    qint64 previous_ = 0;
    bool first_ = true;
};

// For every page and every Distance element from index 1, the running count of DistanceCounter
// across the pages.
void FillDistanceTotal(OpDataPageArray& pages);
