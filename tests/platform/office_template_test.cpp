// A template as the office's own spreadsheet program saves it: LibreOffice Calc merges a block
// (writing the first cell's format into the cells it covers), draws a red medium border, and
// places a text box, an ellipse and a picture. Our reader takes all of it, our writer carries it
// into a workbook LibreOffice prints again, and our page shows it.
#include "platformgui/SheetPainter.h"
#include "platformgui/Workbook.h"

#include "fixtures/OfficeWorkbook.h"
#include "support/PrintedPage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kCompany = QStringLiteral("株式会社サンプル運輸 東京第二営業所");
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

class OfficeTemplateTest : public ::testing::Test {
protected:
    // The template is saved by LibreOffice once for the tests of this file.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        Workbook book;
        Worksheet& s = book.addSheet(QStringLiteral("PrintSheet"));
        s.setValue(QStringLiteral("A2"), kCompany);
        s.setValue(QStringLiteral("A5"), QStringLiteral("点検"));
        s.pageSetup().PrintArea = ParseRange(QStringLiteral("A1:H20"));
        s.pageSetup().MarginLeft = s.pageSetup().MarginTop = 0.5;
        QString error;
        ASSERT_TRUE(book.save(path(), &error)) << error.toStdString();
        QImage blue(40, 20, QImage::Format_RGB32);
        blue.fill(kBlue);
        const QString png = dir_->filePath(QStringLiteral("blue.png"));
        ASSERT_TRUE(blue.save(png));
        ASSERT_TRUE(EditWithLibreOffice(path(),
                                        QStringLiteral("sh = sheet('PrintSheet')\n"
                                                       "merge(sh, 'A2:G2')\n"
                                                       "border(sh, 'C5', 'bottom', 0xFF0000, 'medium')\n"
                                                       "text_box(sh, 'E7', '社外秘', 30, 10)\n"
                                                       "shape(sh, 'ellipse', 'B12', 30, 15, 0x00FF00, 0x000080)\n"
                                                       "picture(sh, 'E12', '%1', 20, 10)\n")
                                            .arg(png),
                                        &error))
            << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QString path() { return dir_->filePath(QStringLiteral("office.xlsx")); }

    static QTemporaryDir* dir_;
};
QTemporaryDir* OfficeTemplateTest::dir_ = nullptr;

const SheetDrawing* Drawing(const Worksheet& s, SheetDrawing::Kind kind)
{
    for (const SheetDrawing& d : s.drawings())
        if (d.Type == kind)
            return &d;
    return nullptr;
}

// The merge, the coloured border and the drawings as the reader takes them from a workbook.
void ExpectOfficesEdits(const Workbook& book, const char* which)
{
    SCOPED_TRACE(which);
    const Worksheet& s = book.sheet(QStringLiteral("PrintSheet"));
    EXPECT_TRUE(s.mergedRanges().contains(ParseRange(QStringLiteral("A2:G2"))));
    EXPECT_EQ(s.format(2, 1).HAlignment, HAlign::Center);
    const CellFormat& c5 = s.format(5, 3);
    EXPECT_EQ(c5.Bottom, BorderStyle::Medium);
    EXPECT_EQ(c5.BottomColor, kRed) << c5.BottomColor.name().toStdString();
    ASSERT_EQ(s.drawings().size(), 3);
    const SheetDrawing* box = Drawing(s, SheetDrawing::Kind::TextBox);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text, QStringLiteral("社外秘"));
    EXPECT_EQ(box->FromRow, 7);
    EXPECT_EQ(box->FromColumn, 5);
    const SheetDrawing* ellipse = Drawing(s, SheetDrawing::Kind::Shape);
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse->Geometry, QStringLiteral("ellipse"));
    EXPECT_EQ(ellipse->Fill, kGreen);
    EXPECT_EQ(ellipse->Line, QColor(0, 0, 128));
    EXPECT_EQ(ellipse->FromRow, 12);
    EXPECT_EQ(ellipse->FromColumn, 2);
    const SheetDrawing* picture = Drawing(s, SheetDrawing::Kind::Picture);
    ASSERT_TRUE(picture);
    const QImage image = QImage::fromData(picture->Media);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(5, 5), kBlue);
    EXPECT_EQ(picture->FromRow, 12);
    EXPECT_EQ(picture->FromColumn, 5);
    EXPECT_TRUE(book.notices().isEmpty()) << book.notices().join(u'\n').toStdString();
}

} // namespace

