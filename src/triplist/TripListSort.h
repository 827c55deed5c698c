#pragma once
// The in-memory sort of the trip list by any column: the key of each column per layout, and
// rows with equal keys ordered by trip ID, largest first, in both directions.
#include "triplist/TripListRow.h"

#include <QDateTime>
#include <QString>
#include <variant>

// Numbers compare by value, date-times by time, texts by UTF-16 code unit (no locale).
using TripSortKey = std::variant<qint64, double, QDateTime, QString>;

// The key of row for the list column at position col (1-based).
TripSortKey TripSortKeyOf(const TripListRow& row, int col, const TripListOptions& options);

// Sorts rows[first..last] by column col, ascending or descending.
void SortTripRows(TripRows& rows, const TripListOptions& options, int col, int first, int last, bool ascending);
