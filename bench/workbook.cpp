// A 1,000-row per-driver trip list (50 drivers of 20 trips): the list's lines filled into a
// workbook made from its template and its printed sheet laid out (the fill), the workbook saved
// as .xlsx, and the printed sheet printed to PDF; against the floor: the same cells, values and
// formats written straight through libxlsxwriter. Goal: fill and save within 2x of the floor.
#include "platformgui/SheetPainter.h"
#include "platformgui/Workbook.h"
#include "reports/DriverTripList.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <xlsxwriter.h>

using namespace mdlPrintJyomuList;

namespace {

constexpr int kDrivers = 50;
// Rows numbers trips as driver * 100 + trip, so the IDs stay unique only while this count is at
// most 100.
constexpr int kTripsPerDriver = 20;

// Built on the first call and kept in a function static, so the benchmarks that use it work on
// identical input and later calls cost nothing.
const std::vector<WaveTripRow>& Rows()
{
    static const std::vector<WaveTripRow> rows = [] {
        std::vector<WaveTripRow> r;
        const QDateTime start(QDate(2026, 4, 1), QTime(8, 0));
        for (int d = 1; d <= kDrivers; ++d)
            for (int t = 0; t < kTripsPerDriver; ++t) {
                WaveTripRow w;
                // Driver 3's sixth trip (t = 5) gets ID 305.
                w.ID = d * 100 + t;
                w.DriverID = d;
                w.DriverName = QStringLiteral("乗務員%1").arg(d);
                w.StartTime = start.addDays(t);
                w.Distance = 100.5f + float(t);
                // The remainders make the counts vary and include zeros: t = 12 gives 0
                // accelerations, 0 decelerations and 2 events.
                w.Acceleration = t % 4;
                w.Deceleration = t % 3;
                w.EventCount = t % 5;
                w.EnergyLoss20 = 10 + float(t % 7);
                w.Dist20 = 100;
                w.EnergyLoss60 = 30;
                w.Dist60 = float(200 + d);
                // Applied last, so the rule is given a row whose other fields are already set.
                ApplyBandRule(w);
                r.push_back(w);
            }
        return r;
    }();
    return rows;
}

// The month covers the whole list: with t from 0 to 19 the trips start on 1 to 20 April.
BatchCondition Condition()
{
    BatchCondition c;
    c.FromDate = QDateTime(QDate(2026, 4, 1), QTime(0, 0));
    c.ToDate = QDateTime(QDate(2026, 4, 30), QTime(23, 59, 59));
    return c;
}

// What the list's writer and the template's layout do, without the presenter.
std::unique_ptr<Workbook> FillTripList(const Workbook& templ)
{
    // The fill goes into a clone, so one template serves each iteration unchanged.
    std::unique_ptr<Workbook> book = templ.clone();
    Worksheet& data = book->sheet(QStringLiteral("DataSheet"));
    Worksheet& print = book->sheet(QStringLiteral("PrintSheet"));
    WriteLines(Condition(), Rows(), data, print, nullptr);
    // This cell holds 1 only while the print sheet is laid out. It has to be set before
    // LayoutPrintSheet and is emptied after it, so the returned book does not carry the 1.
    data.setValue(1, 2, 1);
    LayoutPrintSheet(*book, print);
    data.setValue(1, 2, QString());
    return book;
}

// The template is made before the loop, so the time covers cloning, writing, layout and the
// release of the book at the end of each pass.
void BM_TripListFill(benchmark::State& state)
{
    const auto templ = DriverTripListTemplate();
    for (auto _ : state) {
        auto book = FillTripList(*templ);
        benchmark::DoNotOptimize(book->count());
    }
    // Items are list rows, 1,000 per iteration, so the reported rate is rows per second and can be
    // compared between the benchmarks of this list.
    state.SetItemsProcessed(state.iterations() * int64_t(Rows().size()));
}
BENCHMARK(BM_TripListFill)->Unit(benchmark::kMillisecond);

void BM_TripListFillAndSave(benchmark::State& state)
{
    // The directory and the file in it are removed when dir goes out of scope. Each pass saves to
    // the same path.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    const auto templ = DriverTripListTemplate();
    for (auto _ : state) {
        auto book = FillTripList(*templ);
        if (!book->save(path))
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Rows().size()));
}
BENCHMARK(BM_TripListFillAndSave)->Unit(benchmark::kMillisecond);

// The floor: the filled workbook's cells, taken out once, then written through libxlsxwriter
// with one format per distinct cell format.
struct PlainCell {
    lxw_row_t row;
    lxw_col_t col;
    // Decides between a string and a number when the cell is written. An empty utf8 in a cell that
    // is not text marks a blank.
    bool text;
    QByteArray utf8;
    double number;
    // The format's number in the filled workbook; 0 is written without a format.
    int format;
};
struct PlainSheet {
    QByteArray name;
    std::vector<PlainCell> cells;
    // Column number, counted from one, and width.
    std::vector<std::pair<int, double>> widths;
};

