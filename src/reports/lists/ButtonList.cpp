/*
 * Lists event-button presses per driver in a workbook. Printing first reloads the shared place
 * list, then reads the query result into plain rows whose press time and place are already text,
 * and last writes those rows to the data sheet. The print sheet is laid out from the same column
 * table as the template. The place list is static state, so it has to be loaded before presses are
 * named from it.
 */
#include "reports/lists/ButtonList.h"

#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/MainScreenInterface.h"
#include "core/ValueConverters.h"
#include "reports/DriverGroupList.h"
#include "reports/lists/ListSheets.h"

#include <QStringList>

namespace mdlPrintButtonList {

namespace {

const QString kTitle = QStringLiteral("乗務員別ボタン一覧表");

// The order must match the values WriteLines puts into columns A to E. Template and print layout
// share this table, so a width or format is changed in one place.
const QList<ListSheets::Column>& Columns()
{
    static const QList<ListSheets::Column> columns{
        // Wide enough for the full-width month heading above it on one line.
        {QStringLiteral("運行日"), 21, {}},
        {QStringLiteral("乗務員"), 14, {}},
        {QStringLiteral("日時"), 19, {}},
        {QStringLiteral("場所"), 30, {}},
        {QStringLiteral("運行ID"), 9, QStringLiteral("0")},
    };
    return columns;
}

} // namespace

QString PressPlaceName(const PlaceList& places, const DbReader& r)
{
    const qint32 placeId = ToLong(NzNumber(r.value(QStringLiteral("PlaceID"))));
    const QVariant lat = r.value(QStringLiteral("Latitude"));
    const QVariant lon = r.value(QStringLiteral("Longitude"));
    if (lat.isNull() || lon.isNull()) {
        // Entry 0 is the blank one that ButtonListPlaces starts with, so index 0 counts as no
        // place found.
        const int32_t index = FindPlaceIndex(places, placeId);
        return index > 0 ? places[size_t(index)].Name : QStringLiteral("GPS未捕捉");
    }
    // Without a main screen the lookup returns false and leaves the text alone, so no address is
    // supplied.
    const PlaceAddressLookup address = [](int32_t latitude, int32_t longitude, QString* text) {
        MainScreenInterface* screen = TheMainScreen();
        return screen && screen->GetAddress(latitude, longitude, *text);
    };
    return GetPlaceName(places, placeId, qint32(lat.toLongLong()), qint32(lon.toLongLong()),
                        TheConfig().MapConfig.Radius, address, nullptr);
}

// Hands out the one shared list and does no loading itself; PrintDriverButtonList refreshes it.
// The single blank entry means that entry 0 exists even before the first load.
PlaceList& ButtonListPlaces()
{
    static PlaceList places{PlaceData{}};
    return places;
}

ListQuery GetButtonListSql(const BatchCondition& condition)
{
    const QStringList columns{QStringLiteral("E.Date AS EventDate"), QStringLiteral("E.Latitude"),
                              QStringLiteral("E.Longitude"), QStringLiteral("E.PlaceID")};
    // An inner join, so a trip without a press gives no line.
    const QStringList joins{QStringLiteral("INNER JOIN EventLog AS E"), QStringLiteral("ON E.GeneralID=G.ID"),
                            // Deleted presses are not listed.
                            QStringLiteral("AND E.EventNo=51 AND E.REC_DelFlag=0")};
    return ListReport::DriverTripsQuery(condition, columns, joins, false, QStringLiteral("D.ID, G.StartTime, E.Date"));
}

// Empties rows at the start and again on failure, so the caller is not left with part of a list.
bool ReadGeneral(const ListQuery& query, std::vector<ButtonPressRow>& rows, clsAlarmLong* progMax, clsAlarmLong* progStep)
{
    rows.clear();
    const bool ok = ListReport::ReadRows(query, QStringLiteral("該当データがありません。"), progMax, progStep,
                                         [&rows](const DbReader& r) {
        ButtonPressRow row;
        row.ID = ToLong(NzNumber(r.value(QStringLiteral("ID"))));
        row.StartTime = NzDate(r.value(QStringLiteral("StartTime")));
        row.DriverName = NzText(r.value(QStringLiteral("DriverName")));
        const QVariant when = r.value(QStringLiteral("EventDate"));
        // A press without a time leaves both texts empty, even if it has coordinates, but its line
        // is still listed.
        if (!when.isNull()) {
            row.EventDateText = NzDate(when).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
            row.PlaceName = PressPlaceName(ButtonListPlaces(), r);
        }
        rows.push_back(std::move(row));
    });
    if (!ok)
        rows.clear();
    return ok;
}

void WriteLines(const BatchCondition& condition, const std::vector<ButtonPressRow>& rows, Worksheet& data,
                Worksheet& print, clsAlarmLong* progStep)
{
    print.setValue(1, 2, kTitle);
    print.setValue(1, 1, ListReport::MonthHeading(condition.ToDate));
    int row = ListSheets::kFirstDataRow;
    for (const ButtonPressRow& p : rows) {
        // In Excel a leading apostrophe marks a cell as text, so the press time is not turned into
        // a date value and a place name such as "1-2" stays as written.
        data.setValues(row, 1, {{p.StartTime.toString(QStringLiteral("yyyy/MM/dd")), p.DriverName,
                                 QString(QLatin1Char('\'') + p.EventDateText),
                                 QString(QLatin1Char('\'') + p.PlaceName), p.ID}});
        ++row;
        ListReport::Step(progStep);
    }
    // Ends the data: three presses from row 11 put the star in row 14, and an empty list puts it
    // in row 11.
    data.setValue(row, 1, QStringLiteral("*"));
}

void WriteDriverButtonList(const BatchCondition& condition, const std::vector<ButtonPressRow>& rows,
                           clsAlarmLong* progStep)
{
    ListReport::WriteList(kTemplateFile, progStep,
                          [&](Worksheet& data, Worksheet& print) { WriteLines(condition, rows, data, print, progStep); });
}

void PrintDriverButtonList(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progStep)
{
    // Places registered since the last list are found.
    LoadPlaces(TheDb(), ButtonListPlaces());
    std::vector<ButtonPressRow> rows;
    // Both steps work on the same local rows by reference: the first fills them and reports
    // success, the second writes them.
    ListReport::RunList([&] { return ReadGeneral(GetButtonListSql(condition), rows, progMax, progStep); },
                        [&] { WriteDriverButtonList(condition, rows, progStep); });
}

std::unique_ptr<Workbook> ButtonListTemplate()
{
    return ListSheets::MakeTemplate(QString::fromUtf8(kDefinition), kTitle, Columns());
}

void LayoutPrintSheet(Workbook& book, Worksheet& activated)
{
    ListSheets::LayoutLines(book, activated, Columns());
}

} // namespace mdlPrintButtonList

// Hands over functions, not a finished workbook, so registering builds no sheet. The row constants
// are those the writer and the layout use, which keeps the marks in step with them.
void RegisterButtonListTemplates()
{
    ListReport::AddTemplate({QString::fromUtf8(mdlPrintButtonList::kTemplateFile), QString::fromUtf8(mdlPrintButtonList::kDefinition),
                             mdlPrintButtonList::ButtonListTemplate, mdlPrintButtonList::LayoutPrintSheet,
                             ListReport::ListMarks(ListSheets::kFirstPrintRow, ListSheets::kFirstDataRow),
                             ListReport::ListFilled(ListSheets::kFirstPrintRow)});
}