// What LibreOffice wrote is what the office made: a merge whose covered cells carry the first
// cell's format, and a drawing part. Our reader takes the merge, the border's colour and the
// drawings; our writer carries them into a workbook our reader and LibreOffice read again.
TEST_F(OfficeTemplateTest, MergeBorderColourAndDrawingsAreReadAndCarriedIntoTheWorkbook)
{
    QString error;
    const std::unique_ptr<Workbook> office = Workbook::open(path(), &error);
    ASSERT_TRUE(office) << error.toStdString();
    // The office's own doing: the covered cells have the first cell's (centred) format.
    EXPECT_EQ(office->sheet(1).format(2, 2).HAlignment, HAlign::Center);
    ExpectOfficesEdits(*office, "as LibreOffice saved it");

    const QString written = dir_->filePath(QStringLiteral("written.xlsx"));
    ASSERT_TRUE(office->save(written, &error)) << error.toStdString();
    const std::unique_ptr<Workbook> again = Workbook::open(written, &error);
    ASSERT_TRUE(again) << error.toStdString();
    ExpectOfficesEdits(*again, "as our writer carried it");

    // The office's program prints our workbook with its text box.
    const QString pdf = dir_->filePath(QStringLiteral("office-print.pdf"));
    ASSERT_TRUE(PrintWithLibreOffice(written, pdf, &error)) << error.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("社外秘"))) << text.toStdString();
    EXPECT_TRUE(text.contains(kCompany)) << text.toStdString();
    // And sees the ellipse and the picture where the template has them.
    const QImage page = RenderedPage(pdf);
    ASSERT_FALSE(page.isNull());
    EXPECT_FALSE(PixelsOf(page, kGreen).isEmpty());
    EXPECT_FALSE(PixelsOf(page, kBlue, 10).isEmpty());
}

// Our page shows what LibreOffice shows: the company name whole and centred over A2:G2, the red
// line under C5, the text box's text, the green ellipse and the blue picture at their cells.
TEST_F(OfficeTemplateTest, PrintedPageShowsTheMergeTheColouredBorderAndTheDrawings)
{
    QString error;
    const std::unique_ptr<Workbook> office = Workbook::open(path(), &error);
    ASSERT_TRUE(office) << error.toStdString();
    Worksheet& s = office->sheet(1);
    s.pageSetup().PrintArea = ParseRange(QStringLiteral("A1:H20"));
    s.pageSetup().MarginLeft = s.pageSetup().MarginTop = 0.5;
    const QString pdf = dir_->filePath(QStringLiteral("our-print.pdf"));
    ASSERT_TRUE(PrintSheetsToPdf({&s}, pdf, &error)) << error.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(kCompany)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("社外秘"))) << text.toStdString();
    const SheetPainter painter(s);
    const SheetPainter::CellText company = painter.cellText(2, 1);
    EXPECT_EQ(company.Lines, 1);
    EXPECT_GE(company.Text.left(), company.Area.left());
    EXPECT_LE(company.Text.right(), company.Area.right());
    EXPECT_NEAR(company.Text.center().x(), company.Area.center().x(), 1.0);
    EXPECT_GT(company.Area.width(), 6 * ColumnWidthPoints(s.columnWidth(1)));

    // At 72 dpi a pixel is a point; the sheet starts at the margins (36 pt).
    const QImage page = RenderedPage(pdf);
    ASSERT_FALSE(page.isNull());
    double x = 36;
    std::vector<double> column{0, x};
    for (int c = 1; c <= 8; ++c)
        column.push_back(x += ColumnWidthPoints(s.columnWidth(c)));
    double y = 36;
    std::vector<double> row{0, y};
    for (int r = 1; r <= 20; ++r)
        row.push_back(y += s.rowHeight(r));
    const QRect red = PixelsOf(page, kRed);
    ASSERT_FALSE(red.isEmpty()) << "no red border";
    EXPECT_NEAR(red.left(), column[3], 2);
    EXPECT_NEAR(red.right(), column[4], 2);
    EXPECT_NEAR(red.center().y(), row[6], 2);
    const QRect green = PixelsOf(page, kGreen);
    ASSERT_FALSE(green.isEmpty()) << "no ellipse";
    EXPECT_NEAR(green.left(), column[2], 3);
    EXPECT_NEAR(green.top(), row[12], 3);
    EXPECT_NEAR(green.width(), 30 / 25.4 * 72, 4);
    const QRect blue = PixelsOf(page, kBlue, 10);
    ASSERT_FALSE(blue.isEmpty()) << "no picture";
    EXPECT_NEAR(blue.left(), column[5], 3);
    EXPECT_NEAR(blue.width(), 20 / 25.4 * 72, 3);
    const PdfWord secret = FindWord(PdfWords(pdf), QStringLiteral("社外秘"));
    EXPECT_NEAR(secret.Box.left(), column[5], 4);
    EXPECT_NEAR(secret.Box.top(), row[7], 4);
}

