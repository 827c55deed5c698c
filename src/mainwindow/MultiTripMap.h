#pragma once
// The plain parts of opening trips and of the route map's two layouts: which road the Open
// command takes after the trip list closed, the map toolbar of each layout, the legend slots
// of a comparison, and the box around the compared trips.
#include "core/GlobalConfig.h"
#include "coregui/RouteMapInterface.h"
#include "trip/TripData.h"

#include <QString>
#include <utility>
#include <vector>

enum class OpenRoad {
    SingleTrip,   // one trip (or none: the list was closed)
    MultiTrip,    // a new comparison was chosen
    Nothing,      // a comparison is in force and the list was closed without a new one
};
OpenRoad ChooseOpenRoad(qint32 count, qint32 countCopy);

// The map toolbar buttons a layout sets, in toolbar order. The multi-trip layout leaves the
// scroll, whole-route and rotate buttons as they are.
std::vector<std::pair<QString, bool>> MapToolbarVisibility(bool single, int systemModel, bool useTemporarilyStop);

constexpr int kMapLegendSlots = 15;
// Legend slot 0..14 of the comparison: trips 1..CountCopy in their colours, the rest hidden.
MapLegendSlot LegendSlotFor(const MultiTripSelection& selection, int slot);

// The comparison's box: the first trip loaded sets it, every trip widens it.
void WidenMultiTripBox(MultiTripSelection& selection, const GeneralData& trip, bool first);
// Element 0 of both ranges: the middle of minimum and maximum, in whole 1/1000 minutes.
void CentreMultiTripBox(MultiTripSelection& selection);

// The place-display flags turned on for a comparison's build and put back afterwards, on
// every path out of it.
class PlaceFlagsGuard {
public:
    explicit PlaceFlagsGuard(std::array<bool, 3>& flags) : flags_(flags), saved_(flags) { flags_ = {true, true, true}; }
    ~PlaceFlagsGuard() { flags_ = saved_; }
    const std::array<bool, 3>& saved() const { return saved_; }
    PlaceFlagsGuard(const PlaceFlagsGuard&) = delete;
    PlaceFlagsGuard& operator=(const PlaceFlagsGuard&) = delete;

private:
    std::array<bool, 3>& flags_;
    std::array<bool, 3> saved_;
};
