#pragma once
// The operator's expressway sections of a recorder trip (keys H, W and C of the chart): points
// are placed at the cursor one after the other into a pending list (H), then the whole list
// replaces the trip's stored sections (W), or every section is removed (C).
//
// W and C change the stored events and the statistics that depend on them together: the
// removal of the trip's events 24 and 25, the insertion of the pending points and the
// recalculation's write-back run in one transaction, so stored figures never contradict stored
// events. A failure rolls all of it back and puts the loaded trip's events, its expressway
// strip, its header and the pending points back as they were.
//
// Logger trips (data kind 100 and above) cannot be edited: their expressway strip marks long
// stops.
#include "trip/TripData.h"
#include "trip/TripStatistics.h"

#include <functional>

class DbConnection;

class RoadCategoryEditor {
public:
    using SettingsSource = std::function<RecalcSettings()>;
    // The program's trip, connection and measurement settings.
    RoadCategoryEditor();
    RoadCategoryEditor(TripRecords& trip, DbConnection& db, SettingsSource settings);

    // A trip is loaded and it is a recorder's (data kind below 100).
    bool Editable() const;

    // Entries 1..n in ascending time; CurrentDist holds each entry's order of entry.
    const EventDataArray& PendingRoadPoints() const { return pending_; }
    // Empties the pending list (the trip view was cleared).
    void ClearPendingRoadPoints();

    // ---- The keys; nothing for a trip that is not Editable -------------------------------
    // H: asks and checks a point at the cursor second, then adds it.
    void KeyH(qint32 second);
    // W: refuses an odd number of points, asks, then writes. True when the stored sections
    // changed (the caller redraws and refreshes the summary windows). Nothing when no point
    // is pending.
    bool KeyW();
    // C: asks, then removes every section. True when they were removed.
    bool KeyC();

    // ---- The operations the keys run ------------------------------------------------------
    // Asks whether to add a point at `second` of the shown page and checks it against the
    // pending points; true with its event number (24 entry, 25 exit).
    bool ValidateRoadCategoryPoint(qint32 second, qint32& eventNo);
    // Adds the point (position and driver of the page at that second) and sorts the list.
    void AddRoadCategoryPoint(qint32 second, qint32 page, qint32 eventNo);
    // Replaces the stored sections by the pending list and recalculates; true on success, when
    // the pending list is emptied. False for an empty list.
    bool WriteRoadCategories();
    // Removes the stored sections and recalculates; with alsoPending the pending list too.
    bool DeleteRoadCategories(bool alsoPending);
    // The loaded trip without sections: strips of kind 25 zeroed, events 24 and 25 dropped.
    void RemoveRoadCategoryEvents();

    // The moment of `second` on the shown page's day (a second past 24 hours is the next day).
    QDateTime PointTime(qint32 second) const;

private:
    bool replaceSections(bool writePending, bool alsoPending);

    TripRecords& trip_;
    DbConnection& db_;
    SettingsSource settings_;
    EventDataArray pending_ = EmptyArray<EventData>();
};
