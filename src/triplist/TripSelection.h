#pragma once
// Selection of trip-list rows, kept in the rows so that it survives paging and sorting: plain,
// Shift and Ctrl clicks, the count with its status text and the buttons it enables, and the
// filling of the program-wide comparison record for the multi-trip read.
#include "triplist/TripListRow.h"

#include <QString>
#include <utility>
#include <vector>

struct MultiTripSelection;

// Plain click on row c: only c is selected; the anchor moves to c.
void SelectOnly(TripRows& rows, int c, int& anchor);
// Shift click on row c: exactly the rows from the anchor to c (either direction) are selected.
void SelectRange(TripRows& rows, int anchor, int c);
// Ctrl click: the visible page's rows take the list items' states (row index, selected);
// rows on other pages keep theirs.
void TakePageMarks(TripRows& rows, const std::vector<std::pair<int, bool>>& visible);

struct SelectionCount {
    int Selected = 0;
    bool MultiReady = false;   // 2 to 15 selected
};
SelectionCount CountSelectedRows(const TripRows& rows);
// "全N件 ／ 選択k件", or "全N件" when nothing is selected.
QString SelectionStatusText(int rowCount, int selected);

struct SelectionButtons {
    bool MultiReadVisible = false;   // 複数読込
    bool SingleTripEnabled = false;  // 実行, 日報, the entry forms, 修正
    bool DeleteEnabled = false;      // 削除
};
SelectionButtons ButtonsForSelection(int selected);

constexpr int kMaxComparedTrips = 15;
// Colour of compared trip k (1..15) as 0x00BBGGRR; entries 3 and 10 are the same green.
qint32 MultiTripPaletteColor(int k);
// Fills Count, CountCopy, IDs, Colors, Labels and IdTexts from the selected rows in list order
// (at most 15).
void FillMultiTripSelection(const TripRows& rows, MultiTripSelection& selection);
