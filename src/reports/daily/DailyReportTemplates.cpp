/*
 * Draws the blank daily-report workbook cell by cell, decides which daily report an opened file
 * is, and lays out the printed pages from the data sheets. Registration puts each definition into
 * one shared list and hands over a builder and the activation handler; the recogniser reads that
 * list when it runs, so registration has to come first. The parts are tied by conventions in the
 * workbook itself: report sheets before Sheet2, Sheet3 right after it, markers in the first row of
 * Sheet2 and the title in A1 of the first sheet. Changing one of these in the builder means
 * changing the code that reads it too.
 */
#include "reports/daily/DailyReportTemplates.h"

#include "coregui/ReportTemplates.h"
#include "reports/ListReports.h"
#include "reports/daily/DailyReportPrintSheet.h"
#include "reports/daily/IdealReportTemplate.h"
#include "reports/daily/ReportRunState.h"

#include <QColor>
#include <QFileInfo>

namespace DailyReport {

namespace {

using namespace ReportPage;

// Captions (block headings) get the blue fill and labels the grey one; value cells get no fill, so
// filled-in data stands out from the form.
const QColor kCaptionFill(0xD9, 0xE1, 0xF2);
const QColor kLabelFill(0xF2, 0xF2, 0xF2);

// The base of the other formats here: Caption, Label and Value start from it and change only what
// differs, so a change to the vertical centring reaches the whole form.
CellFormat Text(double size = 9, HAlign h = HAlign::Left, bool bold = false)
{
    CellFormat f;
    f.FontSize = size;
    f.HAlignment = h;
    f.VAlignment = VAlign::Center;
    f.Bold = bold;
    return f;
}

CellFormat Caption()
{
    CellFormat f = Text(9, HAlign::Left, true);
    f.Fill = kCaptionFill;
    return f;
}

CellFormat Label()
{
    CellFormat f = Text(8, HAlign::Center);
    f.Fill = kLabelFill;
    return f;
}

// With the default empty numberFormat the cell has no display pattern of its own; the blocks below
// pass a pattern where a number needs fixed decimals or a unit.
CellFormat Value(const QString& numberFormat = {}, HAlign h = HAlign::Left)
{
    CellFormat f = Text(9, h);
    f.NumberFormat = numberFormat;
    return f;
}

// A block of cells merged into one and framed on its outside only (each cell draws its own
// edges, so the inner cells get none).
void Box(Worksheet& s, int top, int left, int bottom, int right, const CellFormat& format, const QVariant& value = {})
{
    // The edges are worked out per cell before the merge. For columns 1 to 2 of one row, the left
    // cell gets left, top and bottom lines and the right cell right, top and bottom, which
    // together frame the merged area.
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            CellFormat f = format;
            f.Left = c == left ? BorderStyle::Thin : BorderStyle::None;
            f.Right = c == right ? BorderStyle::Thin : BorderStyle::None;
            f.Top = r == top ? BorderStyle::Thin : BorderStyle::None;
            f.Bottom = r == bottom ? BorderStyle::Thin : BorderStyle::None;
            s.setFormat(r, c, f);
        }
    // A single cell gets all four edges above and needs no merge.
    if (bottom > top || right > left)
        s.merge({top, left, bottom, right});
    // The default QVariant is invalid and leaves the cell without a value, which is how the fields
    // to be filled later are drawn. An empty string would be a valid QVariant and would be
    // written.
    if (value.isValid())
        s.setValue(top, left, value);
}

void Row(Worksheet& s, int row, int left, int right, const CellFormat& format, const QVariant& value = {})
{
    Box(s, row, left, row, right, format, value);
}

// Five speed bands in rising order. The distance and wave tables use all five by index, the band
// grades only the last four, so the order and the count must hold for each of these tables.
const QStringList& BandLabels()
{
    static const QStringList labels{QStringLiteral("～20Km/h"), QStringLiteral("～40Km/h"), QStringLiteral("～60Km/h"),
                                    QStringLiteral("～80Km/h"), QStringLiteral("80Km/h～")};
    return labels;
}

void Heights(Worksheet& s)
{
    // 765 points in all: one page of A4 within the margins.
    const QList<std::pair<int, double>> heights{
        {1, 22}, {2, 4}, {3, 14}, {4, 14}, {5, 14}, {6, 14}, {7, 14}, {13, 4}, {21, 4}, {22, 14}, {29, 4},
        {30, 14}, {39, 4}, {40, 14}, {50, 4}, {51, 14}};
    // The order matters: every row first gets 13 points, then the listed rows and the three blocks
    // below overwrite that. Rows 1 to 7, for example, come to 22 + 4 + 5 x 14 = 96 points. Making
    // one row taller means taking the same height from another to keep the total.
    for (int r = 1; r <= kPageRows; ++r)
        s.setRowHeight(r, 13);
    for (const auto& [row, h] : heights)
        s.setRowHeight(row, h);
    // Six rows, one for each comment line that CommentsChartsGraphsEvents draws; the two counts
    // must agree.
    for (int r = kCommentRow; r < kCommentRow + 6; ++r)
        s.setRowHeight(r, 16);
    for (int r = kChartTop; r <= kChartBottom; ++r)
        s.setRowHeight(r, 12);
    for (int r = kEventRow; r < kEventRow + kEventLines; ++r)
        s.setRowHeight(r, 11.5);
}

void HeaderBlock(Worksheet& s, DailyReportStyle style)
{
    CellFormat title = Text(16, HAlign::Center, true);
    title.Bottom = BorderStyle::Medium;
    // The format goes on each column before the merge so that the medium line under the title runs
    // across the full page width.
    for (int c = 1; c <= kColumns; ++c)
        s.setFormat(1, c, title);
    s.merge({1, 1, 1, kColumns});
    // The bike style shares the title of the truck style. The recogniser compares this cell with
    // the known titles when a file has lost its definition, so the wording is more than
    // decoration.
    s.setValue(1, 1, style == DailyReportStyle::Coach ? QStringLiteral("運転日報（運転指導）") : kGpsReportTitle);

    // One label and value pair of the header. Only the Column of Value is read when drawing; the
    // row comes from Row, so moving a field to another row means changing both the constant and
    // this table. ValueRight ends one column before the next label: in row 3 the date ends at
    // column 6 and the next label starts at 7.
    struct Field { int Row, LabelLeft, LabelRight; const char* Label; At Value; int ValueRight; QString Format; HAlign Align; };
    // Units are quoted inside the number formats, so the cells can hold plain numbers: 1234.5 in
    // the fuel field shows as "1,234.5 L".
    const QList<Field> fields{
        {3, 1, 2, "日付", kDate, 6, {}, HAlign::Left},
        {3, 7, 8, "車番", kTruckNo, 10, QStringLiteral("0"), HAlign::Left},
        {3, 11, 12, "登録番号", kRegNumber, 20, {}, HAlign::Left},
        {4, 1, 2, "乗務員", kDriver, 10, {}, HAlign::Left},
        {4, 11, 12, "所属", kBelong, 16, {}, HAlign::Left},
        {4, 17, 18, "給油量", kFuel, 20, QStringLiteral("#,##0.0\" L\""), HAlign::Right},
        {5, 1, 2, "出庫", kStart, 6, QStringLiteral("yyyy/mm/dd hh:mm"), HAlign::Left},
        {5, 7, 8, "帰庫", kEnd, 12, QStringLiteral("yyyy/mm/dd hh:mm"), HAlign::Left},
        {5, 13, 14, "日数", kDays, 15, QStringLiteral("0"), HAlign::Right},
        {5, 16, 17, "運転時間", kDriveTime, 20, {}, HAlign::Center},
        {6, 1, 2, "走行距離", kDistance, 5, QStringLiteral("#,##0.0\" km\""), HAlign::Right},
        {6, 6, 7, "最高速度", kMaxSpeed, 9, QStringLiteral("0\" km/h\""), HAlign::Right},
        {6, 10, 11, "急加速", kAcc, 12, QStringLiteral("0"), HAlign::Right},
        {6, 13, 14, "急減速", kDec, 15, QStringLiteral("0"), HAlign::Right},
        {6, 16, 17, "アイドリング", kIdling, 20, {}, HAlign::Center},
    };
    for (const Field& f : fields) {
        Row(s, f.Row, f.LabelLeft, f.LabelRight, Label(), QString::fromUtf8(f.Label));
        Row(s, f.Row, f.Value.Column, f.ValueRight, Value(f.Format, f.Align));
    }
}

void WorkTimeBlock(Worksheet& s)
{
    Row(s, 7, 1, 10, Caption(), QStringLiteral("勤務時間"));
    static const char* const labels[10] = {"拘束時間", "労働時間", "運転時間", "作業時間", "回送時間",
                                           "待機時間", "休憩時間", "整備時間", "その他", "深夜時間"};
    // Fills two halves of five rows, downwards first. For i = 7, i % 5 = 2 and i / 5 = 1, so the
    // maintenance time goes to the third row of the second half. Each half takes five columns,
    // three for the label and two for the value, counted from the value column.
    for (int i = 0; i < 10; ++i) {
        const int row = kWorkTimeRow + i % 5;
        const int value = kWorkTimeColumns[i / 5];
        Row(s, row, value - 3, value - 1, Label(), QString::fromUtf8(labels[i]));
        Row(s, row, value, value + 1, Value({}, HAlign::Center));
    }
}

void LossAndBandGrades(Worksheet& s)
{
    Row(s, 7, 12, 14, Caption(), QStringLiteral("エネルギーロス"));
    // Row and value column come from the position constant, but the label columns 12 and 13 are
    // fixed here, so the constant's column must stay to the right of them.
    Row(s, kLossHigh.Row, 12, 13, Label(), QStringLiteral("高速域"));
    Row(s, kLossHigh.Row, kLossHigh.Column, kLossHigh.Column, Value(QStringLiteral("0.0"), HAlign::Right));
    Row(s, kLossLow.Row, 12, 13, Label(), QStringLiteral("低速域"));
    Row(s, kLossLow.Row, kLossLow.Column, kLossLow.Column, Value(QStringLiteral("0.0"), HAlign::Right));

    Row(s, 7, 15, 20, Caption(), QStringLiteral("速度帯別評価"));
    Row(s, 8, 15, 16, Label(), QStringLiteral("速度帯"));
    Row(s, 8, 17, 18, Label(), QStringLiteral("波状指数"));
    Row(s, 8, 19, 19, Label(), QStringLiteral("得点"));
    Row(s, 8, 20, 20, Label(), QStringLiteral("評価"));
    for (int i = 0; i < 4; ++i) {
        const int row = kBandGradeRow + i;
        // The lowest band is not graded, hence i + 1: the first row is "～40Km/h" and the fourth
        // "80Km/h～".
        Row(s, row, kBandLabelColumn, kBandLabelColumn + 1, Label(), BandLabels()[i + 1]);
        Row(s, row, kBandIndexColumn, kBandIndexColumn + 1, Value(QStringLiteral("0.00"), HAlign::Right));
        Row(s, row, kBandScoreColumn, kBandScoreColumn, Value(QStringLiteral("0"), HAlign::Right));
        Row(s, row, kBandGradeColumn, kBandGradeColumn, Value({}, HAlign::Center));
    }
}

void DistanceItemsAndWave(Worksheet& s)
{
    Row(s, 14, 1, 6, Caption(), QStringLiteral("速度帯別走行距離"));
    for (int i = 0; i < 5; ++i) {
        const int row = kBandDistRow + i;
        Row(s, row, kBandDistLabelColumn, kBandDistLabelColumn + 1, Label(), BandLabels()[i]);
        Row(s, row, kBandDistColumn, kBandDistColumn + 2, Value(QStringLiteral("#,##0.0\" km\""), HAlign::Right));
    }
    // The total stands directly under the five bands, at offset 5; a sixth band would run into it.
    Row(s, kBandDistRow + 5, kBandDistLabelColumn, kBandDistLabelColumn + 1, Label(), QStringLiteral("合計"));
    Row(s, kBandDistRow + 5, kBandDistColumn, kBandDistColumn + 2, Value(QStringLiteral("#,##0.0\" km\""), HAlign::Right));

    Row(s, 14, 7, 8, Label(), QStringLiteral("評価項目"));
    Row(s, 14, kItemValueColumn, kItemValueColumn + 1, Label(), QStringLiteral("測定値"));
    Row(s, 14, kItemScoreColumn, kItemScoreColumn, Label(), QStringLiteral("得点"));
    Row(s, 14, kItemGradeColumn, kItemGradeColumn, Label(), QStringLiteral("評価"));
    // The same six items in the same order as the comment rows in CommentsChartsGraphsEvents. Keep
    // both lists in step, or a comment would stand beside another item's name than its score does.
    static const char* const items[6] = {"波状運転", "急加減速", "速度分布", "アイドリング", "一時停止", "総合評価"};
    for (int i = 0; i < 6; ++i) {
        const int row = kItemRow + i;
        Row(s, row, 7, 8, Label(), QString::fromUtf8(items[i]));
        Row(s, row, kItemValueColumn, kItemValueColumn + 1, Value({}, HAlign::Right));
        Row(s, row, kItemScoreColumn, kItemScoreColumn, Value(QStringLiteral("0"), HAlign::Right));
        Row(s, row, kItemGradeColumn, kItemGradeColumn, Value({}, HAlign::Center));
    }

    Row(s, 14, 13, 20, Caption(), QStringLiteral("速度帯別波状指数"));
    Row(s, 15, kBandWaveLabelColumn, kBandWaveLabelColumn + 1, Label(), QStringLiteral("速度帯"));
    Row(s, 15, kBandWaveColumn, kBandWaveColumn + 1, Label(), QStringLiteral("波状指数"));
    Row(s, 15, kBandShareColumn, kBandShareColumn + 3, Label(), QStringLiteral("距離比率"));
    for (int i = 0; i < 5; ++i) {
        const int row = kBandWaveRow + i;
        Row(s, row, kBandWaveLabelColumn, kBandWaveLabelColumn + 1, Label(), BandLabels()[i]);
        Row(s, row, kBandWaveColumn, kBandWaveColumn + 1, Value({}, HAlign::Right));
        // The percent format multiplies by 100 for display, so the cell has to hold a fraction:
        // 0.253 shows as 25.3%.
        Row(s, row, kBandShareColumn, kBandShareColumn + 3, Value(QStringLiteral("0.0%"), HAlign::Right));
    }
}

// Captions are placed relative to the first row of their block (one row above it, or two for the
// events, which also have a heading row), so they move with the position constants. The chart and
// graph areas get a caption only, since pictures cover them later.
void CommentsChartsGraphsEvents(Worksheet& s, DailyReportStyle style)
{
    Row(s, kCommentRow - 1, 1, kColumns, Caption(), QStringLiteral("評価コメント"));
    static const char* const items[6] = {"波状運転", "急加減速", "速度分布", "アイドリング", "一時停止", "総合評価"};
    CellFormat comment = Value();
    comment.FontSize = 8;
    comment.Wrap = true;
    for (int i = 0; i < 6; ++i) {
        Row(s, kCommentRow + i, 1, kCommentColumn - 1, Label(), QString::fromUtf8(items[i]));
        Row(s, kCommentRow + i, kCommentColumn, kColumns, comment);
    }

    Row(s, kChartTop - 1, kBandChartLeft, kBandChartRight, Caption(), QStringLiteral("速度分布（実績・基準）"));
    Row(s, kChartTop - 1, kScoreChartLeft, kScoreChartRight, Caption(),
        style == DailyReportStyle::Coach ? QStringLiteral("運転指導項目の得点") : QStringLiteral("評価項目の得点"));
    Row(s, kGraphTop - 1, 1, kColumns, Caption(),
        style == DailyReportStyle::Coach ? QStringLiteral("速度グラフ（実速度・理想速度）") : QStringLiteral("速度グラフ"));

    Row(s, kEventRow - 2, 1, kColumns, Caption(), QStringLiteral("イベント"));
    Row(s, kEventRow - 1, kEventDateColumn, kEventNameColumn - 1, Label(), QStringLiteral("日時"));
    Row(s, kEventRow - 1, kEventNameColumn, kEventPlaceColumn - 1, Label(), QStringLiteral("イベント"));
    Row(s, kEventRow - 1, kEventPlaceColumn, kColumns, Label(), QStringLiteral("場所"));
    CellFormat line = Value();
    line.FontSize = 8;
    // Each box ends one column before the next begins, so moving a start column also resizes its
    // left neighbour here and in the heading row above.
    for (int i = 0; i < kEventLines; ++i) {
        const int row = kEventRow + i;
        Row(s, row, kEventDateColumn, kEventNameColumn - 1, line);
        Row(s, row, kEventNameColumn, kEventPlaceColumn - 1, line);
        Row(s, row, kEventPlaceColumn, kColumns, line);
    }
}

} // namespace

