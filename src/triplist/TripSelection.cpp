/*
 * Keeps the list's selection in the Selected flag of the rows. The click functions write the
 * flags; counting and the filling of the comparison record read them back, starting at row 1
 * because element 0 is no row.
 */
#include "triplist/TripSelection.h"

#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"

#include <QByteArray>
#include <algorithm>

void SelectOnly(TripRows& rows, int c, int& anchor)
{
    for (TripListRow& r : rows)
        r.Selected = false;
    if (c >= 1 && c <= TripRowCount(rows))
        rows[size_t(c)].Selected = true;
    // The anchor takes c even when c is no row; SelectRange clamps it later.
    anchor = c;
}

void SelectRange(TripRows& rows, int anchor, int c)
{
    for (TripListRow& r : rows)
        r.Selected = false;
    const int n = TripRowCount(rows);
    // Anchor 5 and click 2 select 2 to 5; with 6 rows, anchor 8 and click 4 select 4 to 6.
    const int lo = std::max(1, std::min(anchor, c));
    const int hi = std::min(n, std::max(anchor, c));
    for (int i = lo; i <= hi; ++i)
        rows[size_t(i)].Selected = true;
}

void TakePageMarks(TripRows& rows, const std::vector<std::pair<int, bool>>& visible)
{
    const int n = TripRowCount(rows);
    for (const auto& [index, selected] : visible)
        if (index >= 1 && index <= n)
            rows[size_t(index)].Selected = selected;
}

SelectionCount CountSelectedRows(const TripRows& rows)
{
    SelectionCount c;
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].Selected)
            ++c.Selected;
    c.MultiReady = c.Selected >= 2 && c.Selected <= kMaxComparedTrips;
    return c;
}

QString SelectionStatusText(int rowCount, int selected)
{
    QString text = QStringLiteral("全%1件").arg(rowCount);
    if (selected > 0)
        text += QStringLiteral(" ／ 選択%1件").arg(selected);
    return text;
}

SelectionButtons ButtonsForSelection(int k)
{
    // One row gives {false, true, true}; sixteen give {false, false, true}, so deleting has no
    // upper limit.
    return {k >= 2 && k <= kMaxComparedTrips, k == 1, k >= 1};
}

qint32 MultiTripPaletteColor(int k)
{
    // Each entry takes seven characters, six digits and a comma, so k = 2 reads from offset 7:
    // FFCC00.
    static const char* const palette =
        "0000FF,FFCC00,008000,00FFFF,00FF00,CC6600,CC99FF,660066,FFCC99,008000,663399,00CCFF,0066FF,8080FF,800080";
    if (k < 1 || k > kMaxComparedTrips)
        return 0;
    // The digits are written blue, green, red, so the number is the colour value itself.
    return qint32(QByteArray(palette + (k - 1) * 7, 6).toUInt(nullptr, 16));
}

void FillMultiTripSelection(const TripRows& rows, MultiTripSelection& s)
{
    s.Count = 0;
    for (size_t i = 1; i < rows.size() && s.Count < kMaxComparedTrips; ++i) {
        const TripListRow& r = rows[i];
        if (!r.Selected)
            continue;
        // The arrays are filled from index 1. Entries above Count keep their former contents, so
        // Count bounds what is valid.
        const size_t k = size_t(++s.Count);
        s.IDs[k] = r.ID;
        s.Colors[k] = MultiTripPaletteColor(int(k));
        s.Labels[k] = FormatDateText(r.StartTime.date()) + QStringLiteral("～") + FormatDateText(r.EndTime.date())
            + QStringLiteral("／") + r.Name;
        s.IdTexts[k] = QString::number(r.ID);
    }
    s.CountCopy = s.Count;
}
