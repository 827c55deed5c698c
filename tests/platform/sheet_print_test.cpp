// Printed sheets as a reader meets them: figures are text in the PDF, a cell's text is measured
// as the page lays it out, and a picture shrunk to its printed size keeps its thin lines in the
// preview and in the PDF.
#include "platformgui/SheetPainter.h"
#include "support/PrintedPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

CellFormat Format(double size, const char* numberFormat = "", HAlign align = HAlign::General, bool wrap = false)
{
    CellFormat f;
    f.FontSize = size;
    f.NumberFormat = QString::fromUtf8(numberFormat);
    f.HAlignment = align;
    f.VAlignment = VAlign::Center;
    f.Wrap = wrap;
    return f;
}

// Three one-pixel lines across a white picture, red, green and blue, at rows of different
// phase against any shrinking step.
QImage ThreeThinLines()
{
    QImage image(3600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    const struct { int Row; QRgb Colour; } lines[] = {{97, qRgb(255, 0, 0)}, {201, qRgb(0, 160, 0)}, {333, qRgb(0, 0, 255)}};
    for (const auto& l : lines)
        for (int x = 100; x < 3500; ++x)
            image.setPixel(x, l.Row, l.Colour);
    return image;
}

// Which of red, green and blue tint some pixel of the image, as "rgb" with a dash for each
// missing one (a thin line printed and read back at a lower resolution is pale).
std::string ColoursShown(const QImage& image)
{
    bool r = false, g = false, b = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r = r || (c.red() - c.green() > 25 && c.red() - c.blue() > 25);
            g = g || (c.green() - c.red() > 25 && c.green() - c.blue() > 25);
            b = b || (c.blue() - c.red() > 25 && c.blue() - c.green() > 25);
        }
    return {r ? 'r' : '-', g ? 'g' : '-', b ? 'b' : '-'};
}

} // namespace

TEST(SheetPrint, FiguresWithUnitsAreTextInThePdf)
{
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("Sheet1"));
    s.setColumnWidth(1, 20);
    const struct { QVariant Value; const char* Format; } cells[] = {
        {46.8, "#,##0.0\" km\""}, {80.0, "0\" km/h\""}, {QStringLiteral("～20Km/h"), ""}, {QStringLiteral("80Km/h～"), ""},
        {0.175, "0.0%"}, {QStringLiteral("品川100あ1"), ""}};
    int row = 1;
    for (const auto& c : cells) {
        s.setFormat(row, 1, Format(10, c.Format));
        s.setValue(row++, 1, c.Value);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("figures.pdf"));
    QString error;
    ASSERT_TRUE(PrintSheetsToPdf({&s}, pdf, &error)) << error.toStdString();
    const QString text = PdfText(pdf);
    for (const char* figure : {"46.8 km", "80 km/h", "20Km/h", "80Km/h", "17.5%", "100"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(figure))) << figure << " in:\n" << text.toStdString();
}

TEST(SheetPrint, CellTextIsMeasuredAsThePageLaysItOut)
{
    const QString month = QStringLiteral("２０２６年　１２月度");
    const struct {
        double Width;
        QString Text;
        CellFormat Format;
        bool Contained;
        int Lines;
    } cases[] = {
        {21, month, Format(10.5), true, 1},
        {18, month, Format(10.5), false, 1},                          // runs past the right edge
        {18, month, Format(10.5, "", HAlign::General, true), true, 2},  // wraps
        {5, QStringLiteral("前月："), Format(10, "", HAlign::Right), false, 1},   // starts before the left edge
        {7, QStringLiteral("前月："), Format(10, "", HAlign::Right), true, 1},
    };
    for (const auto& c : cases) {
        Workbook book;
        Worksheet& s = book.addSheet(QStringLiteral("Sheet1"));
        s.setColumnWidth(1, c.Width);
        s.setRowHeight(1, 40);
        s.setFormat(1, 1, c.Format);
        s.setValue(1, 1, c.Text);
        s.setValue(1, 2, QStringLiteral("見出し"));
        const SheetPainter::CellText t = SheetPainter(s).cellText(1, 1);
        EXPECT_EQ(t.Area.contains(t.Text), c.Contained) << c.Width << " " << c.Text.toStdString();
        EXPECT_EQ(t.Lines, c.Lines) << c.Width << " " << c.Text.toStdString();
        EXPECT_EQ(WholeOnOneLine(t), c.Contained && c.Lines == 1);
    }
}

TEST(SheetPrint, ThinLinesOfAShrunkPictureStayInThePreviewAndThePdf)
{
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("Sheet1"));
    s.setValue(1, 1, QStringLiteral("速度グラフ"));
    s.addPicture({2, 1, ThreeThinLines(), QSizeF(540, 60), 0, 0});

    // The preview as the preview window shows it, fitted to the window.
    QPrintPreviewWidget preview;
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter* printer) { PaintSheets(*printer, {&s}); });
    preview.resize(800, 1000);
    preview.show();
    preview.updatePreview();
    QCoreApplication::processEvents();
    EXPECT_EQ(ColoursShown(preview.grab().toImage()), "rgb");

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("graph.pdf"));
    QString error;
    ASSERT_TRUE(PrintSheetsToPdf({&s}, pdf, &error)) << error.toStdString();
    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), pdf,
                                           dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(ppm.waitForFinished(60000));
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(ColoursShown(QImage(dir.filePath(pages.front()))), "rgb");
}
