#pragma once
// The chart's keys, worked out without a window: arrows step the cursor, S and E mark a
// section, Esc clears it, H marks a road-category point, W writes the marked points and C
// clears every road category. The main window gathers the state and carries out the step.
#include <QtGlobal>
#include <qnamespace.h>
#include <functional>

struct ChartKeyState {
    bool TripOpen = false;
    double CursorSecond = 0;      // the cursor line's second
    double ScaleLeft = 0;
    double ScaleWidth = 0;        // visible span plus the right margin
    bool PointerOnChart = false;  // the mouse pointer over the chart picture
    qint32 PageStartSecond = 0;
    qint32 PageSamples = 0;       // per-second samples of the shown page
    bool SearchDialogLoaded = false;
    bool LoggerTrip = false;      // data kind 100 or more
};

enum class ChartKeyAction {
    None,
    MoveCursor,        // the pointer-move steps at Second
    OpenSection,       // S
    CloseSection,      // E
    ClearSection,      // Esc
    MarkRoadPoint,     // H
    WriteRoadPoints,   // W
    ClearRoadPoints,   // C
};

struct ChartKeyStep {
    ChartKeyAction Action = ChartKeyAction::None;
    qint32 Second = 0;
};

// What a key press does; None for any other key or when a gate refuses it.
ChartKeyStep ChartKeyFor(int key, Qt::KeyboardModifiers modifiers, const ChartKeyState& state);

// The road-category editing behind H, W and C. The main window uses its road-category editor;
// tests install their own.
struct RoadCategoryKeyHooks {
    // Checks and confirms a point at the second; true with event code 24 or 25 when accepted.
    std::function<bool(qint32 second, int& eventCode)> AddRoadCategoryPoint;
    // Appends the accepted point of the shown page to the marked points.
    std::function<void(qint32 second, qint32 page, int eventCode)> MakeRoadCategoryEvent;
    // Number of points marked and not yet written.
    std::function<int()> MarkedPointCount;
    // Replaces the trip's stored road categories by the marked points and recalculates, in one
    // transaction; true when the stored ones changed.
    std::function<bool()> WriteRoadCategories;
    // Removes the trip's stored road categories (and with true the marked points) and
    // recalculates.
    std::function<bool(bool clearMarked)> DeleteRoadCategories;
};
void SetRoadCategoryKeyHooks(RoadCategoryKeyHooks hooks);
