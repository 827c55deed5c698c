#pragma once
// What a printed page shows: the text its PDF carries, as a reader searches and copies it, and
// where a cell's text lands on the page as the sheet painter lays it out.
#include "coregui/WorkbookPresenter.h"
#include "platformgui/SheetPainter.h"

#include <QPoint>
#include <QProcess>
#include <gtest/gtest.h>

// The text of a PDF as pdftotext reads it. The PDF writer names a glyph by the lowest code
// point that shares it, so an ideograph that is also a radical (月, 走, 行) reads back as the
// radical: those are folded to the ideographs they stand for.
inline QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QString folded;
    for (QChar c : text)
        folded += c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF ? QString(c).normalized(QString::NormalizationForm_KC) : QString(c);
    return folded;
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
