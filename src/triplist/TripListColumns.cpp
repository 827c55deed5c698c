/*
 * Defines what the trip list shows: the columns of each layout and the text of each cell. The two
 * halves are tied only by position, since the case numbers in TripCellText are the one-based
 * places in the vector TripListColumns returns. A column added, moved or removed in one must be
 * changed in the other, and also in TripListOptions::columnCount and idColumn. The small
 * formatters serve the CSV export as well, so the file shows values as the list does.
 */
#include "triplist/TripListColumns.h"

#include "core/ValueConverters.h"

namespace {
constexpr Qt::Alignment L = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment R = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment C = Qt::AlignHCenter | Qt::AlignVCenter;
} // namespace

// DeliveryResults and HighwayDistance have their own complete sets of 12 columns. SupplyFuel and
// Standard share the first six and the closing three and differ in columns 7 and 8, which makes
// 11.
std::vector<TripListColumn> TripListColumns(const TripListOptions& o)
{
    switch (o.layout()) {
    case TripListLayout::DeliveryResults:
        return {{QStringLiteral("運行期間"), 2120, L},     {QStringLiteral("車両番号"), 1600, L},
                {QStringLiteral("乗務員"), 1280, L},       {QStringLiteral("ID"), 600, C},
                {QStringLiteral("波状指数"), 900, R},      {QStringLiteral("走行距離(km)"), 1280, R},
                {QStringLiteral("消費燃料(L)"), 1140, R},  {QStringLiteral("燃費(km/L)"), 1080, R},
                {QStringLiteral("ｱｲﾄﾞﾘﾝｸﾞ率(%)"), 1280, R}, {QStringLiteral("配送指示番号"), 1260, L},
                {QStringLiteral("取込み日"), 1110, L},     {QString(), 0, L}};
    case TripListLayout::HighwayDistance:
        // The blank column of width 0 in front moves the ID to column 2, where idColumn expects it
        // in this layout.
        return {{QString(), 0, L},                         {QStringLiteral(" ID"), 650, C},
                {QStringLiteral("運行期間"), 2160, L},     {QStringLiteral("部署"), 1700, L},
                {QStringLiteral("乗務員"), 1280, L},       {QStringLiteral("車両番号"), 1530, L},
                {QStringLiteral("波状指数"), 900, R},      {QStringLiteral("走行時間"), 900, R},
                {QStringLiteral("走行距離(km)"), 1280, R}, {QStringLiteral("高速道路距離"), 1260, R},
                {QStringLiteral("取込み日"), 1080, L},     {QString(), 0, L}};
    case TripListLayout::SupplyFuel:
    case TripListLayout::Standard:
        break;
    }
    std::vector<TripListColumn> cols{{QStringLiteral("運行期間"), 2180, L}, {QStringLiteral("車両番号"), 1600, L},
                                     {QStringLiteral("乗務員"), 1280, L},   {QStringLiteral("ID"), 650, C},
                                     {QStringLiteral("波状指数"), 960, R},  {QStringLiteral("走行距離(km)"), 1280, R}};
    // The empty second column keeps the idling rate at column 9 and the import date at 10, the
    // same places as in the Standard layout. Without it the shared cases of TripCellText would
    // show values one column off.
    if (o.layout() == TripListLayout::SupplyFuel) {
        cols.push_back({QStringLiteral("補給燃料(L)"), 1280, R});
        cols.push_back({QString(), 0, L});
    } else if (o.SystemModel == 1) {
        cols.push_back({QStringLiteral("急加速回数"), 1080, R});
        cols.push_back({QStringLiteral("急減速回数"), 1080, R});
    } else {
        cols.push_back({QStringLiteral("消費燃料(L)"), 1280, R});
        cols.push_back({QStringLiteral("燃費(km/L)"), 1080, R});
    }
    cols.push_back({QStringLiteral("ｱｲﾄﾞﾘﾝｸﾞ率(%)"), 1280, R});
    cols.push_back({QStringLiteral("取込み日"), 1200, L});
    cols.push_back({QString(), 0, L});
    return cols;
}