// A chart the office placed on a template cannot go into the report: it is said, in the
// workbook's notices and above the preview's pages, not dropped without a word; the text box
// beside it is carried.
TEST(OfficeTemplateNotices, ChartIsToldNotDroppedWithoutAWord)
{
    QTemporaryDir dir;
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("PrintSheet"));
    s.setValues(1, 1, {{QStringLiteral("月"), QStringLiteral("件数")}, {QStringLiteral("4月"), 3}, {QStringLiteral("5月"), 5}});
    const QString path = dir.filePath(QStringLiteral("chart.xlsx"));
    QString error;
    ASSERT_TRUE(book.save(path, &error)) << error.toStdString();
    ASSERT_TRUE(EditWithLibreOffice(path,
                                    QStringLiteral("sh = sheet('PrintSheet')\n"
                                                   "chart(sh, 'A1:B3', 'D2', 60, 40)\n"
                                                   "text_box(sh, 'D12', '社外秘', 30, 10)\n"),
                                    &error))
        << error.toStdString();
    const std::unique_ptr<Workbook> office = Workbook::open(path, &error);
    ASSERT_TRUE(office) << error.toStdString();
    ASSERT_EQ(office->notices().size(), 1) << office->notices().join(u'\n').toStdString();
    EXPECT_TRUE(office->notices()[0].startsWith(QStringLiteral("シート「PrintSheet」のグラフ（")))
        << office->notices()[0].toStdString();
    EXPECT_TRUE(office->notices()[0].endsWith(QStringLiteral("）は帳票に写せません。"))) << office->notices()[0].toStdString();
    ASSERT_EQ(office->sheet(1).drawings().size(), 1);
    EXPECT_EQ(office->sheet(1).drawings()[0].Text, QStringLiteral("社外秘"));
    WorkbookPreviewDialog preview(*office, {&office->sheet(1)});
    const QLabel* told = preview.findChild<QLabel*>(QStringLiteral("lblNotices"));
    ASSERT_TRUE(told);
    EXPECT_EQ(told->text(), office->notices()[0]);
}

// A group the office made of a yellow box and a text box 「承認」 goes into the workbook as one
// group, and the page draws its parts where the office placed them.
TEST(OfficeTemplateGroups, GroupIsCarriedAndPrintedPartByPart)
{
    QTemporaryDir dir;
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("PrintSheet"));
    s.setValue(1, 1, QStringLiteral("点検表"));
    s.pageSetup().PrintArea = ParseRange(QStringLiteral("A1:H12"));
    s.pageSetup().MarginLeft = s.pageSetup().MarginTop = 0.5;
    const QString path = dir.filePath(QStringLiteral("group.xlsx"));
    QString error;
    ASSERT_TRUE(book.save(path, &error)) << error.toStdString();
    ASSERT_TRUE(EditWithLibreOffice(path,
                                    QStringLiteral("sh = sheet('PrintSheet')\n"
                                                   "box = shape(sh, 'rect', 'B3', 20, 10, 0xFFFF00, 0xFFFF00)\n"
                                                   "label = text_box(sh, 'E3', '承認', 20, 10)\n"
                                                   "group(sh, box, label)\n"),
                                    &error))
        << error.toStdString();
    for (const char* which : {"as LibreOffice saved it", "as our writer carried it"}) {
        SCOPED_TRACE(which);
        const std::unique_ptr<Workbook> office = Workbook::open(path, &error);
        ASSERT_TRUE(office) << error.toStdString();
        EXPECT_TRUE(office->notices().isEmpty()) << office->notices().join(u'\n').toStdString();
        Worksheet& sheet = office->sheet(1);
        ASSERT_EQ(sheet.drawings().size(), 1);
        const SheetDrawing& g = sheet.drawings()[0];
        EXPECT_EQ(g.Type, SheetDrawing::Kind::Group);
        ASSERT_EQ(g.Parts.size(), 2u);
        EXPECT_EQ(g.Parts[0].Fill, QColor(255, 255, 0));
        EXPECT_EQ(g.Parts[1].Type, SheetDrawing::Kind::TextBox);
        EXPECT_EQ(g.Parts[1].Text, QStringLiteral("承認"));

        sheet.pageSetup().PrintArea = ParseRange(QStringLiteral("A1:H12"));
        sheet.pageSetup().MarginLeft = sheet.pageSetup().MarginTop = 0.5;
        const QString pdf = dir.filePath(QStringLiteral("group.pdf"));
        ASSERT_TRUE(PrintSheetsToPdf({&sheet}, pdf, &error)) << error.toStdString();
        // The group lies from its cell at its own size; its parts keep their places within it.
        const double b = 36 + ColumnWidthPoints(sheet.columnWidth(1));
        const double e = b + (g.Parts[1].Frame.left() - g.Parts[0].Frame.left()) * g.Size.width() / g.ChildFrame.width();
        EXPECT_GT(e - b, 100);
        const QRect yellow = PixelsOf(RenderedPage(pdf), QColor(255, 255, 0));
        ASSERT_FALSE(yellow.isEmpty()) << "no yellow box";
        EXPECT_NEAR(yellow.left(), b, 3);
        EXPECT_NEAR(yellow.width(), 20 / 25.4 * 72, 3);
        const PdfWord label = FindWord(PdfWords(pdf), QStringLiteral("承認"));
        ASSERT_FALSE(label.Text.isEmpty());
        EXPECT_NEAR(label.Box.left(), e, 4);
        ASSERT_TRUE(office->save(path, &error)) << error.toStdString();
    }
    const QString pdf = dir.filePath(QStringLiteral("office-group.pdf"));
    ASSERT_TRUE(PrintWithLibreOffice(path, pdf, &error)) << error.toStdString();
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("承認")));
}