// Makes the empty form with its markers; no trip data is involved. The style decides the titles,
// captions and marker, while definition and kind are written as given, so the caller must pass a
// definition that matches the style.
std::unique_ptr<Workbook> BuildDailyReportTemplate(DailyReportStyle style, const QString& definition, int kind)
{
    auto book = std::make_unique<Workbook>();
    book->setDefinition(definition);
    // The order of these calls sets the sheet positions. The recogniser and the activation handler
    // count the sheets before Sheet2 as report sheets and the recogniser expects Sheet3 directly
    // after it.
    Worksheet& print = book->addSheet(QStringLiteral("Sheet1"));
    Worksheet& sheet2 = book->addSheet(QStringLiteral("Sheet2"));
    book->addSheet(QStringLiteral("Sheet3"));

    for (int c = 1; c <= ReportPage::kColumns; ++c)
        print.setColumnWidth(c, ReportPage::kColumnWidth);
    Heights(print);
    HeaderBlock(print, style);
    WorkTimeBlock(print);
    LossAndBandGrades(print);
    DistanceItemsAndWave(print);
    CommentsChartsGraphsEvents(print, style);

    PageSetup& page = print.pageSetup();
    page.Landscape = false;
    page.MarginLeft = page.MarginRight = 0.45;
    page.MarginTop = page.MarginBottom = 0.4;
    page.CenterHorizontally = true;
    page.FitToWidth = true;
    // The print area is exactly one page of the form; with FitToWidth the 20 columns are scaled to
    // the paper width.
    page.PrintArea = {1, 1, ReportPage::kPageRows, ReportPage::kColumns};

    sheet2.setValue(1, 1, kind);
    // The coach style gets no marker. Without its definition such a file can be told only by its
    // file name, which is the recogniser's last step.
    if (style == DailyReportStyle::Bike)
        sheet2.setValue(1, 2, QStringLiteral("P"));
    else if (style == DailyReportStyle::Speed)
        sheet2.setValue(1, 3, QStringLiteral("T"));
    book->setActiveSheet(1);
    return book;
}