QString TripPeriodText(const TripListRow& r)
{
    return FormatDateText(r.StartTime.date()) + QStringLiteral("～") + FormatDateText(r.EndTime.date());
}

// ComputeWaveIndex gives -1 when there is nothing to compute from, which shows as dashes; a real
// index of 0 shows as "0.000".
QString WaveIndexText(float waveIndex)
{
    return waveIndex < 0 ? QStringLiteral("---") : FormatFixed(waveIndex, 3);
}

QString DecimalText1(const QString& stored)
{
    // Val would cut a text down to its leading number, so anything not wholly numeric is returned
    // before it gets there.
    if (stored.isEmpty() || !IsNumericText(stored))
        return stored;
    return FormatFixed(Val(stored), 1);
}

// Works from the general to the special: HighwayDistance has an order of its own and returns
// early, columns 1 to 6 are the same in the other layouts, and the later columns split by layout.
// A column without a case, such as the closing index column, gives an empty text.
QString TripCellText(const TripListRow& r, int col, const TripListOptions& o)
{
    const TripListLayout layout = o.layout();
    if (layout == TripListLayout::HighwayDistance) {
        switch (col) {
        case 1: return TripPeriodText(r);
        case 2: return QString::number(r.ID);
        case 3: return TripPeriodText(r);
        case 4: return r.BelongName;
        case 5: return r.Name;
        case 6: return r.RegNumber;
        case 7: return WaveIndexText(r.WaveIndex);
        case 8: return SecToHms(r.DrvTime);
        case 9: return FormatFixed(r.Distance, 1);
        case 10: return DecimalText1(r.DistHigh);
        case 11: return FormatDateText(r.InputDate.date());
        default: return QString();
        }
    }
    switch (col) {
    case 1: return TripPeriodText(r);
    case 2:
        // BBMode 2 is a mode for which BuildTripListSql sets no condition on Type, so both kinds
        // of vehicle can be listed together and the mark tells them apart. The DeliveryResults
        // layout shows the bare number.
        if (layout != TripListLayout::DeliveryResults && o.SystemModel == 1 && o.BBMode == 2 && r.IsBB)
            return r.RegNumber + QStringLiteral(" (BB)");
        return r.RegNumber;
    case 3: return r.Name;
    case 4: return QString::number(r.ID);
    case 5: return WaveIndexText(r.WaveIndex);
    case 6: return FormatFixed(r.Distance, 1);
    default: break;
    }
    // Returns for every column from 7 on, so the switch below serves only SupplyFuel and Standard.
    if (layout == TripListLayout::DeliveryResults) {
        switch (col) {
        case 7: return FormatFixed(r.AccFlow, 1);
        case 8: return FormatFixed(r.Mileage, 3);
        case 9: return FormatFixed(r.Idling, 2);
        case 10: return r.DeliveryInstNo;
        case 11: return FormatDateText(r.InputDate.date());
        default: return QString();
        }
    }
    switch (col) {
    case 7:
        if (layout == TripListLayout::SupplyFuel)
            return DecimalText1(r.SupplyFuel);
        // Must make the same choice by SystemModel as TripListColumns does for the captions, here
        // and in column 8.
        return o.SystemModel == 1 ? QString::number(r.Acceleration) : FormatFixed(r.AccFlow, 1);
    case 8:
        // Column 8 is the zero-width filler of this layout and has no value.
        if (layout == TripListLayout::SupplyFuel)
            return QString();
        return o.SystemModel == 1 ? QString::number(r.Deceleration) : FormatFixed(r.Mileage, 3);
    case 9: return FormatFixed(r.Idling, 2);
    case 10: return FormatDateText(r.InputDate.date());
    default: return QString();
    }
}
