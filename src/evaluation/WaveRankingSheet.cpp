/*
 * Defines the ranking workbook in code and does the page layout that depends on the written
 * values. A template file from disk is checked against the definition and then gives up just its
 * values, which go over a freshly built definition. DataSheet carries what the layout needs: the
 * flag, the first driver row, the settings, the driver count and the grades are read back from its
 * cells. They must therefore be filled before PrintSheet is activated, because activation lays the
 * driver rows out from what the cells hold at that moment.
 */
#include "evaluation/WaveRankingSheet.h"

#include "coregui/ReportTemplates.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace WaveRanking {

namespace {

constexpr int kLastColumn = 15;   // O
constexpr int kFirstDriverRow = 15;
// Zone fills: the colours of the zone labels in the ranking dialog (light cyan for the safety
// zone, light yellow for the normal zone), rose above them.
const QColor kSafeFill(0xCC, 0xFF, 0xFF);
const QColor kNormalFill(0xFF, 0xFF, 0xCC);
const QColor kOverFill(0xFF, 0x99, 0xCC);

CellFormat text(double size = 9, bool bold = false, HAlign align = HAlign::General)
{
    CellFormat f;
    f.FontSize = size;
    f.Bold = bold;
    f.HAlignment = align;
    f.VAlignment = VAlign::Center;
    return f;
}

CellFormat boxed(CellFormat f)
{
    f.Left = f.Top = f.Right = f.Bottom = BorderStyle::Thin;
    return f;
}

CellFormat heading()
{
    CellFormat f = boxed(text(9, true, HAlign::Center));
    f.Wrap = true;
    f.Fill = ExcelColorIndex(15);
    return f;
}

CellFormat numberCell(const QString& numberFormat)
{
    CellFormat f = boxed(text(9, false, HAlign::Right));
    f.NumberFormat = numberFormat;
    return f;
}

void headingRow(Worksheet& s, int row, const QStringList& captions, int firstColumn = 1)
{
    for (int i = 0; i < captions.size(); ++i) {
        s.setValue(row, firstColumn + i, captions[i]);
        s.setFormat(row, firstColumn + i, heading());
    }
}

void buildPrintSheet(Worksheet& s)
{
    const double widths[kLastColumn] = {5, 16, 13, 8.5, 9, 11, 11, 8, 8, 8, 5, 6, 6, 6, 6};
    for (int c = 1; c <= kLastColumn; ++c)
        s.setColumnWidth(c, widths[c - 1]);
    s.setRowHeight(1, 24);

    s.merge(ParseRange(QStringLiteral("A1:B1")));
    s.setFormat(ParseRange(QStringLiteral("A1:B1")), text(10.5, true, HAlign::Left));
    s.merge(ParseRange(QStringLiteral("C1:J1")));
    s.setFormat(ParseRange(QStringLiteral("C1:J1")), text(14, true, HAlign::Center));
    s.setValue(QStringLiteral("C1"), QStringLiteral("波状運転指数ランキング"));

    // The belong table: a two-row heading, row 5 the row every belong takes.
    headingRow(s, 3, {QStringLiteral("順位"), QStringLiteral("所属"), QStringLiteral("今回"), QStringLiteral("前回"),
                      QString(), QStringLiteral("差")});
    headingRow(s, 4, {QString(), QString(), QStringLiteral("波状指数"), QStringLiteral("波状指数"), QString(),
                      QStringLiteral("前回－今回")});
    s.setFormat(5, 1, numberCell(QStringLiteral("0")));
    s.setFormat(5, 2, boxed(text(9)));
    s.setFormat(5, 3, numberCell(QStringLiteral("0.000")));
    s.setFormat(5, 4, numberCell(QStringLiteral("0.000")));
    s.setFormat(5, 5, boxed(text(9)));
    s.setFormat(5, 6, numberCell(QStringLiteral("0.000")));

    // The driver table.
    s.merge(ParseRange(QStringLiteral("A13:C13")));
    s.setFormat(ParseRange(QStringLiteral("A13:C13")), text(10, true, HAlign::Left));
    s.setValue(13, 1, QStringLiteral("乗務員別"));
    s.merge(ParseRange(QStringLiteral("K13:O13")));
    s.setFormat(ParseRange(QStringLiteral("K13:O13")), heading());
    s.setValue(13, 11, QStringLiteral("評価"));
    s.setRowHeight(14, 27);
    headingRow(s, 14,
               {QStringLiteral("順位"), QStringLiteral("所属"), QStringLiteral("氏名"), QStringLiteral("運行回数"),
                QStringLiteral("走行距離(km)"), QStringLiteral("急加速(回)"), QStringLiteral("急減速(回)"),
                QStringLiteral("波状指数"), QStringLiteral("前回"), QStringLiteral("差"), QStringLiteral("全体"),
                QStringLiteral("20～40"), QStringLiteral("40～60"), QStringLiteral("60～80"), QStringLiteral("80～")});

    CellFormat note = text(8);
    note.Wrap = true;
    note.VAlignment = VAlign::Top;
    note.Left = note.Top = note.Right = note.Bottom = BorderStyle::Thin;
    // writeBikeBandLabels finds this box by its name and swaps the band spellings inside its text,
    // so the name and spellings such as 20～40 and 80km/h～ must stay the same in both places.
    s.addShape({QStringLiteral("解説"), ParseRange(QStringLiteral("H3:O11")),
                QStringLiteral("【解説】\n"
                               "波状運転指数：速度の波（加速と減速の繰り返し）で失われたエネルギーを走行距離で割った値です。"
                               "値が小さいほど、なめらかで燃費のよい運転です。\n"
                               "評価：全体と速度帯別（20～40、40～60、60～80、80km/h～）の波状運転指数を"
                               "Ex・A・B・C・D の5段階で表します。走行のない速度帯は「-」です。\n"
                               "前回：前の期間の波状運転指数、差：前回－今回（プラスは改善）。"),
                note});

    PageSetup& page = s.pageSetup();
    page.Landscape = false;
    page.MarginLeft = page.MarginRight = 0.4;
    page.MarginTop = page.MarginBottom = 0.5;
    page.FitToWidth = true;
    page.PrintArea = ParseRange(QStringLiteral("A1:O15"));
}

void buildDataSheet(Worksheet& s)
{
    s.setValue(QStringLiteral("A1"), QStringLiteral("表示フラグ"));
    s.setValue(QStringLiteral("C1"), QStringLiteral("先頭行"));
    s.setValue(QStringLiteral("D1"), kFirstDriverRow);
    const QStringList settings = {QStringLiteral("設定"),   QStringLiteral("安全域"), QStringLiteral("通常域"),
                                  QStringLiteral("色分け"), QStringLiteral("境界線"), QStringLiteral("急加速"),
                                  QStringLiteral("急減速"), QStringLiteral("単位距離")};
    for (int c = 0; c < settings.size(); ++c)
        s.setValue(5, c + 1, settings[c]);
    // Same column order as the captions above, and read by position in layOutDrivers. The leading
    // 1 lets writeSettingsRow replace the others; the limits 10 and 15 are hundredths, so they
    // mean indices of 0.100 and 0.150.
    const int defaults[] = {1, 10, 15, 1, 1, 1, 1, 100};
    for (int c = 0; c < 8; ++c)
        s.setValue(6, c + 1, defaults[c]);
    s.setValue(QStringLiteral("A12"), QStringLiteral("人数"));
    s.setValue(QStringLiteral("A13"), 0);
    const QStringList grades = {QStringLiteral("順位"), QStringLiteral("全体"), QStringLiteral("20～40"),
                                QStringLiteral("40～60"), QStringLiteral("60～80"), QStringLiteral("80～")};
    for (int c = 0; c < grades.size(); ++c)
        s.setValue(14, c + 1, grades[c]);
}

// Empty or non-numeric cells read as 0, so a missing flag counts as off and a missing driver count
// as no drivers. Other values are rounded to the nearest whole number.
int number(const Worksheet& s, int row, int column)
{
    bool ok = false;
    const double v = s.value(row, column).toDouble(&ok);
    return ok ? int(std::lround(v)) : 0;
}

// The grade is the index into the letters: 4 gives Ex, 0 gives D, and -1 or anything else outside
// the range gives a dash. An empty cell arrives here as 0 and would print D, so bands without
// distance need the -1 that WriteRankMatrix writes.
QString gradeLetter(int grade)
{
    static const char* const letters[] = {"D", "C", "B", "A", "Ex"};
    return grade >= 0 && grade <= 4 ? QString::fromLatin1(letters[grade]) : QStringLiteral("-");
}

// "12   [0.35]" -> 12: the count alone.
QVariant plainCount(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return v;
    const QString t = v.toString();
    const int bracket = t.indexOf(QLatin1Char('['));
    if (bracket < 0)
        return v;
    bool ok = false;
    const int count = t.left(bracket).trimmed().toInt(&ok);
    return ok ? QVariant(count) : v;
}

// Rereads the format of each cell and changes just the bottom edge, because the columns differ in
// number format, alignment and fill. It has to run after the row has its formats, or they would
// replace the rule.
void ruleUnder(Worksheet& s, int row)
{
    for (int c = 1; c <= kLastColumn; ++c) {
        CellFormat f = s.format(row, c);
        f.Bottom = BorderStyle::Medium;
        s.setFormat(row, c, f);
    }
}

// Works down the rows with formats, grade letters and zone fill, and remembers the last row of the
// two lower zones for the rules drawn at the end. It relies on rows sorted by ascending index;
// otherwise the rules would not separate the zones.
void layOutDrivers(Workbook& book, Worksheet& print)
{
    Worksheet* data = book.find(QStringLiteral("DataSheet"));
    if (!data || number(*data, 1, 2) != 1)
        return;
    // At least 2, because the heading is looked up in the row above the first driver.
    const int first = std::max(2, number(*data, 1, 4));
    const int count = std::max(0, number(*data, 13, 1));
    // Without the mark in A6 the four switches count as on, but the limits are still taken from B6
    // and C6.
    const bool takesSettings = number(*data, 6, 1) == 1;
    const int safe = number(*data, 6, 2);
    const int normal = number(*data, 6, 3);
    const bool colours = !takesSettings || number(*data, 6, 4) != 0;
    const bool rules = !takesSettings || number(*data, 6, 5) != 0;
    const bool perDistanceAcc = !takesSettings || number(*data, 6, 6) != 0;
    const bool perDistanceDec = !takesSettings || number(*data, 6, 7) != 0;
    // The button counts keep the format the ranking gave them.
    const bool buttons = print.value(first - 1, 9).toString() == QStringLiteral("ボタン回数");

    int lastSafe = 0;
    int lastNormal = 0;
    for (int i = 0; i < count; ++i) {
        const int r = first + i;
        print.setFormat(CellRect{r, 1, r, 1}, numberCell(QStringLiteral("0")));
        print.setFormat(CellRect{r, 2, r, 3}, boxed(text(9)));
        print.setFormat(CellRect{r, 4, r, 4}, numberCell(QStringLiteral("0")));
        print.setFormat(CellRect{r, 5, r, 5}, numberCell(QStringLiteral("#,##0.0")));
        print.setFormat(CellRect{r, 6, r, 7}, numberCell(QStringLiteral("0")));
        print.setFormat(CellRect{r, 8, r, 8}, numberCell(QStringLiteral("0.000")));
        print.setFormat(CellRect{r, 9, r, 9}, numberCell(buttons ? QStringLiteral("0_ ") : QStringLiteral("0.000")));
        print.setFormat(CellRect{r, 10, r, 10}, numberCell(QStringLiteral("0.000")));
        print.setFormat(CellRect{r, 11, r, kLastColumn}, boxed(text(9, false, HAlign::Center)));
        if (!perDistanceAcc)
            print.setValue(r, 6, plainCount(print.value(r, 6)));
        if (!perDistanceDec)
            print.setValue(r, 7, plainCount(print.value(r, 7)));
        // Grades start at DataSheet row 15 whatever the first printed row is: with D1 = 17 the
        // first driver's grades go from data row 15 to printed row 17.
        for (int k = 0; k < 5; ++k)
            print.setValue(r, 11 + k, gradeLetter(number(*data, 15 + i, 2 + k)));

        bool ok = false;
        // A dash in the index column fails to convert, so that row gets no zone and no fill.
        const double wave = print.value(r, 8).toDouble(&ok);
        if (!ok)
            continue;
        // The dialog's zones are "0～10 未満" and "10～15 未満": an index equal to a limit
        // belongs to the zone above it. The index is compared as the sheet shows it (0.000),
        // so a printed 0.100 against a limit of 10 is never taken for 0.0999….
        const qint64 shown = std::llround(wave * 1000);
        // shown is in thousandths and the limits in hundredths, hence the factor 10. With limits
        // 10 and 15, an index of 0.099 is 99 < 100 and safe, 0.100 is 100 and normal, 0.150 is 150
        // and above both.
        const int zone = shown < qint64(safe) * 10 ? 0 : shown < qint64(normal) * 10 ? 1 : 2;
        if (zone == 0)
            lastSafe = r;
        // Safe rows move this mark too, so without normal rows it equals lastSafe and the second
        // rule is dropped.
        if (zone <= 1)
            lastNormal = r;
        if (colours) {
            const QColor& fill = zone == 0 ? kSafeFill : zone == 1 ? kNormalFill : kOverFill;
            print.setFill(CellRect{r, 8, r, 8}, fill);
        }
    }
    const int last = first + count - 1;
    // No rule goes under the last driver, where nothing follows to be separated. With rows 15 to
    // 20, the last safe row 16 and the last normal row 18, the rules go under 16 and 18.
    if (rules) {
        if (lastSafe > 0 && lastSafe < last)
            ruleUnder(print, lastSafe);
        if (lastNormal > 0 && lastNormal < last && lastNormal != lastSafe)
            ruleUnder(print, lastNormal);
    }
    // With no drivers last is first - 1, and the area still takes in row first.
    print.pageSetup().PrintArea = CellRect{1, 1, std::max(last, first), kLastColumn};
}

}   // namespace