namespace {

// The definitions that count as daily reports, in the order added. The list is created on first
// use, so a template can be added at any point of start-up without depending on the initialisation
// order of globals.
QStringList& DailyDefinitions()
{
    static QStringList definitions;
    return definitions;
}

} // namespace

// The returned function tries the evidence from strongest to weakest: the stored definition,
// another report's marks, the sheet order, the "P" and "T" markers, and last the file name. Every
// definition found passes through fits, so a file that is recognised but of the wrong kind is
// refused as well.
std::function<QString(const Workbook&)> DailyReportRecogniser(const QString& templatePath, DailyReportUse use)
{
    // The file read, named in the messages: a ".xls" name of the settings reads the ".xlsx"
    // beside it. Worked out once, when the recogniser is built right before the read.
    const QString opened = ResolveTemplatePath(templatePath);
    // If no file could be resolved, the messages fall back to the name as it was given.
    const QString name = QFileInfo(opened.isEmpty() ? templatePath : opened).fileName();
    // The captures are copies, so the function may outlive the caller's arguments.
    return [templatePath, name, use](const Workbook& file) {
        const QString ideal = QString::fromUtf8(kIdealReportDefinition);
        // At most one of wantsIdeal and wantsCoach is true. When neither is, the truck, bike and
        // other added daily definitions are all acceptable.
        const bool wantsIdeal = use == DailyReportUse::IdealSpeed;
        // The coach report is the one the file name says (the run's DrivingCoachTemplate): the
        // file must be of that kind too, or the page would carry one kind's values and graphs
        // under the other's titles.
        const bool wantsCoach = !wantsIdeal && IsDrivingCoachTemplatePath(templatePath);
        const QString wanted = wantsIdeal ? ideal : wantsCoach ? kCoachReportDefinition : QStringLiteral("日報");
        // Returns the error instead of throwing it, so that the throw stays visible at the call.
        // For a coach file the text adds the one file name under which it is accepted.
        const auto belongsTo = [&](const QString& other) {
            QString text = QStringLiteral("「%1」は%2のテンプレートで、%3のテンプレートではありません。").arg(name, other, wanted);
            if (other == kCoachReportDefinition)
                text += QStringLiteral("%1のテンプレートは「%2」の名前でだけ使えます。").arg(other, kCoachReportFile);
            return WorkbookError(1004, text);
        };
        // The ideal-speed report reads its own template whatever the settings say, and the daily
        // report the one they name: each takes only its own kind.
        const auto fits = [&](const QString& definition) {
            // Each kind must be present exactly when it is wanted. A coach definition in a file
            // named "日報_GPS.xls" gives true against wantsCoach = false and throws; a bike
            // definition gives false against false twice and is returned.
            if ((definition.compare(ideal, Qt::CaseInsensitive) == 0) != wantsIdeal ||
                (definition.compare(kCoachReportDefinition, Qt::CaseInsensitive) == 0) != wantsCoach)
                throw belongsTo(definition);
            return definition;
        };
        // The match ignores case but hands back the spelling in the list, not the one in the file.
        for (const QString& definition : DailyDefinitions())
            if (definition.compare(file.definition(), Qt::CaseInsensitive) == 0)
                return fits(definition);
        const Worksheet* sheet2 = file.find(QStringLiteral("Sheet2"));
        const Worksheet* sheet3 = file.find(QStringLiteral("Sheet3"));
        // Sheet positions count from 1, so Sheet2 at 2 or later means at least one report sheet
        // precedes it. Several report sheets are fine; a sheet between Sheet2 and Sheet3 is not.
        const bool dataSheets =
            sheet2 && sheet3 && file.indexOf(*sheet2) >= 2 && file.indexOf(*sheet3) == file.indexOf(*sheet2) + 1;
        // Another report's template, by the definition it names or, without one, by its marks.
        if (!file.definition().isEmpty() || !dataSheets) {
            const QString other = IdentifyReportTemplate(file);
            if (!other.isEmpty())
                throw belongsTo(other);
        }
        // From here on sheet2 is known to exist, which the marker checks below rely on.
        if (!dataSheets)
            throw WorkbookError(1004, QStringLiteral("「%1」は%2のテンプレートではありません。"
                                                     "日報の定義と、報告シートに続く Sheet2・Sheet3 がありません。")
                                          .arg(name, wanted));
        // "P" is tested before "T", so a sheet carrying both counts as the bike report. Spaces
        // around the letter are ignored, but a lower-case letter does not match.
        if (sheet2->value(1, 2).toString().trimmed() == QLatin1String("P"))
            return fits(kBikeReportDefinition);
        if (sheet2->value(1, 3).toString().trimmed() == QLatin1String("T")) {
            // The truck report and the ideal-speed report share the marker and differ in their
            // title only: the ideal-speed report takes only its own title, and a title of
            // neither leaves the kind unknown there rather than taken for the one asked for.
            const QString title = file.sheet(1).value(1, 1).toString().trimmed();
            if (title == kIdealReportTitle)
                return fits(ideal);
            // Only the ideal-speed use is this strict. For the daily report a file with "T" and a
            // title of the user's own still counts as the truck report.
            if (wantsIdeal && title != kGpsReportTitle)
                throw WorkbookError(1004, QStringLiteral("「%1」に日報の定義がなく、題名（%2 の A1）が「%3」でも「%4」でもないため、"
                                                         "%5と%6のどちらのテンプレートかわかりません。")
                                              .arg(name, file.sheet(1).name(), kIdealReportTitle, kGpsReportTitle,
                                                   ideal, kGpsReportDefinition));
            // With the ideal-speed use, or under the coach template's file name, fits throws here
            // and names the file as the truck report.
            return fits(kGpsReportDefinition);
        }
        if (wantsCoach)
            return fits(kCoachReportDefinition);
        throw WorkbookError(1004, QStringLiteral("「%1」に日報の定義がありません。"
                                                 "Sheet2 の B1 に \"P\" も C1 に \"T\" もなく、テンプレートの種類がわかりません。")
                                      .arg(name));
    };
}

