#pragma once
// The list's columns per layout (caption, width in twips, alignment) and the text each column
// shows for a row.
#include "triplist/TripListRow.h"

#include <QString>
#include <Qt>
#include <vector>

struct TripListColumn {
    QString Caption;
    int WidthTwips = 0;
    Qt::Alignment Align = Qt::AlignLeft;
};

// Columns 1..n of the layout; the last is the hidden index column (no caption, width 0).
std::vector<TripListColumn> TripListColumns(const TripListOptions& options);

// "yyyy/mm/dd～yyyy/mm/dd" of the trip's start and end.
QString TripPeriodText(const TripListRow& row);
// "0.000" of the wave index, "---" when it is negative.
QString WaveIndexText(float waveIndex);
// A stored decimal text formatted "0.0"; empty stays empty, a text that is no number stays as it is.
QString DecimalText1(const QString& stored);

// The text of list column col (1-based, the index column excluded) for the row.
QString TripCellText(const TripListRow& row, int col, const TripListOptions& options);
