/*
 * Fills a workbook made from the ranking template with the ranked rows and hands it to the
 * presenter. The settings, headings, tables and grades are written first, then activating the
 * sheets makes RankingSheetActivated lay out the driver rows from those cells. A row's Seq decides
 * its line in its table; a long belong table pushes the driver table down, and the shifted first
 * row is passed on through firstDriverRow and DataSheet D1. Workbook errors inside the table
 * writers are swallowed, so a partly filled sheet can still be presented, while those raised
 * elsewhere in the run end in a message and false.
 */
#include "evaluation/WaveRankingWorkbook.h"

#include "core/CompanionPrograms.h"
#include "core/DialogService.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WorkbookHandles.h"
#include "coregui/WorkbookPresenter.h"
#include "evaluation/WaveRankingSheet.h"

#include <QDir>

namespace WaveRanking {

namespace {

const QString kAppTitle = QStringLiteral("ロダミナ");
// Stands in cells that get no value; the leading apostrophe is Excel's prefix for text.
const QString kDash = QStringLiteral("'-");

// A single value as the sheet shows it (0.12, not 0.119999997).
QVariant single(float value)
{
    return QString::number(double(value), 'g', 7).toDouble();
}

QString shortRange(const std::array<QDateTime, 2>& range)
{
    return range[0].toString(QStringLiteral("MM/dd")) + QStringLiteral("～") + range[1].toString(QStringLiteral("MM/dd"));
}

QString organisationLabel(const OrgSelection& org)
{
    QStringList names;
    for (int level = 0; level < 3; ++level)
        if (org.Ids[level] != 0)
            names << org.Names[level];
    return names.isEmpty() ? QStringLiteral("全国") : names.join(QLatin1Char('-'));
}

void writeSettingsRow(const WaveRankingState& state, const BatchWaveSheetOptions& o, Worksheet& data)
{
    if (data.value(6, 1).toDouble() != 1)
        return;
    const WaveRankingSettings& s = state.Settings;
    if (s.OrganisationMode) {
        // Organisation mode clears the limits and switches but leaves A6 at 1, so the layout takes
        // the zeros as settings: no fills, no rules and plain counts.
        for (int c : {2, 3, 8, 4, 5, 6, 7})
            data.setValue(6, c, 0);
        return;
    }
    // Bike limits need both the mode and the bike bands, whereas writeBikeBandLabels goes by
    // BikeBands alone.
    const bool bikes = s.BBMode == 2 && s.BikeBands;
    data.setValue(6, 2, bikes ? o.WaveZoneSafetyBB : o.WaveZoneSafety);
    data.setValue(6, 3, bikes ? o.WaveZoneNormalBB : o.WaveZoneNormal);
    data.setValue(6, 8, o.TaniKyori);
    data.setValue(6, 4, o.BackColor ? 1 : 0);
    data.setValue(6, 5, o.AddLine ? 1 : 0);
    data.setValue(6, 6, o.TaniKyoriAcc ? 1 : 0);
    data.setValue(6, 7, o.TaniKyoriDeAcc ? 1 : 0);
}

void writeHeadings(const WaveRankingState& state, const BatchCondition& condition, Worksheet& print)
{
    QString title = QStringLiteral("波状運転指数ランキング");
    // A day-range run names both periods in C3 and D3 in place of the template's captions; a month
    // run leaves those and fills A1 instead.
    if (condition.RangeKind != 0) {
        const QString format = QStringLiteral("yyyy年MM月dd日");
        title += QStringLiteral(" (") + state.SelectedRange[0].toString(format) + QStringLiteral("～")
                 + state.SelectedRange[1].toString(format) + QStringLiteral(")");
        print.setValue(QStringLiteral("C3"), shortRange(state.SelectedRange));
        print.setValue(QStringLiteral("D3"), shortRange(state.PreviousRange));
    } else {
        const QDate to = condition.ToDate.date();
        print.setValue(QStringLiteral("A1"), ToFullWidth(QStringLiteral("%1年 %2月度").arg(to.year()).arg(to.month())));
    }
    if (state.Settings.OrganisationMode)
        title += QStringLiteral(" （") + organisationLabel(state.Settings.Org) + QStringLiteral("）");
    print.setValue(QStringLiteral("C1"), title);
}

void writeBikeBandLabels(const WaveRankingState& state, Worksheet& print)
{
    const WaveRankingSettings& s = state.Settings;
    if (!s.BikeBands)
        return;
    const QString l0 = QString::number(s.SpeedBandLimits[0]);
    const QString l1 = QString::number(s.SpeedBandLimits[1]);
    const QString l2 = QString::number(s.SpeedBandLimits[2]);
    const QString l3 = QString::number(s.SpeedBandLimits[3]);
    const QString to = QStringLiteral("～");
    print.setValue(QStringLiteral("L14"), l0 + to + l1);
    print.setValue(QStringLiteral("M14"), l1 + to + l2);
    print.setValue(QStringLiteral("N14"), l2 + to + l3);
    print.setValue(QStringLiteral("O14"), l3 + to);
    // Markers first, so that a new label is not replaced again.
    QString text = print.shapeText(QStringLiteral("解説"));
    const QStringList old = {QStringLiteral("20～40"), QStringLiteral("40～60"), QStringLiteral("60～80"),
                             QStringLiteral("80～"), QStringLiteral("80km/h～")};
    // Replacing directly would go wrong with limits such as 40, 60, 80, 100: the first label would
    // become 40～60 and the next step would turn it into 60～80.
    for (int i = 0; i < old.size(); ++i)
        text.replace(old[i], QStringLiteral("■%1").arg(i + 1));
    const QStringList labels = {l0 + to + l1, l1 + to + l2, l2 + to + l3, l3 + to, l3 + QStringLiteral("km/h～")};
    for (int i = 0; i < labels.size(); ++i)
        text.replace(QStringLiteral("■%1").arg(i + 1), labels[i]);
    print.setShapeText(QStringLiteral("解説"), text);
}

// Runs a table writer; an error ends that writer and the rest goes on.
template <typename F>
void quietly(F write)
{
    try {
        write();
    } catch (const WorkbookError&) {
    }
}

}   // namespace

// Printable ASCII lies 0xFEE0 below its full-width form: 2 (0x32) becomes ２ (0xFF12). The space is
// handled apart because the shift would not give the ideographic space 0x3000. Other characters,
// such as 年, pass unchanged.
QString ToFullWidth(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ')
            out += QChar(0x3000);
        else if (u > 0x20 && u < 0x7F)
            out += QChar(char16_t(u + 0xFEE0));
        else
            out += c;
    }
    return out;
}