// Lays out all report sheets, whichever of them was activated. It returns without a change if a
// data sheet is missing or was itself activated.
void DailyReportSheetActivated(Workbook& book, Worksheet& activated)
{
    const Worksheet* sheet2 = book.find(QStringLiteral("Sheet2"));
    const Worksheet* sheet3 = book.find(QStringLiteral("Sheet3"));
    if (!sheet2 || !sheet3)
        return;
    const int index = book.indexOf(activated);
    const int firstData = book.indexOf(*sheet2);
    if (index < 1 || index >= firstData)
        return;
    bool ok = false;
    // An empty or non-numeric A1 fails the conversion, so a freshly built template, whose Sheet3
    // is blank, stays as it is. The division by 10 reflects the ten Sheet3 rows each block takes.
    const double count = sheet3->value(1, 1).toString().trimmed().toDouble(&ok);
    // A page per block; a count no report writes (a whole sheet of blocks) is not laid out.
    if (!ok || count < 1 || count > kMaxSheetRows / 10)
        return;
    const int blockCount = int(count);
    // A block's driver name is on the second row of its Sheet2 block. A report sheet named after
    // a driver (the batch's sheet unit) shows that driver's blocks; a sheet whose name names no
    // driver (the only report sheet, or a copy whose rename was refused) shows them all.
    QList<QString> driverOf;
    // Blocks are five rows apart and k starts at 0, so the names are read from column B in rows 2,
    // 7, 12 and so on.
    for (int k = 0; k < blockCount; ++k)
        driverOf.append(sheet2->value(5 * k + 2, 2).toString());
    const bool coach = book.definition() == kCoachReportDefinition;
    // With Sheet2 at position 4, for example, sheets 1 to 3 are report sheets.
    const int reportSheets = firstData - 1;
    for (int i = 1; i <= reportSheets; ++i) {
        const QString name = book.sheet(i).name();
        const bool named = driverOf.contains(name);
        QList<int> blocks;
        // With drivers A, B, A, the sheet named "A" gets blocks 0 and 2, while a sheet named
        // "Sheet1" gets 0, 1 and 2. Blocks keep their order from the data sheets.
        for (int k = 0; k < blockCount; ++k)
            if (!named || driverOf[k] == name)
                blocks.append(k);
        // blockCount stays the total of the workbook even when a driver's sheet takes fewer
        // blocks; the event list on Sheet2 starts after the rows of all of them.
        if (!blocks.isEmpty())
            LayoutReportSheet(book.sheet(i), *sheet2, *sheet3, blocks, blockCount, coach);
    }
}