std::unique_ptr<Workbook> BuildRankingSheetTemplate()
{
    auto book = std::make_unique<Workbook>();
    book->setDefinition(kRankingSheetDefinition);
    // PrintSheet must be the first sheet: the ranking activates sheet 1 last and presents sheet 1.
    buildPrintSheet(book->addSheet(QStringLiteral("PrintSheet")));
    buildDataSheet(book->addSheet(QStringLiteral("DataSheet")));
    book->setActiveSheet(1);
    return book;
}

void RankingSheetActivated(Workbook& book, int index)
{
    if (book.definition() != kRankingSheetDefinition || index < 1 || index > book.count())
        return;
    Worksheet& sheet = book.sheet(index);
    if (sheet.name().compare(QStringLiteral("PrintSheet"), Qt::CaseInsensitive) == 0)
        layOutDrivers(book, sheet);
}

// The returned book is the built definition with the file's values copied in; the opened file is
// dropped on return. A failure gives null, with the reason in error if the caller passed one.
std::unique_ptr<Workbook> OpenTemplateBook(const QString& path, QString* error)
{
    std::unique_ptr<Workbook> file = Workbook::open(path, error);
    if (!file)
        return nullptr;
    // Our own definition serves also where the program has not registered its templates.
    if (!BuildReportTemplate(kRankingSheetDefinition))
        RegisterWaveRankingTemplates();
    // Without its definition (another spreadsheet program drops it when it saves) the file is
    // known by the driver table's headings; anything else would print a page the ranking never
    // laid out.
    std::unique_ptr<Workbook> book = BuildReportTemplate(kRankingSheetDefinition);
    try {
        // A WorkbookError from either check means the file does not fit and becomes a null return,
        // so callers need no handler for it.
        RecogniseReportTemplate(*file, path, kRankingSheetDefinition);
        MatchTemplateSheets(*file, *book, path);
    } catch (const WorkbookError& e) {
        if (error)
            *error = e.description();
        return nullptr;
    }
    // The file's values win: a template edited on disk keeps its edits.
    TakeTemplateValues(*book, *file);
    return book;
}

}   // namespace WaveRanking

// OpenTemplateBook calls this itself when the definition cannot be built by name; elsewhere it has
// to run before that lookup.
void RegisterWaveRankingTemplates()
{
    // The driver table's headings up to the grades tell the template from any other; the band
    // labels after them are the run's to change.
    RegisterReportTemplate(QStringLiteral("ランキングシート.xlsx"), [] { return WaveRanking::BuildRankingSheetTemplate(); },
                           {{QStringLiteral("PrintSheet"), CellRect{14, 1, 14, 11}}},
                           // The periods in row 3, the office and driver tables below; the data sheet.
                           {{QStringLiteral("PrintSheet"), CellRect{3, 1, kMaxSheetRows, kMaxSheetColumns}},
                            {QStringLiteral("DataSheet"), CellRect{1, 1, kMaxSheetRows, kMaxSheetColumns}}});
}
