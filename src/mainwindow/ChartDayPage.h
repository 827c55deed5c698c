#pragma once
// Showing a day page of the loaded trip: the page captions and PageStartSecond; for a newly
// opened trip the header captions, the driver list, the fuel scale and the view menus that
// suit the trip's data kind; and the long-stop marks of GPS-logger trips. The running distance
// count is FillDistanceTotal (trip/DistanceTotal.h).
#include "trip/TripData.h"

#include <QString>
#include <array>
#include <utility>
#include <vector>

// Visibility of the menu entries that depend on the trip's data kind.
struct ChartMenuStates {
    bool menPrintPreview1 = true;   // "温度" print preview
    bool menPrTemp = true;          // "温度" printing
    bool menEventPrint = true;      // "イベント" printing
    bool menViewData1 = true;       // "エンジン回転数"
    bool menViewData4 = true;       // "消費燃料"
    bool menViewData5 = true;       // "瞬間燃費"
    bool menViewEventData = true;   // "イベント"
    bool menChartTemp = true;       // "温度" submenu
    bool menViewTempData2 = true;   // "温度3"
    bool menViewTempData3 = true;   // "温度4"
    bool menChartGSen = true;       // "Gセンサ" submenu
    bool menViewData6Enabled = false;   // "ﾄﾞﾗｲﾌﾞﾚｺｰﾀﾞ再生"
};

// Nothing in the GPS-logger model (systemModel 1). Entries hidden for one kind are shown again
// for kinds 0 and 1, so a verification trip does not hide the event entries for the rest of
// the run.
void ApplyMenusByDataKind(ChartMenuStates& menus, int dataKind, int systemModel);

// Fuel scale label i (1..7): i / 7 of the trip's fuel in litres, rounded (halves to even).
std::array<QString, 7> FuelScaleLabels(double tripFuel);

struct DriverEntry {
    QString Text;        // the name, or the identifier when the name is empty
    qint32 DriverID = 0; // item data
};
std::vector<DriverEntry> DriverEntries(const GeneralData& header);

struct TripHeaderCaptions {
    QString txtDate, txtTruckNo;
    std::vector<DriverEntry> Drivers;
    int SelectedDriver = -1;
    std::array<QString, 7> FlowScale;
};

struct DayPageCaptions {
    QString PageNo, RecDate, lblPointDay, RecStart, RecEnd;
};

// Second of the day of the page's first sample.
qint32 PageStartSecondOf(const OpDataPage& page);

// The steps of showing page CurrentPage (set to 1 for a new trip): fills the captions, the
// header captions and menus for a new trip, and PageStartSecond. False (nothing further done)
// when the page does not exist. The 24-hour reset is the caller's (it redraws).
bool LoadDayPage(TripRecords& trip, bool newTrip, ChartMenuStates& menus, int systemModel,
                 DayPageCaptions& page, TripHeaderCaptions& header);

// GPS-logger trips: every run of more than IdleStart minutes of stop samples (speed 0 at a
// valid heading), counted across pages, is marked on in the road strip (kind 25); marks add
// to what the strip holds. The minutes are multiplied in 32 bits.
void MarkGpsLongStops(const GeneralData& header, OpDataPageArray& pages, qint32 idleStartMinutes);
