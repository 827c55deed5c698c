#pragma once
// What a printed page shows: the text its PDF carries, as a reader searches and copies it, and
// where a cell's text lands on the page as the sheet painter lays it out.
#include "coregui/WorkbookPresenter.h"
#include "platformgui/SheetPainter.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QProcess>
#include <QRectF>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

// The PDF writer names a glyph by the lowest code point that shares it, so an ideograph that is
// also a radical (月, 走, 行) reads back as the radical: those are folded to the ideographs they
// stand for.
inline QString FoldRadicals(const QString& text)
{
    QString folded;
    for (QChar c : text)
        folded += c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF ? QString(c).normalized(QString::NormalizationForm_KC) : QString(c);
    return folded;
}

// The text of a PDF as pdftotext reads it, radicals folded.
inline QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return FoldRadicals(QString::fromUtf8(p.readAllStandardOutput()));
}

// A word of a printed page and where it stands, in points from the page's top-left corner.
struct PdfWord {
    QString Text;
    QRectF Box;
    int Page = 1;
};

// The words of a PDF with their boxes, as pdftotext -bbox reads them (radicals folded as in
// PdfText).
inline QList<PdfWord> PdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<PdfWord> words;
    QXmlStreamReader x(p.readAllStandardOutput());
    int page = 0;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("page")) {
            ++page;
        } else if (x.name() == QLatin1String("word")) {
            const auto at = x.attributes();
            const QPointF from(at.value(QLatin1String("xMin")).toDouble(), at.value(QLatin1String("yMin")).toDouble());
            const QPointF to(at.value(QLatin1String("xMax")).toDouble(), at.value(QLatin1String("yMax")).toDouble());
            words.append({FoldRadicals(x.readElementText()), QRectF(from, to), page});
        }
    }
    return words;
}

// The first word that starts with the text; an empty word when none does.
inline PdfWord FindWord(const QList<PdfWord>& words, const QString& text)
{
    for (const PdfWord& w : words)
        if (w.Text.startsWith(text))
            return w;
    return {};
}

// Saves and prints as the file presenter does, and keeps where the given cells' text lands on
// each sheet shown (row in y, column in x).
class MeasuringPresenter : public FilePresenter {
public:
    MeasuringPresenter(QString folder, QList<QPoint> cells) : FilePresenter(std::move(folder)), m_cells(std::move(cells)) {}
    bool present(const Workbook& book, const QStringList& sheets, QString* error) override
    {
        for (const Worksheet* s : SheetsToPresent(book, sheets)) {
            const SheetPainter painter(*s);
            for (const QPoint& c : m_cells)
                Texts.append(painter.cellText(c.y(), c.x()));
        }
        return FilePresenter::present(book, sheets, error);
    }
    QList<SheetPainter::CellText> Texts;

private:
    QList<QPoint> m_cells;
};

// The cell shows its whole text on one line.
inline ::testing::AssertionResult WholeOnOneLine(const SheetPainter::CellText& t)
{
    if (t.Text.isEmpty())
        return ::testing::AssertionFailure() << "no text";
    if (t.Lines != 1 || !t.Area.contains(t.Text))
        return ::testing::AssertionFailure() << t.Lines << " line(s) of " << t.Text.width() << " x " << t.Text.height()
                                             << " pt at " << t.Text.left() << " in a cell of " << t.Area.width()
                                             << " x " << t.Area.height() << " pt at " << t.Area.left();
    return ::testing::AssertionSuccess();
}

// One page of a PDF rendered by pdftoppm at `dpi` (72: a pixel a point); a null image when it
// could not be.
inline QImage RenderedPage(const QString& pdf, int page = 1, int dpi = 72)
{
    const QString stem = pdf + QStringLiteral(".page%1").arg(page);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                         QStringLiteral("-png"), pdf, stem});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QImage(stem + QStringLiteral(".png"));
}

// The bounding box of the pixels of a page near a colour (each channel within `tolerance`);
// empty when none is.
inline QRect PixelsOf(const QImage& page, const QColor& color, int tolerance = 40)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance
                && std::abs(c.blue() - color.blue()) <= tolerance)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}
