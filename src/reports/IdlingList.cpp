#include "reports/IdlingList.h"

#include "core/ReportTemplates.h"
#include "core/ValueConverters.h"

#include <QStringList>
#include <algorithm>

namespace mdlPrintIdlingList {

namespace {

const QString kTitle = QStringLiteral("アイドリング集計表");
constexpr int kColumns = 7;

qint32 NzLong(const QVariant& v) { return ToLong(NzSingle(v)); }

QString WaveNote(const BatchCondition& condition)
{
    return condition.WaveKind != 0 ? QStringLiteral("※合計波状指数：各運行を元にした平均波状")
                                   : QStringLiteral("※合計波状指数：集計期間内での総合波状");
}

// Idling over waiting as a share; the number 0 when there was no waiting.
QVariant Share(qint64 idling, qint64 waiting)
{
    return waiting != 0 ? QVariant(double(idling) / double(waiting)) : QVariant(0);
}

void Headings(const BatchCondition& condition, Worksheet& data, Worksheet& print, int noteRow)
{
    const QString heading = ListReport::MonthHeading(condition.ToDate);
    print.setValue(1, 2, kTitle);
    print.setValue(1, 1, heading);
    print.setValue(noteRow, 8, WaveNote(condition));
    data.setValue(2, 1, heading);
    data.setValue(3, 1, kTitle);
}

// The fields both readers take from a record.
IdlingListRow ReadRecord(const DbReader& r)
{
    IdlingListRow row;
    row.ID = NzLong(r.value(QStringLiteral("ID")));
    row.StartTime = NzDate(r.value(QStringLiteral("StartTime")));
    row.DriverID = NzLong(r.value(QStringLiteral("DriverID")));
    row.DriverName = NzText(r.value(QStringLiteral("DriverName")));
    row.Distance = NzSingle(r.value(QStringLiteral("Distance")));
    row.Acceleration = NzLong(r.value(QStringLiteral("Acceleration")));
    row.Deceleration = NzLong(r.value(QStringLiteral("Deceleration")));
    row.IdlingTime = HmsToSec(NzText(r.value(QStringLiteral("IdlingTime"))));
    row.Waiting = HmsToSec(NzText(r.value(QStringLiteral("Waiting"))));
    row.EnergyLoss20 = NzSingle(r.value(QStringLiteral("EnergyLoss20")));
    row.EnergyLoss40 = NzSingle(r.value(QStringLiteral("EnergyLoss40")));
    row.EnergyLoss60 = NzSingle(r.value(QStringLiteral("EnergyLoss60")));
    row.EnergyLoss80 = NzSingle(r.value(QStringLiteral("EnergyLoss80")));
    row.Dist20 = NzSingle(r.value(QStringLiteral("Dist20")));
    row.Dist40 = NzSingle(r.value(QStringLiteral("Dist40")));
    row.Dist60 = NzSingle(r.value(QStringLiteral("Dist60")));
    row.Dist80 = NzSingle(r.value(QStringLiteral("Dist80")));
    return row;
}

float WaveIndex(float loss, float dist) { return dist != 0 ? loss / dist : 0.0f; }

} // namespace

ListQuery GetIdlingListSql(const BatchCondition& condition)
{
    if (!condition.FromDate.isValid() || !condition.ToDate.isValid())
        return {};
    const QStringList columns{
        QStringLiteral("G.ID"), QStringLiteral("D.ID AS DriverID"), QStringLiteral("D.Name AS DriverName"),
        QStringLiteral("G.StartTime"), QStringLiteral("G.Distance"), QStringLiteral("G.Idling"),
        QStringLiteral("G.IdlingTime"), QStringLiteral("G.Waiting"), QStringLiteral("G.Acceleration"),
        QStringLiteral("G.Deceleration"), QStringLiteral("G.EnergyLoss20"), QStringLiteral("G.EnergyLoss40"),
        QStringLiteral("G.EnergyLoss60"), QStringLiteral("G.EnergyLoss80"), QStringLiteral("G.Dist20"),
        QStringLiteral("G.Dist40"), QStringLiteral("G.Dist60"), QStringLiteral("G.Dist80")};
    QStringList sql{QStringLiteral("SELECT"), columns.join(QStringLiteral(", ")),
                    QStringLiteral("FROM"), QStringLiteral("General AS G"), QStringLiteral("WITH (READPAST)"),
                    QStringLiteral("INNER JOIN DriversOfOp AS DOF"), QStringLiteral("WITH (READPAST)"),
                    QStringLiteral("ON DOF.GeneralID=G.ID AND DOF.Rec_DelFlag=0"),
                    QStringLiteral("INNER JOIN Drivers AS D"), QStringLiteral("ON D.ID=DOF.DriverID"),
                    QStringLiteral("INNER JOIN Trucks AS T"), QStringLiteral("ON T.ID=G.TruckID"),
                    QStringLiteral("WHERE"), QStringLiteral("G.StartTime"), QStringLiteral("BETWEEN ? AND ?"),
                    // Deleted trips are in no report.
                    QStringLiteral("AND G.Rec_DelFlag=0")};
    ListQuery q;
    q.Params << condition.FromDate << condition.ToDate;
    if (condition.BelongID > 0) {
        // The driver's own office, whatever vehicle was driven.
        sql << QStringLiteral("AND D.BelongID = ?");
        q.Params << condition.BelongID;
    }
    if (condition.DriverID != 0) {
        sql << QStringLiteral("AND D.ID = ?");
        q.Params << condition.DriverID;
    }
    // Both writers group by driver in this order.
    sql << QStringLiteral("ORDER BY") << QStringLiteral("D.ID, G.StartTime");
    q.Sql = sql.join(QLatin1Char(' '));
    return q;
}

void AddValidBands(IdlingListRow& row)
{
    const float losses[4] = {row.EnergyLoss20, row.EnergyLoss40, row.EnergyLoss60, row.EnergyLoss80};
    const float dists[4] = {row.Dist20, row.Dist40, row.Dist60, row.Dist80};
    for (int i = 0; i < 4; ++i) {
        if (dists[i] > 0 && losses[i] >= 0) {
            row.EnergyLossTotal += losses[i];
            row.DistTotal += dists[i];
        }
    }
}

bool ReadGeneral(const ListQuery& query, std::vector<IdlingListRow>& rows, clsAlarmLong* progMax, clsAlarmLong* progStep)
{
    rows.clear();
    const bool ok = ListReport::ReadRows(query, QStringLiteral("運行データがありません。"), progMax, progStep,
                                         [&rows](const DbReader& r) {
        IdlingListRow row = ReadRecord(r);
        row.Idling = float(NzNumber(r.value(QStringLiteral("Idling"))));
        AddValidBands(row);
        rows.push_back(std::move(row));
    });
    if (!ok)
        rows.clear();
    return ok;
}

bool ReadGeneralByDriver(const ListQuery& query, std::vector<IdlingListRow>& rows, clsAlarmLong* progMax,
                         clsAlarmLong* progStep)
{
    rows.clear();
    qint32 previous = -1;
    const bool ok = ListReport::ReadRows(query, QStringLiteral("運行データがありません。"), progMax, progStep,
                                         [&](const DbReader& r) {
        const IdlingListRow rec = ReadRecord(r);
        if (rows.empty() || rec.DriverID != previous)
            rows.emplace_back();
        IdlingListRow& cur = rows.back();
        cur.ID = rec.ID;
        cur.StartTime = rec.StartTime;
        cur.DriverID = rec.DriverID;
        cur.DriverName = rec.DriverName;
        cur.Distance += rec.Distance;
        cur.Acceleration += rec.Acceleration;
        cur.Deceleration += rec.Deceleration;
        cur.IdlingTime += rec.IdlingTime;
        cur.Waiting += rec.Waiting;
        cur.EnergyLoss20 = rec.EnergyLoss20, cur.EnergyLoss40 = rec.EnergyLoss40;
        cur.EnergyLoss60 = rec.EnergyLoss60, cur.EnergyLoss80 = rec.EnergyLoss80;
        cur.Dist20 = rec.Dist20, cur.Dist40 = rec.Dist40, cur.Dist60 = rec.Dist60, cur.Dist80 = rec.Dist80;
        // Not cleared: the totals sum the valid bands of all the driver's trips.
        AddValidBands(cur);
        previous = rec.DriverID;
    });
    if (!ok)
        rows.clear();
    return ok;
}

void WriteDailyLines(const BatchCondition& condition, const std::vector<IdlingListRow>& rows, Worksheet& data,
                     Worksheet& print, clsAlarmLong* progStep)
{
    Headings(condition, data, print, 5);
    int head = kFirstDataRow;
    size_t i = 0;
    while (i < rows.size()) {
        const qint32 driver = rows[i].DriverID;
        const QString name = rows[i].DriverName;
        qint32 trips = 0, rated = 0, acc = 0, dec = 0;
        qint64 idling = 0, waiting = 0;
        float distance = 0, waveSum = 0, lossSum = 0, distSum = 0;
        for (; i < rows.size() && rows[i].DriverID == driver; ++i) {
            const IdlingListRow& t = rows[i];
            const float wave = WaveIndex(t.EnergyLossTotal, t.DistTotal);
            ++trips;
            if (t.DistTotal != 0)
                ++rated;
            distance += t.Distance;
            acc += t.Acceleration;
            dec += t.Deceleration;
            idling += t.IdlingTime;
            waiting += t.Waiting;
            waveSum += wave;
            lossSum += t.EnergyLossTotal;
            distSum += t.DistTotal;
            data.setValues(head + trips, 1,
                           {{t.StartTime.toString(QStringLiteral("yyyy/MM/dd")), double(t.Distance), t.Acceleration,
                             t.Deceleration, double(wave), SecToHms(t.IdlingTime), double(t.Idling / 100.0f)}});
            ListReport::Step(progStep);
            if (ListReport::CancelRequested(progStep))
                return;   // stopped: the writer drops the workbook
        }
        const float groupWave = condition.WaveKind == 0 ? WaveIndex(lossSum, distSum)
                                                        : (rated != 0 ? waveSum / float(rated) : 0.0f);
        data.setValue(head, 1, name);
        data.setValue(head, 2, trips);
        data.setValues(head + trips + 1, 2,
                       {{double(distance), acc, dec, double(groupWave), SecToHms(idling), Share(idling, waiting)}});
        head += trips + 2;
    }
    data.setValue(head, 1, QString());
    data.setValue(head, 2, 0);
}

void WriteMonthlyLines(const BatchCondition& condition, const std::vector<IdlingListRow>& rows, Worksheet& data,
                       Worksheet& print, clsAlarmLong* progStep)
{
    Headings(condition, data, print, 3);
    int row = kFirstDataRow;
    qint32 acc = 0, dec = 0, rated = 0;
    qint64 idling = 0, waiting = 0;
    float distance = 0, lossSum = 0, distSum = 0, waveSum = 0;
    for (const IdlingListRow& d : rows) {
        const float wave = WaveIndex(d.EnergyLossTotal, d.DistTotal);
        data.setValues(row++, 1, {{d.DriverName, double(d.Distance), d.Acceleration, d.Deceleration, double(wave),
                                   SecToHms(d.IdlingTime), Share(d.IdlingTime, d.Waiting)}});
        distance += d.Distance;
        acc += d.Acceleration;
        dec += d.Deceleration;
        idling += d.IdlingTime;
        waiting += d.Waiting;
        lossSum += d.EnergyLossTotal;
        distSum += d.DistTotal;
        if (d.DistTotal != 0) {
            ++rated;
            waveSum += wave;
        }
        ListReport::Step(progStep);
        if (ListReport::CancelRequested(progStep))
            return;   // stopped: the writer drops the workbook
    }
    const float totalWave = condition.WaveKind == 0 ? WaveIndex(lossSum, distSum)
                                                    : (rated != 0 ? waveSum / float(rated) : 0.0f);
    data.setValues(row++, 1, {{QStringLiteral("T"), double(distance), acc, dec, double(totalWave), SecToHms(idling),
                               Share(idling, waiting)}});
    data.setValue(row, 1, QStringLiteral("*"));
    data.setValue(row, 2, 0);
}

void WriteIdlingListDaily(const BatchCondition& condition, const std::vector<IdlingListRow>& rows, clsAlarmLong* progStep)
{
    ListReport::RunWriter(
        QString::fromUtf8(kDailyTemplateFile),
        [&](Worksheet& data, Worksheet& print) { WriteDailyLines(condition, rows, data, print, progStep); },
        ListReport::CancelHook(progStep));
}

void WriteIdlingListMonthly(const BatchCondition& condition, const std::vector<IdlingListRow>& rows,
                            clsAlarmLong* progStep)
{
    ListReport::RunWriter(
        QString::fromUtf8(kMonthlyTemplateFile),
        [&](Worksheet& data, Worksheet& print) { WriteMonthlyLines(condition, rows, data, print, progStep); },
        ListReport::CancelHook(progStep));
}

void PrintIdlingList(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progStep)
{
    std::vector<IdlingListRow> rows;
    try {
        const ListQuery query = GetIdlingListSql(condition);
        if (condition.RangeKind != 0) {
            if (ReadGeneral(query, rows, progMax, progStep))
                WriteIdlingListDaily(condition, rows, progStep);
        } else if (ReadGeneralByDriver(query, rows, progMax, progStep)) {
            WriteIdlingListMonthly(condition, rows, progStep);
        }
    } catch (...) {
        // Nothing of a failed list is kept.
    }
}

// ---- Templates ------------------------------------------------------------------------------

namespace {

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
    l.cells[5] = base;
    l.cells[5].HAlignment = HAlign::Right;
    l.cells[6] = ListReport::NumberCell(base, "0.0%");
    return l;
}

bool IsMonthly(const Workbook& book)
{
    return book.definition().compare(QString::fromUtf8(kMonthlyDefinition), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<Workbook> MakeTemplate(bool monthly)
{
    ListReport::ListSheetLayout layout;
    layout.Definition = QString::fromUtf8(monthly ? kMonthlyDefinition : kDailyDefinition);
    // Column A holds the full-width month heading ("２０２６年　１２月度") on one line.
    layout.Widths = {21, 12, 10, 10, 10, 16, 14};
    const QStringList tail{QStringLiteral("波状指数"), QStringLiteral("アイドリング時間"), QStringLiteral("アイドリング率")};
    layout.Captions = QStringList{monthly ? QStringLiteral("乗務員") : QStringLiteral("乗務員／運行日"),
                                  QStringLiteral("走行距離(km)"), QStringLiteral("急加速(回)"), QStringLiteral("急減速(回)")}
                      + tail;
    layout.DataCaptions = QStringList{monthly ? QStringLiteral("乗務員") : QStringLiteral("日付／乗務員"),
                                      QStringLiteral("走行距離"), QStringLiteral("急加速"), QStringLiteral("急減速")}
                          + tail;
    layout.SideMargin = 0.5;
    layout.FirstPrintRow = kFirstPrintRow;
    layout.FirstDataRow = kFirstDataRow;
    std::unique_ptr<Workbook> book = ListReport::MakeListTemplate(layout);
    // Row 2 shows the wave-index note the list writes beside the printed area.
    Worksheet& print = book->sheet(1);
    CellFormat note;
    note.FontSize = 9;
    note.VAlignment = VAlign::Center;
    note.HAlignment = HAlign::Right;
    print.setFormat({2, 1, 2, kColumns}, note);
    print.merge({2, 1, 2, kColumns});
    return book;
}

} // namespace

std::unique_ptr<Workbook> DailyTemplate() { return MakeTemplate(false); }
std::unique_ptr<Workbook> MonthlyTemplate() { return MakeTemplate(true); }

void LayoutPrintSheet(Workbook& book, Worksheet& activated)
{
    Worksheet* data = ListReport::BeginListLayout(book, activated, kFirstPrintRow, kColumns);
    if (!data)
        return;
    const bool monthly = IsMonthly(book);
    Worksheet& print = activated;
    print.setValue(2, 1, print.value(monthly ? 3 : 5, 8));

    static const LineFormats headLine = MakeLine(true, ExcelColorIndex(34), BorderStyle::Medium);
    static const LineFormats plainLine = MakeLine(false, QColor(), BorderStyle::Thin);
    static const LineFormats totalLine = MakeLine(true, QColor(), BorderStyle::Double);

    int out = kFirstPrintRow;
    for (int r = kFirstDataRow;; ++r, ++out) {
        const QVariant a = data->value(r, 1);
        const QVariant c = data->value(r, 3);
        const QString text = a.isValid() ? a.toString() : QString();
        const LineFormats* f = nullptr;
        bool total = false;
        if (monthly) {
            if (text.isEmpty() || text == QStringLiteral("*"))
                break;
            total = text == QStringLiteral("T");
            f = total ? &totalLine : &plainLine;
        } else {
            if (text.isEmpty() && !c.isValid())
                break;   // the end mark
            if (!c.isValid()) {
                print.setValue(out, 1, a);
                print.setValue(out, 2, QStringLiteral("%1件").arg(data->value(r, 2).toDouble()));
                for (int col = 1; col <= kColumns; ++col)
                    print.setFormat(out, col, headLine.cells[col - 1]);
                continue;
            }
            total = text.isEmpty();
            f = total ? &totalLine : &plainLine;
        }
        print.setValue(out, 1, total ? QVariant(QStringLiteral("合計")) : a);
        for (int col = 2; col <= kColumns; ++col)
            print.setValue(out, col, data->value(r, col));
        for (int col = 1; col <= kColumns; ++col)
            print.setFormat(out, col, f->cells[col - 1]);
    }
    print.pageSetup().PrintArea = {1, 1, std::max(out - 1, kFirstPrintRow - 1), kColumns};
}

} // namespace mdlPrintIdlingList

void RegisterIdlingListTemplates()
{
    using namespace mdlPrintIdlingList;
    const struct {
        const char* file;
        const char* definition;
        std::unique_ptr<Workbook> (*build)();
    } lists[] = {{kDailyTemplateFile, kDailyDefinition, DailyTemplate},
                 {kMonthlyTemplateFile, kMonthlyDefinition, MonthlyTemplate}};
    for (const auto& l : lists) {
        ListReport::AddTemplate({QString::fromUtf8(l.file), QString::fromUtf8(l.definition), l.build, LayoutPrintSheet});
        // The build writes ".xlsx"; the list opens the ".xls" name (the lookup reads either).
        RegisterReportTemplate(QString::fromUtf8(l.file) + QLatin1Char('x'), l.build);
    }
}
