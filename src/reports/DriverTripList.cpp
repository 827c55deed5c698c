#include "reports/DriverTripList.h"

#include "core/ValueConverters.h"

#include <QStringList>
#include <algorithm>

namespace mdlPrintJyomuList {

namespace {

const QString kTitle = QStringLiteral("乗務員別運行一覧表");
constexpr int kColumns = 6;

qint32 NzLong(const QVariant& v) { return ToLong(NzSingle(v)); }

} // namespace

ListQuery GetTripListSql(const BatchCondition& condition)
{
    const QStringList columns{
        QStringLiteral("G.ID"), QStringLiteral("D.ID AS DriverID"), QStringLiteral("D.Name AS DriverName"),
        QStringLiteral("G.StartTime"), QStringLiteral("G.Distance"), QStringLiteral("G.Acceleration"),
        QStringLiteral("G.Deceleration"), QStringLiteral("G.EnergyLoss20"), QStringLiteral("G.EnergyLoss40"),
        QStringLiteral("G.EnergyLoss60"), QStringLiteral("G.EnergyLoss80"), QStringLiteral("G.Dist20"),
        QStringLiteral("G.Dist40"), QStringLiteral("G.Dist60"), QStringLiteral("G.Dist80"),
        // Deleted presses are not counted.
        QStringLiteral("(Select Count(GeneralID) From EventLog Where GeneralID = G.ID AND EventNo = 51"
                       " AND REC_DelFlag = 0) AS EventCount")};
    ListQuery q;
    QStringList sql{QStringLiteral("SELECT"), columns.join(QStringLiteral(", ")),
                    QStringLiteral("FROM"), QStringLiteral("General AS G"), QStringLiteral("WITH (READPAST)"),
                    QStringLiteral("INNER JOIN DriversOfOp AS DOF"), QStringLiteral("WITH (READPAST)"),
                    QStringLiteral("ON DOF.GeneralID=G.ID AND DOF.Rec_DelFlag=0"),
                    QStringLiteral("INNER JOIN Drivers AS D"), QStringLiteral("ON D.ID=DOF.DriverID"),
                    QStringLiteral("INNER JOIN Trucks AS T"), QStringLiteral("ON T.ID=G.TruckID"),
                    QStringLiteral("WHERE"), QStringLiteral("G.StartTime"), QStringLiteral("BETWEEN ? AND ?"),
                    // Deleted trips are in no report.
                    QStringLiteral("AND G.Rec_DelFlag=0")};
    if (!condition.FromDate.isValid() || !condition.ToDate.isValid())
        return {};
    q.Params << condition.FromDate << condition.ToDate;
    if (condition.DriverID != 0) {
        sql << QStringLiteral("AND D.ID = ?");
        q.Params << condition.DriverID;
    }
    // The writer's grouping relies on this order.
    sql << QStringLiteral("ORDER BY") << QStringLiteral("D.ID, G.StartTime");
    q.Sql = sql.join(QLatin1Char(' '));
    return q;
}

void ApplyBandRule(WaveTripRow& row)
{
    row.EnergyLossTotal = 0;
    row.DistTotal = 0;
    const float losses[4] = {row.EnergyLoss20, row.EnergyLoss40, row.EnergyLoss60, row.EnergyLoss80};
    const float dists[4] = {row.Dist20, row.Dist40, row.Dist60, row.Dist80};
    for (int i = 0; i < 4; ++i) {
        if (dists[i] > 0 && losses[i] >= 0) {
            row.EnergyLossTotal += losses[i];
            row.DistTotal += dists[i];
        }
    }
}

float TripWaveIndex(const WaveTripRow& row)
{
    return row.DistTotal != 0 ? row.EnergyLossTotal / row.DistTotal : 0.0f;
}

bool ReadGeneral(const ListQuery& query, std::vector<WaveTripRow>& rows, clsAlarmLong* progMax, clsAlarmLong* progStep)
{
    rows.clear();
    const bool ok = ListReport::ReadRows(query, QStringLiteral("運行データがありません。"), progMax, progStep,
                                         [&rows](const DbReader& r) {
        WaveTripRow row;
        row.ID = NzLong(r.value(QStringLiteral("ID")));
        row.StartTime = NzDate(r.value(QStringLiteral("StartTime")));
        row.DriverID = NzLong(r.value(QStringLiteral("DriverID")));
        row.DriverName = NzText(r.value(QStringLiteral("DriverName")));
        row.Distance = NzSingle(r.value(QStringLiteral("Distance")));
        row.Acceleration = NzLong(r.value(QStringLiteral("Acceleration")));
        row.Deceleration = NzLong(r.value(QStringLiteral("Deceleration")));
        row.EventCount = NzLong(r.value(QStringLiteral("EventCount")));
        row.EnergyLoss20 = NzSingle(r.value(QStringLiteral("EnergyLoss20")));
        row.EnergyLoss40 = NzSingle(r.value(QStringLiteral("EnergyLoss40")));
        row.EnergyLoss60 = NzSingle(r.value(QStringLiteral("EnergyLoss60")));
        row.EnergyLoss80 = NzSingle(r.value(QStringLiteral("EnergyLoss80")));
        row.Dist20 = NzSingle(r.value(QStringLiteral("Dist20")));
        row.Dist40 = NzSingle(r.value(QStringLiteral("Dist40")));
        row.Dist60 = NzSingle(r.value(QStringLiteral("Dist60")));
        row.Dist80 = NzSingle(r.value(QStringLiteral("Dist80")));
        ApplyBandRule(row);
        rows.push_back(std::move(row));
    });
    if (!ok)
        rows.clear();
    return ok;
}

void WriteLines(const BatchCondition& condition, const std::vector<WaveTripRow>& rows, Worksheet& data, Worksheet& print,
                clsAlarmLong* progStep)
{
    const QString heading = ListReport::MonthHeading(condition.ToDate);
    print.setValue(1, 2, kTitle);
    print.setValue(1, 1, heading);
    data.setValue(2, 1, heading);
    data.setValue(3, 1, kTitle);

    int head = kFirstDataRow;
    size_t i = 0;
    while (i < rows.size()) {
        const qint32 driver = rows[i].DriverID;
        const QString name = rows[i].DriverName;
        qint32 trips = 0, rated = 0, acc = 0, dec = 0, events = 0;
        float distance = 0, waveSum = 0, lossSum = 0, distSum = 0;
        for (; i < rows.size() && rows[i].DriverID == driver; ++i) {
            const WaveTripRow& t = rows[i];
            const float wave = TripWaveIndex(t);
            ++trips;
            if (t.DistTotal != 0)
                ++rated;
            distance += t.Distance;
            acc += t.Acceleration;
            dec += t.Deceleration;
            events += t.EventCount;
            waveSum += wave;
            lossSum += t.EnergyLossTotal;
            distSum += t.DistTotal;
            data.setValues(head + trips, 1, {{t.StartTime.toString(QStringLiteral("yyyy/MM/dd")), double(t.Distance),
                                              t.Acceleration, t.Deceleration, double(wave), t.EventCount}});
            ListReport::Step(progStep);
        }
        float groupWave = 0;
        if (condition.WaveKind == 0)
            groupWave = distSum != 0 ? lossSum / distSum : 0.0f;
        else
            groupWave = rated != 0 ? waveSum / float(rated) : 0.0f;
        data.setValue(head, 1, name);
        data.setValue(head, 2, trips);
        data.setValues(head + trips + 1, 2, {{double(distance), acc, dec, double(groupWave), events}});
        head += trips + 2;
    }
    // The end mark: the row a next group would start on.
    data.setValue(head, 1, QString());
    data.setValue(head, 2, 0);
}

void WriteDriverTripList(const BatchCondition& condition, const std::vector<WaveTripRow>& rows, clsAlarmLong* progStep)
{
    ListReport::RunWriter(
        QString::fromUtf8(kTemplateFile),
        [&](Worksheet& data, Worksheet& print) { WriteLines(condition, rows, data, print, progStep); },
        ListReport::CancelHook(progStep));
}

void PrintDriverTripList(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progStep)
{
    std::vector<WaveTripRow> rows;
    try {
        if (ReadGeneral(GetTripListSql(condition), rows, progMax, progStep))
            WriteDriverTripList(condition, rows, progStep);
    } catch (...) {
        // Nothing of a failed list is kept.
    }
}

// ---- Template -------------------------------------------------------------------------------

namespace {

// The formats of one printed line's six cells.
struct LineFormats {
    CellFormat cells[kColumns];
};

LineFormats MakeLine(bool bold, const QColor& fill, BorderStyle top)
{
    const CellFormat base = ListReport::ListLineCell(bold, fill, top);
    LineFormats l;
    l.cells[0] = base;
    l.cells[1] = ListReport::NumberCell(base, "0.0");
    l.cells[2] = ListReport::NumberCell(base, "0");
    l.cells[3] = ListReport::NumberCell(base, "0");
    l.cells[4] = ListReport::NumberCell(base, "0.000");
    l.cells[5] = ListReport::NumberCell(base, "0");
    return l;
}

} // namespace

std::unique_ptr<Workbook> DriverTripListTemplate()
{
    ListReport::ListSheetLayout layout;
    layout.Definition = QString::fromUtf8(kDefinition);
    layout.Widths = {21, 13, 11, 11, 11, 11};
    layout.Captions = {QStringLiteral("乗務員／運行日"), QStringLiteral("走行距離(km)"), QStringLiteral("急加速(回)"),
                       QStringLiteral("急減速(回)"), QStringLiteral("波状指数"), QStringLiteral("ボタン(回)")};
    layout.DataCaptions = {QStringLiteral("日付／乗務員"), QStringLiteral("走行距離"), QStringLiteral("急加速"),
                           QStringLiteral("急減速"), QStringLiteral("波状指数"), QStringLiteral("ボタン")};
    layout.FirstPrintRow = kFirstPrintRow;
    layout.FirstDataRow = kFirstDataRow;
    return ListReport::MakeListTemplate(layout);
}

void LayoutPrintSheet(Workbook& book, Worksheet& activated)
{
    Worksheet* data = ListReport::BeginListLayout(book, activated, kFirstPrintRow, kColumns);
    if (!data)
        return;
    Worksheet& print = activated;
    static const LineFormats headLine = MakeLine(true, ExcelColorIndex(34), BorderStyle::Medium);
    static const LineFormats tripLine = MakeLine(false, QColor(), BorderStyle::Thin);
    static const LineFormats totalLine = MakeLine(true, QColor(), BorderStyle::Double);

    int out = kFirstPrintRow;
    for (int r = kFirstDataRow;; ++r, ++out) {
        const QVariant a = data->value(r, 1);
        const QVariant b = data->value(r, 2);
        const QVariant c = data->value(r, 3);
        const bool hasA = a.isValid() && !a.toString().isEmpty();
        if (!hasA && !c.isValid())
            break;   // the end mark, or nothing more
        const LineFormats* f;
        if (hasA && !c.isValid()) {
            f = &headLine;
            print.setValue(out, 1, a);
            print.setValue(out, 2, QStringLiteral("%1件").arg(b.toDouble()));
        } else {
            f = hasA ? &tripLine : &totalLine;
            print.setValue(out, 1, hasA ? a : QVariant(QStringLiteral("合計")));
            for (int col = 2; col <= kColumns; ++col)
                print.setValue(out, col, data->value(r, col));
        }
        for (int col = 1; col <= kColumns; ++col)
            print.setFormat(out, col, f->cells[col - 1]);
    }
    print.pageSetup().PrintArea = {1, 1, std::max(out - 1, kFirstPrintRow - 1), kColumns};
}

} // namespace mdlPrintJyomuList