// The returned format belongs to wb and is freed with it, so it must not be used after
// workbook_close.
lxw_format* MakeFormat(lxw_workbook* wb, const CellFormat& f)
{
    lxw_format* x = workbook_add_format(wb);
    // 11 is the library's own default size, so only other sizes need setting.
    if (f.FontSize != 11)
        format_set_font_size(x, f.FontSize);
    if (f.Bold)
        format_set_bold(x);
    if (f.HAlignment == HAlign::Right)
        format_set_align(x, LXW_ALIGN_RIGHT);
    if (f.HAlignment == HAlign::Center)
        format_set_align(x, LXW_ALIGN_CENTER);
    if (!f.NumberFormat.isEmpty())
        format_set_num_format(x, f.NumberFormat.toUtf8().constData());
    format_set_left(x, f.Left == BorderStyle::None ? LXW_BORDER_NONE : LXW_BORDER_THIN);
    format_set_top(x, f.Top == BorderStyle::None ? LXW_BORDER_NONE : LXW_BORDER_THIN);
    format_set_right(x, f.Right == BorderStyle::None ? LXW_BORDER_NONE : LXW_BORDER_THIN);
    format_set_bottom(x, f.Bottom == BorderStyle::None ? LXW_BORDER_NONE : LXW_BORDER_THIN);
    if (f.Fill.isValid()) {
        format_set_pattern(x, LXW_PATTERN_SOLID);
        // The mask drops the alpha byte: opaque red 0xFFFF0000 becomes 0xFF0000.
        format_set_bg_color(x, lxw_color_t(f.Fill.rgb() & 0xFFFFFF));
    }
    return x;
}

void BM_LibxlsxwriterDirect(benchmark::State& state)
{
    const auto templ = DriverTripListTemplate();
    const auto filled = FillTripList(*templ);
    std::vector<PlainSheet> sheets;
    // Sheets, rows and columns count from one in Worksheet and from zero in libxlsxwriter, hence
    // the subtractions here and at the column widths.
    for (int i = 1; i <= filled->count(); ++i) {
        const Worksheet& s = filled->sheet(i);
        PlainSheet p{s.name().toUtf8(), {}, {}};
        for (const auto& [k, c] : s.cells())
            p.cells.push_back({lxw_row_t(Worksheet::keyRow(k) - 1), lxw_col_t(Worksheet::keyColumn(k) - 1),
                               c.Value.typeId() == QMetaType::QString, c.Value.toString().toUtf8(), c.Value.toDouble(),
                               c.Format});
        for (auto it = s.columnWidths().cbegin(); it != s.columnWidths().cend(); ++it)
            p.widths.emplace_back(it.key(), it.value());
        sheets.push_back(std::move(p));
    }
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("direct.xlsx")).toUtf8();
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(path.constData());
        // Rebuilt for each workbook, because the formats of the previous one are gone once it is
        // closed.
        std::map<int, lxw_format*> formats;
        for (const PlainSheet& p : sheets) {
            lxw_worksheet* ws = workbook_add_worksheet(wb, p.name.constData());
            for (const auto& [col, width] : p.widths)
                worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr);
            for (const PlainCell& c : p.cells) {
                lxw_format* f = nullptr;
                if (c.format != 0) {
                    // Looking up a new number inserts a null pointer, and the reference lets
                    // MakeFormat's result fill that slot. A format used by a thousand cells is
                    // thus made once.
                    lxw_format*& made = formats[c.format];
                    if (!made)
                        made = MakeFormat(wb, filled->formatAt(c.format));
                    f = made;
                }
                if (c.text)
                    worksheet_write_string(ws, c.row, c.col, c.utf8.constData(), f);
                else if (!c.utf8.isEmpty())
                    worksheet_write_number(ws, c.row, c.col, c.number, f);
                else
                    worksheet_write_blank(ws, c.row, c.col, f);
            }
        }
        // Closing is what writes the file and frees the workbook, so it belongs to the measured
        // work.
        if (workbook_close(wb) != LXW_NO_ERROR)
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Rows().size()));
}
BENCHMARK(BM_LibxlsxwriterDirect)->Unit(benchmark::kMillisecond);

// The book is filled once before the loop, so only the printing is timed.
void BM_PrintSheetToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto templ = DriverTripListTemplate();
    const auto book = FillTripList(*templ);
    const Worksheet& print = book->sheet(QStringLiteral("PrintSheet"));
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    for (auto _ : state)
        if (!PrintSheetsToPdf({&print}, path))
            state.SkipWithError("print failed");
    state.SetItemsProcessed(state.iterations() * int64_t(Rows().size()));
}
BENCHMARK(BM_PrintSheetToPdf)->Unit(benchmark::kMillisecond);

// Merged pairs as a file that is opened merges them, each checked against the earlier ones:
// pairs side by side along rows of `state.range(1)` pairs (up to 8,192 fill a row). The time
// per pair should stay about the same whatever the count and however many share a row.
void BM_MergePairs(benchmark::State& state)
{
    const int pairs = int(state.range(0)), perRow = int(state.range(1));
    for (auto _ : state) {
        Workbook book;
        Worksheet& s = book.addSheet(QStringLiteral("Sheet1"));
        for (int i = 0; i < pairs; ++i) {
            // With two pairs per row, i = 3 lands in row 2 and merges columns 3 and 4.
            const int row = 1 + i / perRow, column = 1 + 2 * (i % perRow);
            s.merge({row, column, row, column + 1});
        }
        benchmark::DoNotOptimize(s.mergedRanges().size());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(pairs));
}
// 8,192 pairs take 16,384 columns, the full width of an .xlsx sheet. The cases are a quarter of a
// row, one full row, 50,000 rows of two pairs, and a million pairs over 123 rows.
BENCHMARK(BM_MergePairs)
    ->Args({2048, 8192})
    ->Args({8192, 8192})
    ->Args({100000, 2})
    ->Args({1000000, 8192})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object exists, since its constructor picks the platform
    // plugin. With "offscreen" the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