void AddDailyReportTemplate(const QString& xlsFile, const QString& definition,
                            std::function<std::unique_ptr<Workbook>()> build)
{
    // Ignores case just as the recogniser does, so one definition is not listed twice under
    // different spellings.
    if (!DailyDefinitions().contains(definition, Qt::CaseInsensitive))
        DailyDefinitions().append(definition);
    // The report page's fields are the definition's formatted blocks; the data sheets are the run's.
    const CellRect whole{1, 1, kMaxSheetRows, kMaxSheetColumns};
    ListReport::AddTemplate({xlsFile, definition, std::move(build), DailyReportSheetActivated, {},
                             {{QStringLiteral("Sheet2"), whole}, {QStringLiteral("Sheet3"), whole}}});
}

} // namespace DailyReport

// Has to run before a template is recognised: until then the list is empty and a daily file's own
// definition is not matched. The lambdas put off drawing until a workbook is asked for. The
// ideal-speed template is not among the three added here.
void RegisterDailyReportTemplates()
{
    using namespace DailyReport;
    AddDailyReportTemplate(kGpsReportFile, kGpsReportDefinition,
                           [] { return BuildDailyReportTemplate(DailyReportStyle::Speed, kGpsReportDefinition); });
    AddDailyReportTemplate(kBikeReportFile, kBikeReportDefinition,
                           [] { return BuildDailyReportTemplate(DailyReportStyle::Bike, kBikeReportDefinition); });
    AddDailyReportTemplate(kCoachReportFile, kCoachReportDefinition,
                           [] { return BuildDailyReportTemplate(DailyReportStyle::Coach, kCoachReportDefinition); });
}