// Puts the occurrences per unit distance in brackets after the count: 12 over 3428.6 km with a
// unit of 100 gives 12 × 100 / 3428.6 = 0.35, and so "12   [0.35]". plainCount cuts at the
// bracket, so the count has to stay in front.
QString PerDistanceText(qint32 count, qint32 taniKyori, double distance)
{
    // Zero distance gives a rate of 0 instead of a division by zero; the product is formed in
    // double, so it cannot overflow qint32.
    const double x = distance == 0 ? 0 : double(count) * taniKyori / distance;
    QString bracket = QStringLiteral("[") + (x == 0 ? QStringLiteral("0") : QString::number(x, 'f', 2))
                      + QStringLiteral("]");
    if (bracket.size() <= 8)
        bracket = bracket.rightJustified(9, QLatin1Char(' '));
    return QString::number(count) + bracket;
}

bool OutputRankingWorkbook(const WaveRankingState& state, const BatchWaveSheetOptions& sheetOptions,
                           const BatchCondition& condition, const QVector<WaveRankRow>& rows)
{
    ExcelHandles handles;
    QString error;
    try {
        WorkbookApplication& app = StartWorkbookApplication(handles);
        const QString path = ProgramTemplatePath(kRankingSheetFile);
        if (path.isEmpty())
            throw WorkbookError(1004, QStringLiteral("'%1' が見つかりません。")
                                          .arg(QDir(ProgramFolder()).filePath(kRankingSheetFile)));
        const std::unique_ptr<Workbook> source = OpenTemplateBook(path, &error);
        if (!source)
            throw WorkbookError(1004, error);
        std::shared_ptr<Workbook> book = app.add(*source);
        handles.Workbook = std::make_unique<WorkbookObject>(book);
        handles.Worksheet = std::make_unique<WorksheetObject>(book, QStringLiteral("DataSheet"));
        Worksheet& data = *WorksheetOf(handles);
        Worksheet& print = book->sheet(QStringLiteral("PrintSheet"));

        writeSettingsRow(state, sheetOptions, data);
        writeHeadings(state, condition, print);
        writeBikeBandLabels(state, print);
        // Opens the layout: layOutDrivers returns at once unless B1 holds 1.
        data.setValue(1, 2, 1);
        WriteRankingSheets(state, *book, rows);
        app.EnableEvents = true;
        // Activating each sheet, the first last, lets the printed sheet lay itself out.
        for (int i = book->count(); i >= 1; --i) {
            book->setActiveSheet(i);
            if (app.EnableEvents)
                RankingSheetActivated(*book, i);
        }
        // Cleared before the workbook is handed over, so activating PrintSheet again does not lay
        // out the rows a second time.
        data.setValue(1, 2, QString());
        app.Visible = true;
        if (!Presenter().present(*book, {book->sheet(1).name()}, &error))
            throw WorkbookError(1004, error);
        CloseExcel(handles);
        return true;
    } catch (const WorkbookError& e) {
        Dialogs().message(DialogIcon::None, kAppTitle,
                          QStringLiteral("エクセルを開く際に、エラーが発生しました\n") + e.description());
        CloseExcel(handles);
        return false;
    }
}

