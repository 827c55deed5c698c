// A 1,000-row list sheet: filled into the workbook model and saved as .xlsx, against the same
// cells written straight through libxlsxwriter (the floor); and the sheet printed to PDF.
#include "platform/SheetPainter.h"
#include "platform/Workbook.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

namespace {

constexpr int kRows = 1000;
constexpr int kColumns = 10;

QString CellText(int row, int col) { return QStringLiteral("運行%1-%2").arg(row).arg(col); }
double CellNumber(int row, int col) { return row * 0.125 + col; }

void FillModel(Worksheet& s)
{
    CellFormat boxed;
    boxed.Left = boxed.Top = boxed.Right = boxed.Bottom = BorderStyle::Thin;
    CellFormat number = boxed;
    number.NumberFormat = QStringLiteral("0.00");
    s.setFormat({11, 1, 10 + kRows, 2}, boxed);
    s.setFormat({11, 3, 10 + kRows, kColumns}, number);
    for (int r = 0; r < kRows; ++r) {
        QVariantList row;
        row << CellText(r, 1) << CellText(r, 2);
        for (int c = 3; c <= kColumns; ++c)
            row << CellNumber(r, c);
        s.setValues(11 + r, 1, {row});
    }
}

void BM_ModelFillAndSave(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    for (auto _ : state) {
        Workbook book;
        FillModel(book.addSheet(QStringLiteral("PrintSheet")));
        if (!book.save(path))
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ModelFillAndSave)->Unit(benchmark::kMillisecond);

// The fill alone, to tell the model's share from the writer's.
void BM_ModelFill(benchmark::State& state)
{
    for (auto _ : state) {
        Workbook book;
        FillModel(book.addSheet(QStringLiteral("PrintSheet")));
        benchmark::DoNotOptimize(book.count());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ModelFill)->Unit(benchmark::kMillisecond);

void BM_LibxlsxwriterDirect(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("direct.xlsx")).toUtf8();
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(path.constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "PrintSheet");
        lxw_format* boxed = workbook_add_format(wb);
        format_set_border(boxed, LXW_BORDER_THIN);
        lxw_format* number = workbook_add_format(wb);
        format_set_border(number, LXW_BORDER_THIN);
        format_set_num_format(number, "0.00");
        for (int r = 0; r < kRows; ++r) {
            for (int c = 1; c <= 2; ++c)
                worksheet_write_string(ws, lxw_row_t(10 + r), lxw_col_t(c - 1), CellText(r, c).toUtf8().constData(), boxed);
            for (int c = 3; c <= kColumns; ++c)
                worksheet_write_number(ws, lxw_row_t(10 + r), lxw_col_t(c - 1), CellNumber(r, c), number);
        }
        if (workbook_close(wb) != LXW_NO_ERROR)
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LibxlsxwriterDirect)->Unit(benchmark::kMillisecond);

void BM_SheetToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("PrintSheet"));
    FillModel(s);
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    for (auto _ : state)
        if (!PrintSheetsToPdf({&s}, path))
            state.SkipWithError("print failed");
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SheetToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
