#include "evaluation/PointRankingTemplate.h"

#include "coregui/ReportTemplates.h"

namespace {

constexpr int kColumns = 35;   // A..AI

CellRect Rect(int top, int left, int bottom, int right) { return CellRect{top, left, bottom, right}; }

CellFormat Plain(double size = 9, HAlign align = HAlign::General)
{
    CellFormat f;
    f.FontSize = size;
    f.HAlignment = align;
    f.VAlignment = VAlign::Center;
    return f;
}

CellFormat Framed(CellFormat f)
{
    f.Left = f.Top = f.Right = f.Bottom = BorderStyle::Thin;
    return f;
}

} // namespace

std::unique_ptr<Workbook> PointRankingTemplate()
{
    auto book = std::make_unique<Workbook>();
    book->setDefinition(kPointRankingDefinition);
    Worksheet& s = book->addSheet(QStringLiteral("Sheet1"));

    // Wide enough for the heading "前月：" above the ranks.
    s.setColumnWidth(1, 7);
    s.setColumnWidth(2, 16);
    s.setColumnWidth(3, 6);
    s.setColumnWidth(4, 6);
    for (int c = 5; c <= kColumns; ++c)
        s.setColumnWidth(c, 3.4);

    // Row 1: the run's heading cells.
    s.setFormat(Rect(1, 1, 1, kColumns), Plain(10));
    s.setFormat(1, 1, Plain(10, HAlign::Right));
    // Our sheet's texts do not run on into the empty cells beside them: the heading cells get
    // blocks wide enough for their texts.
    for (const CellRect& r : {Rect(1, 3, 1, 15), Rect(1, 16, 1, 20), Rect(1, 21, 1, 32)})
        s.merge(r);
    s.setRowHeight(1, 16);

    // Row 2: title and the output date.
    CellFormat title = Plain(14, HAlign::Left);
    title.Bold = true;
    s.setFormat(Rect(2, 1, 2, 14), title);
    s.merge(Rect(2, 1, 2, 14));
    s.setValue(2, 1, QStringLiteral("総合評価ランキング"));
    s.setFormat(Rect(2, 30, 2, 32), Plain(10, HAlign::Right));
    s.merge(Rect(2, 30, 2, 32));
    s.setValue(2, 30, QStringLiteral("出力日："));
    CellFormat date = Plain(10, HAlign::Left);
    date.NumberFormat = QStringLiteral("yyyy/mm/dd");
    s.setFormat(Rect(2, 33, 2, kColumns), date);
    s.merge(Rect(2, 33, 2, kColumns));
    s.setRowHeight(2, 24);

    // Rows 3 and 4: column headings; the run writes the days and weekdays.
    CellFormat heading = Framed(Plain(9, HAlign::Center));
    heading.Fill = ExcelColorIndex(15);
    heading.Wrap = true;
    const char* captions[] = {"順位", "乗務員名", "前月", "当月"};
    for (int c = 1; c <= 4; ++c) {
        s.setFormat(Rect(3, c, 4, c), heading);
        s.merge(Rect(3, c, 4, c));
        s.setValue(3, c, QString::fromUtf8(captions[c - 1]));
    }
    CellFormat day = heading;
    day.Wrap = false;
    day.FontSize = 8;
    s.setFormat(Rect(3, 5, 4, kColumns), day);
    s.setRowHeight(3, 14);
    s.setRowHeight(4, 14);

    // Row 5: the first table line, copied down by the run.
    s.setFormat(5, 1, Framed(Plain(9, HAlign::Center)));
    s.setFormat(5, 2, Framed(Plain(9, HAlign::Left)));
    CellFormat total = Framed(Plain(9, HAlign::Right));
    total.NumberFormat = QStringLiteral("0.0");
    s.setFormat(Rect(5, 3, 5, 4), total);
    CellFormat dayScore = Framed(Plain(8, HAlign::Center));
    dayScore.NumberFormat = QStringLiteral("0");
    s.setFormat(Rect(5, 5, 5, kColumns), dayScore);
    s.setRowHeight(5, 15);

    PageSetup& page = s.pageSetup();
    page.Landscape = true;
    page.MarginLeft = page.MarginRight = page.MarginTop = page.MarginBottom = 0.5;
    page.PrintArea = Rect(1, 1, 5, kColumns);
    page.FitToWidth = true;
    page.CenterHorizontally = true;
    book->setActiveSheet(1);
    return book;
}

void RegisterPointRankingTemplates()
{
    // The table's headings tell the template from any other.
    RegisterReportTemplate(kPointRankingDefinition + QStringLiteral(".xlsx"), [] { return PointRankingTemplate(); },
                           {{QStringLiteral("Sheet1"), CellRect{3, 1, 3, 4}}},
                           // The days and weekdays in rows 3 and 4, the ranked lines below; the
                           // heading cells of rows 1 and 2 are the definition's formatted blocks.
                           {{QStringLiteral("Sheet1"), CellRect{3, 1, kMaxSheetRows, kMaxSheetColumns}}});
}