void WriteRankingSheets(const WaveRankingState& state, Workbook& book, const QVector<WaveRankRow>& rows)
{
    // The inner calls let each table fail alone, while the outer one covers the sheet lookups and
    // the write to D1. driverCount is set before the driver table touches the sheet, so the grades
    // still go out if that table fails.
    quietly([&] {
        Worksheet& print = book.sheet(QStringLiteral("PrintSheet"));
        Worksheet& data = book.sheet(QStringLiteral("DataSheet"));
        qint32 first = 15;
        quietly([&] { WriteBelongTable(state, print, first, rows); });
        data.setValue(1, 4, first);
        qint32 driverCount = 0;
        quietly([&] { WriteDriverTable(state, print, first, rows, driverCount); });
        quietly([&] { WriteRankMatrix(data, driverCount, rows); });
    });
}

void WriteBelongTable(const WaveRankingState& state, Worksheet& sheet, qint32& firstDriverRow,
                      const QVector<WaveRankRow>& rows)
{
    const WaveRankingSettings& s = state.Settings;
    if (s.OrganisationMode && s.Org.Ids[2] != 0) {
        // One unit of the third level: no belong table at all.
        const CellRect table = ParseRange(QStringLiteral("A3:F6"));
        sheet.clearContents(table);
        sheet.setBorders(table, BorderStyle::None);
        sheet.setFillColorIndex(table, xlNone);
        return;
    }
    QVector<const WaveRankRow*> belongs;
    for (int i = 1; i < rows.size(); ++i)
        if (rows[i].DriverID == -1 && rows[i].Kind == 1)
            belongs.append(&rows[i]);
    const qint32 count = qint32(belongs.size());
    if (count == 0)
        return;
    // Belong c goes to row c + 4. Up to seven fit in rows 5 to 11 by copying row 5 over A:F; from
    // the eighth a row is inserted, which pushes the driver table down. Nine belongs insert at
    // rows 12 and 13 and move the first driver from row 15 to 17.
    for (qint32 c = 2; c <= count; ++c) {
        if (c <= 7)
            sheet.copyRange(ParseRange(QStringLiteral("A5:F5")), c + 4, 1);
        else
            sheet.insertCopiedRows(5, 5, c + 4);
    }
    QList<QVariantList> table(count, QVariantList(6, kDash));
    const bool shortNames = s.OrganisationMode && s.Org.Ids[1] == 0;
    for (const WaveRankRow* b : belongs) {
        // Seq is the 1-based line and RankPos just the printed rank; a Seq outside the table is
        // skipped rather than written past its end.
        const int at = b->Seq - 1;
        if (at < 0 || at >= count)
            continue;
        QVariantList& line = table[at];
        line[0] = b->RankPos;
        QString name = b->BelongName;
        if (shortNames) {
            // A name of three or more parts is cut to its first two: A-B-C becomes A-B, while A-B
            // stays.
            const QStringList parts = name.split(QLatin1Char('-'));
            if (parts.size() >= 3)
                name = parts[0] + QLatin1Char('-') + parts[1];
        }
        line[1] = name;
        line[2] = single(b->Bands[0].WaveIndex);
        // A negative PrevWave means no previous figure and leaves the dash; 0 is a real value. The
        // difference is previous minus current, so 0.150 before and 0.120 now print 0.030, an
        // improvement.
        if (b->PrevWave >= 0)
            line[3] = single(b->PrevWave);
        line[4] = QString();
        if (b->PrevWave >= 0)
            line[5] = single(b->PrevWave - b->Bands[0].WaveIndex);
    }
    sheet.setValues(5, 1, table);
    // Counts one row for each insertion made above, the eighth belong being the first to need one.
    for (const WaveRankRow* b : belongs)
        if (b->Seq >= 8)
            ++firstDriverRow;
}

void WriteDriverTable(const WaveRankingState& state, Worksheet& sheet, qint32 firstDriverRow,
                      const QVector<WaveRankRow>& rows, qint32& driverCount)
{
    const WaveRankingSettings& s = state.Settings;
    driverCount = 0;
    for (int i = 1; i < rows.size(); ++i)
        if (rows[i].DriverID > 0)
            ++driverCount;
    if (driverCount == 0)
        return;
    QList<QVariantList> table(driverCount, QVariantList(10, kDash));
    for (int i = 1; i < rows.size(); ++i) {
        const WaveRankRow& d = rows[i];
        const int at = d.Seq - 1;
        if (d.DriverID <= 0 || at < 0 || at >= driverCount)
            continue;
        QVariantList& line = table[at];
        line[0] = d.RankPos;
        line[1] = d.BelongName;
        line[2] = d.DriverName;
        line[3] = d.TripCount;
        line[4] = d.Distance;
        // The bracketed text is written for any nonzero unit distance; the layout cuts it back to
        // the count where F6 or G6 is off.
        line[5] = s.TaniKyori != 0 ? QVariant(PerDistanceText(d.Acceleration, s.TaniKyori, d.Distance))
                                   : QVariant(d.Acceleration);
        line[6] = s.TaniKyori != 0 ? QVariant(PerDistanceText(d.Deceleration, s.TaniKyori, d.Distance))
                                   : QVariant(d.Deceleration);
        line[7] = single(d.Bands[0].WaveIndex);
        if (s.RankingOptPrint) {
            line[8] = d.EventCount;
            line[9] = QString();
        } else if (d.PrevWave >= 0) {
            line[8] = single(d.PrevWave);
            line[9] = single(d.PrevWave - d.Bands[0].WaveIndex);
        }
    }
    sheet.setValues(firstDriverRow, 1, table);
    if (s.RankingOptPrint) {
        // layOutDrivers recognises the button counts by this exact caption in the row above the
        // first driver, and then keeps the whole-number format for column I.
        sheet.setValue(firstDriverRow - 1, 9, QStringLiteral("ボタン回数"));
        sheet.setValue(firstDriverRow - 1, 10, QString());
        sheet.setNumberFormat(CellRect{firstDriverRow, 9, firstDriverRow + driverCount - 1, 9}, QStringLiteral("0_ "));
    }
}

void WriteRankMatrix(Worksheet& sheet, qint32 driverCount, const QVector<WaveRankRow>& rows)
{
    // Written even when it is 0, so the layout does not work from a count left in the template.
    sheet.setValue(13, 1, driverCount);
    if (driverCount <= 0)
        return;
    // -1 prints as a dash; a band keeps it unless the driver covered distance in it.
    QList<QVariantList> matrix(driverCount, QVariantList(5, -1));
    for (int i = 1; i < rows.size(); ++i) {
        const WaveRankRow& d = rows[i];
        const int at = d.Seq - 1;
        if (d.DriverID <= 0 || at < 0 || at >= driverCount)
            continue;
        matrix[at][0] = d.Bands[0].Rank;
        for (int k = 1; k < 5; ++k)
            if (d.Bands[k].Distance > 0)
                matrix[at][k] = d.Bands[k].Rank;
    }
    // Row 15 is fixed here and does not follow firstDriverRow, matching the rows layOutDrivers
    // reads.
    sheet.setValues(15, 2, matrix);
}

}   // namespace WaveRanking
