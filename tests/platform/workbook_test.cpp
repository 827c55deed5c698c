// The workbook layer: the model's operations, .xlsx written and read back by an independent
// reader (openpyxl), openpyxl's files read by ours, a sheet printed to PDF and rasterised, and
// a save that cannot succeed.
#include "platformgui/SheetPainter.h"
#include "platformgui/Workbook.h"

#include "fixtures/DamagedWorkbook.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace {

// Debian's interpreter, where python3-openpyxl lives, ahead of any other on the PATH.
QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

QByteArray RunPython(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(Python(), QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

int RefusalNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const WorkbookError& e) {
        return e.Number;
    }
    return 0;
}

QByteArray Png(QColor color, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

} // namespace

TEST(WorkbookAddress, ColumnsAndRanges)
{
    const struct { int column; const char* letters; } columns[] = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {49, "AW"}, {50, "AX"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& c : columns) {
        EXPECT_EQ(ColumnLetters(c.column), QLatin1String(c.letters));
        EXPECT_EQ(ColumnNumber(QLatin1String(c.letters)), c.column);
    }
    EXPECT_EQ(ColumnNumber(QStringLiteral("XFE")), 0);

    const struct { const char* address; CellRect rect; } ranges[] = {
        {"A1", {1, 1, 1, 1}}, {"$AX$7", {7, 50, 7, 50}}, {"E3:AI4", {3, 5, 4, 35}}, {"AI4:E3", {3, 5, 4, 35}},
        {"a1:f3", {1, 1, 3, 6}}, {"12:13", {12, 1, 13, kMaxSheetColumns}}, {"B:C", {1, 2, kMaxSheetRows, 3}}};
    for (const auto& r : ranges)
        EXPECT_EQ(ParseRange(QLatin1String(r.address)), r.rect) << r.address;
    for (const char* bad : {"", "A0", "1A", "A1:", "XFE1", "A1048577", "A1:B2:C3", "A:3"})
        EXPECT_EQ(RefusalNumber([&] { ParseRange(QLatin1String(bad)); }), 1004) << bad;
    EXPECT_EQ(RangeAddress({3, 5, 4, 35}), QStringLiteral("E3:AI4"));
    EXPECT_EQ(CellAddress(17, 4, true), QStringLiteral("$D$17"));
}

TEST(WorkbookModel, ValuesRangesAndClearing)
{
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("DataSheet"));
    s.setValue(1, 1, QStringLiteral("'0012"));
    s.setValue(1, 2, 12);
    s.setValue(1, 3, true);
    s.setValue(1, 4, QDateTime(QDate(2026, 12, 5), QTime(8, 30)));
    s.setValue(QStringLiteral("AW2"), QStringLiteral("past AV"));
    EXPECT_EQ(s.value(1, 1), QVariant(QStringLiteral("0012")));
    EXPECT_EQ(s.value(1, 2).typeId(), QMetaType::Double);
    EXPECT_EQ(s.value(1, 3), QVariant(true));
    EXPECT_EQ(s.value(2, 49), QVariant(QStringLiteral("past AV")));
    EXPECT_FALSE(s.value(9, 9).isValid());
    EXPECT_EQ(RefusalNumber([&] { s.value(0, 1); }), 1004);

    // Array row r, column c go to the block's row r, column c.
    s.setValues(QStringLiteral("B5:D6"), {{1, 2, 3}, {QStringLiteral("a"), QVariant(), 4.5}});
    EXPECT_EQ(s.value(QStringLiteral("D5")).toDouble(), 3);
    EXPECT_EQ(s.value(QStringLiteral("B6")).toString(), QStringLiteral("a"));
    EXPECT_FALSE(s.value(QStringLiteral("C6")).isValid());
    EXPECT_EQ(s.value(QStringLiteral("D6")).toDouble(), 4.5);

    s.setBorders(ParseRange(QStringLiteral("B5:D6")), BorderStyle::Thin);
    s.setFillColorIndex(ParseRange(QStringLiteral("B5:B6")), 6);
    s.setNumberFormat(ParseRange(QStringLiteral("D5:D6")), QStringLiteral("0.0"));
    s.clearContents(ParseRange(QStringLiteral("B5:D6")));
    EXPECT_FALSE(s.value(QStringLiteral("B5")).isValid());
    EXPECT_EQ(s.format(5, 2).Fill, QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(s.format(6, 4).Bottom, BorderStyle::Thin);
    EXPECT_EQ(s.format(6, 4).NumberFormat, QStringLiteral("0.0"));
    s.setBorders(ParseRange(QStringLiteral("B5:D6")), BorderStyle::None);
    s.setFillColorIndex(ParseRange(QStringLiteral("B5:D6")), xlNone);
    EXPECT_EQ(s.format(5, 2).Left, BorderStyle::None);
    EXPECT_FALSE(s.format(5, 2).Fill.isValid());
    EXPECT_EQ(RefusalNumber([&] { s.setFillColorIndex(ParseRange(QStringLiteral("A1")), 57); }), 1004);

    SheetShape shape{QStringLiteral("解説"), ParseRange(QStringLiteral("B20:F24")), QStringLiteral("old"), {}};
    s.addShape(shape);
    s.setShapeText(QStringLiteral("解説"), QStringLiteral("新しい説明"));
    EXPECT_EQ(s.shapeText(QStringLiteral("解説")), QStringLiteral("新しい説明"));
    EXPECT_EQ(RefusalNumber([&] { s.shapeText(QStringLiteral("none")); }), 1004);
}

// An office block: a template row with borders, a merged pair and a height, repeated for nine
// offices by copying and inserting rows; everything below moves down with its merges.
TEST(WorkbookModel, TemplateRowCopiedAndInsertedForNineOffices)
{
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("PrintSheet"));
    CellFormat boxed;
    boxed.Left = boxed.Top = boxed.Right = boxed.Bottom = BorderStyle::Thin;
    boxed.NumberFormat = QStringLiteral("0.00");
    s.setFormat(ParseRange(QStringLiteral("A12:F12")), boxed);
    s.merge(ParseRange(QStringLiteral("B12:C12")));
    s.setValue(12, 1, QStringLiteral("営業所"));
    s.setRowHeight(12, 20);
    s.setValue(14, 1, QStringLiteral("乗務員"));
    s.merge(ParseRange(QStringLiteral("A16:F16")));
    s.addPicture({17, 2, Png(Qt::blue, 4, 4), {}, 0, 0});
    // An office's stamp inside the template row goes with each copy; its note below moves down.
    SheetDrawing stamp;
    stamp.Text = QStringLiteral("確認");
    stamp.FromRow = stamp.ToRow = 12, stamp.FromColumn = 5, stamp.ToColumn = 6, stamp.ToY = 10;
    s.addDrawing(stamp);
    SheetDrawing note;
    note.Text = QStringLiteral("※");
    note.FromRow = 17, note.ToRow = 18, note.FromColumn = 1, note.ToColumn = 2;
    s.addDrawing(note);
    s.pageSetup().PrintArea = ParseRange(QStringLiteral("A1:F30"));

    // Rows 12 and 13 exist; the other seven are inserted as copies of the template row.
    s.copyRows(12, 12, 13);
    for (int i = 0; i < 7; ++i)
        s.insertCopiedRows(12, 12, 14);
    for (int row = 12; row <= 20; ++row) {
        EXPECT_EQ(s.format(row, 6).Right, BorderStyle::Thin) << row;
        EXPECT_EQ(s.format(row, 4).NumberFormat, QStringLiteral("0.00")) << row;
        EXPECT_EQ(s.rowHeight(row), 20) << row;
        EXPECT_EQ(s.mergeAt(row, 3), (CellRect{row, 2, row, 3})) << row;
        EXPECT_EQ(s.value(row, 1).toString(), QStringLiteral("営業所")) << row;
    }
    EXPECT_EQ(s.value(21, 1).toString(), QStringLiteral("乗務員"));
    EXPECT_EQ(s.rowHeight(21), Worksheet::DefaultRowHeight);
    EXPECT_EQ(s.mergeAt(23, 1), (CellRect{23, 1, 23, 6}));
    EXPECT_EQ(s.pictures().front().Row, 24);
    std::vector<int> stamps;
    for (const SheetDrawing& d : s.drawings())
        if (d.Text == QStringLiteral("確認"))
            stamps.push_back(d.FromRow);
    std::sort(stamps.begin(), stamps.end());
    EXPECT_EQ(stamps, (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(s.drawings()[1].FromRow, 24);
    EXPECT_EQ(s.drawings()[1].ToRow, 25);
    EXPECT_EQ(s.pageSetup().PrintArea, (CellRect{1, 1, 37, 6}));

    // A plain insertion above a merged block moves it; one inside stretches it.
    s.insertRows(23, 1);
    EXPECT_EQ(s.mergeAt(24, 1), (CellRect{24, 1, 24, 6}));
    s.merge(ParseRange(QStringLiteral("H1:H3")));
    s.insertRows(2, 2);
    EXPECT_EQ(s.mergeAt(1, 8), (CellRect{1, 8, 5, 8}));
    EXPECT_EQ(RefusalNumber([&] { s.merge(ParseRange(QStringLiteral("G4:H6"))); }), 1004);
}

// Merged blocks of every height meet each other: a block overlapping another only in part is
// refused whatever their heights, one that covers earlier blocks takes their place, and the
// blocks moved by an insertion or a copy are still known to the next merge.
TEST(WorkbookModel, MergedBlocksOfAnyHeightAreCheckedAgainstEachOther)
{
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("Sheet1"));
    s.merge(ParseRange(QStringLiteral("A1:A1000000")));   // nearly the whole column
    s.merge(ParseRange(QStringLiteral("C500:D700")));
    s.merge(ParseRange(QStringLiteral("C10:C10")));
    s.merge(ParseRange(QStringLiteral("E1000:F1000")));
    const struct {
        const char* range;
        bool refused;
    } cases[] = {
        {"A1000000:B1000000", true},   // the last row of the tall block, far below its top
        {"C2000:D2000", false},
        {"D699:E701", true},           // the last rows of the 201-row block
        {"C9:C11", false},             // covers C10 only
        {"F1000:G1000", true},
        {"B1:B1000000", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusalNumber([&] { s.merge(ParseRange(QString::fromLatin1(c.range))); }) == 1004, c.refused) << c.range;
    EXPECT_EQ(s.mergeAt(10, 3), ParseRange(QStringLiteral("C9:C11")));
    EXPECT_EQ(s.mergedRanges().size(), 6);

    // A block that covers several earlier ones takes all their places.
    s.merge(ParseRange(QStringLiteral("C1:F2000")));
    EXPECT_EQ(s.mergedRanges().size(), 3);
    EXPECT_EQ(s.mergeAt(600, 4), ParseRange(QStringLiteral("C1:F2000")));
    EXPECT_EQ(s.mergeAt(2000, 2), ParseRange(QStringLiteral("B1:B1000000")));

    // Moved by an insertion and a copy, the blocks still refuse what overlaps them.
    s.insertRows(1, 5);
    EXPECT_EQ(s.mergeAt(2005, 6), ParseRange(QStringLiteral("C6:F2005")));
    EXPECT_EQ(RefusalNumber([&] { s.merge(ParseRange(QStringLiteral("F2005:G2006"))); }), 1004);
    EXPECT_NO_THROW(s.merge(ParseRange(QStringLiteral("C2:D3"))));
    s.copyRange(ParseRange(QStringLiteral("C2:D3")), 3000, 3);
    EXPECT_EQ(RefusalNumber([&] { s.merge(ParseRange(QStringLiteral("D3001:E3001"))); }), 1004);
    EXPECT_NO_THROW(s.merge(ParseRange(QStringLiteral("C4000:D4001"))));
}

// Blocks side by side in the same rows, and blocks much wider than tall: a new block meets
// every block it touches however far to the left that block starts, and none it only borders.
TEST(WorkbookModel, MergedBlocksSideBySideAndWideAreCheckedAgainstEachOther)
{
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("Sheet1"));
    for (int column = 2; column < 202; column += 2)
        s.merge({1, column, 1, column + 1});              // B1:C1, D1:E1, ... 100 pairs in one row
    s.merge(ParseRange(QStringLiteral("A3:XFD3")));       // the whole row
    s.merge(ParseRange(QStringLiteral("H10:AB40")));
    s.merge(ParseRange(QStringLiteral("C100:C200")));
    const struct {
        const char* range;
        bool refused;
    } cases[] = {
        {"E1:F1", true},          // half of two pairs
        {"A1:A2", false},         // borders the first pair
        {"GT1:GU1", false},       // borders the last pair (GR1:GS1)
        {"GS1:GS2", true},
        {"XFD2:XFD3", true},      // the row block's last cell, 16,383 columns right of its start
        {"XFC4:XFD4", false},
        {"G9:H10", true},         // the corners of H10:AB40
        {"AB40:AC41", true},
        {"AC10:AD40", false},     // bordering it on the right and below
        {"H41:AB41", false},
        {"B150:C150", true},
        {"C201:D201", false},
        {"B1:I1", false},         // covers four pairs
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusalNumber([&] { s.merge(ParseRange(QString::fromLatin1(c.range))); }) == 1004, c.refused) << c.range;
    EXPECT_EQ(s.mergeAt(1, 5), ParseRange(QStringLiteral("B1:I1")));
    EXPECT_EQ(s.mergedRanges().size(), 100 + 3 + 7 - 4);
}

TEST(WorkbookModel, PictureHeldAsImageGivesThePngOfTheSamePixels)
{
    // A few colours (written as a palette) and a gradient of more than 256 (written as it is).
    QImage few(37, 11, QImage::Format_RGB32), many(300, 3, QImage::Format_RGB32);
    few.fill(Qt::white);
    for (int x = 0; x < few.width(); ++x)
        few.setPixel(x, x % few.height(), x % 3 == 0 ? qRgb(255, 0, 0) : qRgb(0, 128, 0));
    for (int x = 0; x < many.width(); ++x)
        for (int y = 0; y < many.height(); ++y)
            many.setPixel(x, y, qRgb(x % 256, x / 256, y));
    for (const QImage& image : {few, many}) {
        const SheetPicture picture{1, 1, image, QSizeF(), 0, 0};
        const QByteArray png = picture.png();
        ASSERT_TRUE(png.startsWith("\x89PNG"));
        EXPECT_EQ(QImage::fromData(png).convertToFormat(QImage::Format_RGB32), image) << image.width();
        EXPECT_EQ(picture.image(), image);
    }
}

TEST(WorkbookModel, SheetCopiesAndRenames)
{
    Workbook book;
    book.addSheet(QStringLiteral("PrintSheet"));
    book.addSheet(QStringLiteral("Sheet1")).setValue(1, 1, QStringLiteral("x"));
    EXPECT_EQ(book.copySheet(2, 2).name(), QStringLiteral("Sheet1 (2)"));
    EXPECT_EQ(book.copySheet(3, 1).name(), QStringLiteral("Sheet1 (3)"));
    EXPECT_EQ(book.copySheet(3, 5).name(), QStringLiteral("Sheet1 (4)")); // copying a copy
    QStringList order;
    for (int i = 1; i <= book.count(); ++i)
        order << book.sheet(i).name();
    EXPECT_EQ(order, (QStringList{QStringLiteral("Sheet1 (3)"), QStringLiteral("PrintSheet"), QStringLiteral("Sheet1 (2)"),
                                  QStringLiteral("Sheet1"), QStringLiteral("Sheet1 (4)")}));
    EXPECT_EQ(book.sheet(QStringLiteral("sheet1 (3)")).value(1, 1).toString(), QStringLiteral("x"));
    const QString long31 = QString(31, QLatin1Char('L'));
    book.renameSheet(5, long31);
    EXPECT_EQ(book.copySheet(5, 1).name(), QString(27, QLatin1Char('L')) + QStringLiteral(" (2)"));

    const struct { QString name; bool accepted; } names[] = {
        {QStringLiteral("山田 太郎"), true}, {QString(31, QChar(0x5C71)), true}, {QString(32, QLatin1Char('a')), false},
        {QString(), false}, {QStringLiteral("a/b"), false}, {QStringLiteral("a\\b"), false}, {QStringLiteral("a?"), false},
        {QStringLiteral("*"), false}, {QStringLiteral("[x"), false}, {QStringLiteral("x]"), false}, {QStringLiteral("1:2"), false},
        {QStringLiteral("'quoted"), false}, {QStringLiteral("quoted'"), false}, {QStringLiteral("it's"), true},
        {QStringLiteral("sheet1 (3)"), false}, {QStringLiteral("SHEET1"), false}, {QStringLiteral("Sheet1 (2)x"), true}};
    for (const auto& n : names) {
        const int number = RefusalNumber([&] { book.renameSheet(3, n.name); });
        EXPECT_EQ(number, n.accepted ? 0 : 1004) << n.name.toStdString();
    }
    // Its own name in another case is no duplicate.
    book.renameSheet(3, QStringLiteral("sheet1 (2)X"));
    EXPECT_EQ(book.sheet(3).name(), QStringLiteral("sheet1 (2)X"));
    EXPECT_EQ(RefusalNumber([&] { book.sheet(QStringLiteral("missing")); }), 1004);
    EXPECT_EQ(RefusalNumber([&] { book.sheet(9); }), 1004);
}

TEST(WorkbookXlsx, WrittenFileReadByOpenpyxlAndByOurReader)
{
    QTemporaryDir dir;
    Workbook book;
    book.setDefinition(QStringLiteral("乗務員別運行一覧表"));
    Worksheet& print = book.addSheet(QStringLiteral("PrintSheet"));
    Worksheet& data = book.addSheet(QStringLiteral("DataSheet"));
    print.setValue(1, 1, QStringLiteral("２０１０年　４月度"));
    print.merge(ParseRange(QStringLiteral("A1:F1")));
    print.setValue(QStringLiteral("AW3"), 0.175);
    print.setValue(QStringLiteral("B3"), 17);
    print.setValue(QStringLiteral("C3"), QStringLiteral("'0012"));
    print.setValue(QStringLiteral("D3"), false);
    print.setValue(QStringLiteral("E3"), QDateTime(QDate(2010, 4, 1), QTime(6, 5, 4)));
    CellFormat f;
    f.Bold = true;
    f.Fill = Qt::yellow;
    f.Left = f.Right = BorderStyle::Medium;
    print.setFormat(5, 2, f); // a formatted empty cell
    print.addShape({QStringLiteral("解説"), ParseRange(QStringLiteral("B8:E10")), QStringLiteral("説明文"), {}});
    print.addPicture({12, 2, Png(Qt::red, 10, 10), QSizeF(30, 30), 0, 0});
    data.setValue(1, 4, 17);
    data.setValue(6, 1, 1);
    book.copySheet(2, 2);
    const QString path = dir.filePath(QStringLiteral("一覧.xlsx"));
    QString error;
    ASSERT_TRUE(book.save(path, &error)) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("一覧.xlsx")});

    const QByteArray json = RunPython(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "cells": {}, "merged": {}}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                v = c.value
                t = type(v).__name__
                if t == "datetime":
                    v = v.isoformat()
                cells[c.coordinate] = [t, v]
    out["cells"][ws.title] = cells
    out["merged"][ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
print(json.dumps(out, ensure_ascii=False))
)"), {path});
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(o.value(QLatin1String("sheets")).toVariant().toStringList(),
              (QStringList{QStringLiteral("PrintSheet"), QStringLiteral("DataSheet (2)"), QStringLiteral("DataSheet")}));
    const QJsonObject cells = o.value(QLatin1String("cells")).toObject().value(QLatin1String("PrintSheet")).toObject();
    auto cell = [&](const char* a) { return cells.value(QLatin1String(a)).toArray(); };
    EXPECT_EQ(cell("A1").at(1).toString(), QStringLiteral("２０１０年　４月度"));
    EXPECT_EQ(cell("AW3").at(0).toString(), QStringLiteral("float"));
    EXPECT_DOUBLE_EQ(cell("AW3").at(1).toDouble(), 0.175);
    EXPECT_EQ(cell("B3").at(0).toString(), QStringLiteral("int"));
    EXPECT_EQ(cell("C3"), (QJsonArray{QStringLiteral("str"), QStringLiteral("0012")}));
    EXPECT_EQ(cell("D3"), (QJsonArray{QStringLiteral("bool"), false}));
    EXPECT_EQ(cell("E3"), (QJsonArray{QStringLiteral("datetime"), QStringLiteral("2010-04-01T06:05:04")}));
    EXPECT_EQ(cell("B8").at(1).toString(), QStringLiteral("説明文"));
    EXPECT_FALSE(cells.contains(QLatin1String("B5")));
    EXPECT_EQ(o.value(QLatin1String("merged")).toObject().value(QLatin1String("PrintSheet")).toVariant().toStringList(),
              (QStringList{QStringLiteral("A1:F1"), QStringLiteral("B8:E10")}));
    EXPECT_EQ(o.value(QLatin1String("cells")).toObject().value(QLatin1String("DataSheet (2)")).toObject().value(QLatin1String("D1")).toArray().at(1).toInt(), 17);

    // Our reader: the same values, order, merges and the definition the file names.
    auto back = Workbook::open(path, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->definition(), QStringLiteral("乗務員別運行一覧表"));
    ASSERT_EQ(back->count(), 3);
    EXPECT_EQ(back->sheet(2).name(), QStringLiteral("DataSheet (2)"));
    const Worksheet& p = back->sheet(1);
    EXPECT_EQ(p.value(QStringLiteral("AW3")), QVariant(0.175));
    EXPECT_EQ(p.value(QStringLiteral("C3")), QVariant(QStringLiteral("0012")));
    EXPECT_EQ(p.value(QStringLiteral("D3")), QVariant(false));
    EXPECT_EQ(p.value(QStringLiteral("E3")), QVariant(QDateTime(QDate(2010, 4, 1), QTime(6, 5, 4))));
    EXPECT_EQ(p.mergedRanges().size(), 2);
}

TEST(WorkbookXlsx, PicturesEncodedSideBySideLandEachAtItsOwnAnchor)
{
    // Pictures held as images are encoded together when the workbook is saved: each must reach
    // the file at its own anchor, on both sheets, beside one held as PNG bytes.
    QTemporaryDir dir;
    Workbook book;
    std::map<std::pair<QString, int>, QImage> drawn;   // (sheet, row) -> picture
    for (const QString& name : {QStringLiteral("Sheet1"), QStringLiteral("Sheet2")}) {
        Worksheet& s = book.addSheet(name);
        for (int k = 0; k < 5; ++k) {
            QImage image(40 + 7 * k, 9 + k, QImage::Format_RGB32);
            image.fill(Qt::white);
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, (x + k) % image.height(), qRgb(40 * k, name.endsWith(u'1') ? 0 : 200, x % 2 ? 255 : 0));
            const int row = 1 + 3 * k;
            s.addPicture({row, 2, image, QSizeF(), 0, 0});
            drawn[{name, row}] = image;
        }
    }
    book.sheet(2).addPicture({30, 2, Png(Qt::blue, 5, 4), QSizeF(), 0, 0});
    const QString path = dir.filePath(QStringLiteral("pictures.xlsx"));
    QString error;
    ASSERT_TRUE(book.save(path, &error)) << error.toStdString();

    const QByteArray json = RunPython(QStringLiteral(R"(
import base64, json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    for im in ws._images:
        out.append([ws.title, im.anchor._from.row + 1, im.anchor._from.col + 1, base64.b64encode(im._data()).decode()])
print(json.dumps(out))
)"),
                                      {path});
    const QJsonArray found = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(found.size(), 11);
    int compared = 0;
    for (const QJsonValue& v : found) {
        const QJsonArray p = v.toArray();
        const QImage back = QImage::fromData(QByteArray::fromBase64(p.at(3).toString().toLatin1()));
        EXPECT_EQ(p.at(2).toInt(), 2);
        const auto it = drawn.find({p.at(0).toString(), p.at(1).toInt()});
        if (it == drawn.end()) {
            EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::blue)) << p.at(0).toString().toStdString() << p.at(1).toInt();
            continue;
        }
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), it->second) << p.at(0).toString().toStdString() << p.at(1).toInt();
        ++compared;
    }
    EXPECT_EQ(compared, 10);
}

TEST(WorkbookXlsx, OpenpyxlFileReadByOurReader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("openpyxl.xlsx"));
    RunPython(QStringLiteral(R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "ランキング"
ws["A1"] = "２０２６年　１２月度"
ws["AX2"] = 12
ws["B2"] = 0.35
ws["C2"] = True
ws["D2"] = datetime.datetime(2026, 12, 4, 23, 59, 59)
ws["E2"] = "'quoted"
ws.merge_cells("A5:C6")
other = wb.create_sheet("Data")
other["A1"] = "x"
wb.move_sheet("Data", offset=-1)
wb.save(sys.argv[1])
)"), {path});
    QString error;
    auto book = Workbook::open(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->count(), 2);
    EXPECT_EQ(book->sheet(1).name(), QStringLiteral("Data"));
    const Worksheet& s = book->sheet(QStringLiteral("ランキング"));
    EXPECT_EQ(s.value(QStringLiteral("A1")), QVariant(QStringLiteral("２０２６年　１２月度")));
    EXPECT_EQ(s.value(QStringLiteral("AX2")), QVariant(12.0));
    EXPECT_EQ(s.value(QStringLiteral("B2")), QVariant(0.35));
    EXPECT_EQ(s.value(QStringLiteral("C2")), QVariant(true));
    EXPECT_EQ(s.value(QStringLiteral("D2")), QVariant(QDateTime(QDate(2026, 12, 4), QTime(23, 59, 59))));
    EXPECT_EQ(s.value(QStringLiteral("E2")), QVariant(QStringLiteral("'quoted")));
    EXPECT_EQ(s.mergeAt(6, 2), ParseRange(QStringLiteral("A5:C6")));

    EXPECT_FALSE(Workbook::open(dir.filePath(QStringLiteral("missing.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The formats another spreadsheet program gives cells, rows and columns read as it shows them:
// fonts, colours (by rgb, palette index and theme with its tint), fills, borders, alignment,
// number formats (built in and its own), row heights and column widths, and the workbook's
// default font as the sheet's own.
TEST(WorkbookXlsx, FormatsWrittenByOpenpyxlReadAsTheyShow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formats.xlsx"));
    RunPython(QStringLiteral(R"(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment
from openpyxl.styles.colors import Color
wb = openpyxl.Workbook()
ws = wb.active
for a in ["A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9"]:
    ws[a] = 1.5
ws["A1"].font = Font(name="ＭＳ Ｐゴシック", size=16, bold=True, italic=True, underline="single", color="FFC00000")
ws["A2"].fill = PatternFill("solid", fgColor="FFD9E1F2")
ws["A3"].border = Border(left=Side(style="thin"), top=Side(style="medium"), right=Side(style="dashed"), bottom=Side(style="double"))
ws["A4"].alignment = Alignment(horizontal="center", vertical="top", wrap_text=True)
ws["A5"].number_format = "0.0%"
ws["A6"].number_format = "#,##0.00"
ws["A7"].font = Font(color=Color(indexed=10))
ws["A8"].fill = PatternFill("solid", fgColor=Color(theme=4, tint=0.3999))
ws["A9"].font = Font(name="Calibri", size=11)
ws.row_dimensions[2].height = 25.5
ws.column_dimensions["B"].width = 20
wb.save(sys.argv[1])
)"), {path});
    QString error;
    const auto book = Workbook::open(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    const Worksheet& s = book->sheet(1);
    CellFormat font;
    font.FontName = QStringLiteral("ＭＳ Ｐゴシック");
    font.FontSize = 16;
    font.Bold = font.Italic = font.Underline = true;
    font.FontColor = QColor(0xC0, 0, 0);
    CellFormat fill;
    fill.Fill = QColor(0xD9, 0xE1, 0xF2);
    CellFormat borders;
    borders.Left = BorderStyle::Thin;
    borders.Top = BorderStyle::Medium;
    borders.Right = BorderStyle::Dashed;
    borders.Bottom = BorderStyle::Double;
    CellFormat aligned;
    aligned.HAlignment = HAlign::Center;
    aligned.VAlignment = VAlign::Top;
    aligned.Wrap = true;
    CellFormat percent;
    percent.NumberFormat = QStringLiteral("0.0%");
    CellFormat grouped;
    grouped.NumberFormat = QStringLiteral("#,##0.00");
    CellFormat indexed;
    indexed.FontColor = QColor(0xFF, 0, 0);   // index 10: the palette's third entry
    const struct {
        const char* cell;
        CellFormat want;
    } cases[] = {{"A1", font}, {"A2", fill}, {"A3", borders}, {"A4", aligned}, {"A5", percent},
                 {"A6", grouped}, {"A7", indexed}, {"A9", CellFormat{}}};
    for (const auto& c : cases)
        EXPECT_TRUE(s.format(ParseRange(QString::fromLatin1(c.cell)).Top, 1) == c.want) << c.cell;
    // The theme's first accent lightened by 40 %: a light blue.
    const QColor themed = s.format(8, 1).Fill;
    ASSERT_TRUE(themed.isValid());
    EXPECT_GT(themed.blue(), themed.red());
    EXPECT_GT(themed.lightness(), 150);
    EXPECT_EQ(FormatCellText(s.value(5, 1), s.format(5, 1).NumberFormat), QStringLiteral("150.0%"));
    EXPECT_DOUBLE_EQ(s.rowHeight(2), 25.5);
    EXPECT_DOUBLE_EQ(s.rowHeight(3), Worksheet::DefaultRowHeight);
    EXPECT_NEAR(s.columnWidth(2), 20 - 5.0 / 7, 0.01);   // the file's width counts the padding
    EXPECT_DOUBLE_EQ(s.columnWidth(3), Worksheet::DefaultColumnWidth);
}

// Whatever the file holds, open gives a book or null with a description: a cell the sheet
// cannot hold refuses the file (it neither escapes as an exception nor vanishes without a
// word), and a package that inflates beyond any template is refused before it takes memory.
TEST(WorkbookXlsx, DamagedFilesAreRefusedWithADescription)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.xlsx"));
    QString error;
    ASSERT_TRUE(WriteWorkbookWithCell(path, QStringLiteral("XFD1048576")));
    auto corner = Workbook::open(path, &error);
    ASSERT_TRUE(corner) << error.toStdString();
    EXPECT_EQ(corner->sheet(1).value(kMaxSheetRows, kMaxSheetColumns), QVariant(1.0));

    struct Case {
        const char* name;
        QByteArray sheetData;
        const char* named;   // what the description must name
    };
    const QByteArray sixteenThousand = "<row r=\"1\">" + QByteArray("<c><v>1</v></c>").repeated(kMaxSheetColumns + 1) + "</row>";
    const Case cases[] = {
        {"row past the last", R"(<row><c r="A1048577"><v>1</v></c></row>)", "A1048577"},
        {"column past XFD", R"(<row><c r="XFE1"><v>1</v></c></row>)", "XFE1"},
        {"four letters", R"(<row><c r="AAAA1"><v>1</v></c></row>)", "AAAA1"},
        {"row zero", R"(<row><c r="B0"><v>1</v></c></row>)", "B0"},
        {"row beyond an int", R"(<row><c r="A99999999999"><v>1</v></c></row>)", "A99999999999"},
        {"row element past the last", R"(<row r="1048577"><c><v>1</v></c></row>)", "1048577"},
        {"counted rows past the last", "<row r=\"1048576\"/><row><c><v>1</v></c></row>", "1048577"},
        {"counted columns past XFD", sixteenThousand, "16385"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteWorkbookWithSheetData(path, c.sheetData));
        error.clear();
        EXPECT_FALSE(Workbook::open(path, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.named)) && error.contains(QStringLiteral("がシートの範囲（1048576 行、XFD 列まで）の外にあります"))) << error.toStdString();
    }

    // A sheet part that inflates past 64 MiB from a file of kilobytes.
    ASSERT_TRUE(WriteInflatingWorkbook(path, (qint64(64) << 20) + 1));
    EXPECT_LT(QFileInfo(path).size(), 1 << 20);
    error.clear();
    EXPECT_FALSE(Workbook::open(path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("sheet1.xml は展開すると 64 MiB を超えます"))) << error.toStdString();
    // A small file whose directory states a huge size is damaged, not large; the refusal names
    // the member, the size stated and the bound, whether the member's own header leaves its
    // size to the directory (a streamed zip) or states the true one (as our own files do).
    for (const bool ownHeaderStatesSize : {false, true}) {
        SCOPED_TRACE(ownHeaderStatesSize ? "size in the member's header" : "size in the directory only");
        if (ownHeaderStatesSize) {
            Workbook small;
            small.addSheet(QStringLiteral("Sheet1")).setValue(1, 1, 1.0);
            ASSERT_TRUE(small.save(path));
        } else {
            ASSERT_TRUE(WriteWorkbookWithSheetData(path, R"(<row><c r="A1"><v>1</v></c></row>)"));
        }
        ASSERT_TRUE(StateMemberSize(path, QStringLiteral("xl/worksheets/sheet1.xml"), 0xFFFFFFF0u));
        error.clear();
        EXPECT_FALSE(Workbook::open(path, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("sheet1.xml が壊れていて読めません。目録の大きさ（4294967280 バイト）と")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("上限 64 MiB"))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("超えます"))) << error.toStdString();
    }
    // A large sheet within the bound still opens.
    ASSERT_TRUE(WriteInflatingWorkbook(path, 4 << 20));
    EXPECT_TRUE(Workbook::open(path, &error)) << error.toStdString();

    // More cells than any template, in a part well inside the size bound.
    QByteArray many;
    const QByteArray row = QByteArray("<c><v>1</v></c>").repeated(10000);
    for (int r = 0; r < 201; ++r)
        many += "<row>" + row + "</row>";
    ASSERT_TRUE(WriteWorkbookWithSheetData(path, many));
    error.clear();
    EXPECT_FALSE(Workbook::open(path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("セルが 2000000 個を超えます"))) << error.toStdString();
}

// What is no workbook at all is described for the user, in Japanese: the zip reader's own
// texts ("Unrecognized archive format") never reach the message.
TEST(WorkbookXlsx, WhatIsNoWorkbookIsDescribedInJapanese)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.xlsx"));
    Workbook book;
    book.addSheet(QStringLiteral("Sheet1")).setValues(1, 1, {{QStringLiteral("x").repeated(4000), 1.0}});
    ASSERT_TRUE(book.save(good));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();

    const char* const kNotAWorkbook = "を開けません。ワークブック（.xlsx）の形式ではありません。途中で切れているか、別の形式のファイルです。";
    const struct {
        const char* name;
        QByteArray bytes;   // null: no file
        const char* described;
    } cases[] = {
        {"missing", QByteArray(), "を開けません。ファイルがありません。"},
        {"text", QByteArray("not a workbook"), kNotAWorkbook},
        {"empty", QByteArray(""), kNotAWorkbook},
        {"cut in half", whole.left(whole.size() / 2), kNotAWorkbook},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"));
        if (!c.bytes.isNull()) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        QString error;
        EXPECT_FALSE(Workbook::open(path, &error));
        EXPECT_TRUE(error.startsWith(QDir::toNativeSeparators(path))) << error.toStdString();
        EXPECT_TRUE(error.endsWith(QString::fromUtf8(c.described))) << error.toStdString();
    }

    // A zip that holds no workbook part, and one whose sheet part is no XML.
    const QString zip = dir.filePath(QStringLiteral("zip.xlsx"));
    ASSERT_TRUE(WriteZip(zip, {{QStringLiteral("readme.xml"), QByteArray("<a/>")}}));
    QString error;
    EXPECT_FALSE(Workbook::open(zip, &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("はワークブックではありません（xl/workbook.xml がありません）。"))) << error.toStdString();
    ASSERT_TRUE(WriteWorkbookWithSheetData(zip, "<row><c r=\"A1\"><v>1</v></c>"));
    EXPECT_FALSE(Workbook::open(zip, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Sheet1：シートの XML が"))) << error.toStdString();
}

TEST(WorkbookXlsx, SaveIntoReadOnlyFolderFailsAndLeavesNoFile)
{
    QTemporaryDir dir;
    QString locked = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // Permissions do not stop root; /proc takes no new files from anyone.
    if (geteuid() == 0)
        locked = QStringLiteral("/proc");
    Workbook book;
    book.addSheet(QStringLiteral("Sheet1")).setValue(1, 1, 1);
    QString error;
    EXPECT_FALSE(book.save(locked + QStringLiteral("/out.xlsx"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("out.xlsx に書き込めません。"))) << error.toStdString();
    EXPECT_TRUE(QDir(locked).entryList({QStringLiteral("*out.xlsx*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(WorkbookXlsx, FailedSaveKeepsTheOlderFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    Workbook good;
    good.addSheet(QStringLiteral("Sheet1")).setValue(1, 1, QStringLiteral("old"));
    ASSERT_TRUE(good.save(path));
    Workbook bad;
    bad.addSheet(QStringLiteral("Sheet1")).addPicture({1, 1, QByteArray("not an image"), {}, 0, 0});
    QString error;
    EXPECT_FALSE(bad.save(path, &error));
    EXPECT_EQ(error, QStringLiteral("Sheet1：A1 の図は画像ではありません。"));
    auto back = Workbook::open(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sheet(1).value(1, 1).toString(), QStringLiteral("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_FALSE(good.save(dir.filePath(QStringLiteral("no/such/folder.xlsx")), &error));
    EXPECT_EQ(error, QStringLiteral("フォルダー %1 がありません。").arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("no/such")))));
}

TEST(WorkbookPrint, FormatsNumbersAsTheSheetShowsThem)
{
    const struct { QVariant v; const char* fmt; const char* text; } cases[] = {
        {0.8534, "0.00", "0.85"}, {12.0, "0", "12"}, {1234567.5, "#,##0", "1,234,568"}, {0.175, "0.0%", "17.5%"},
        {-3.0, "0.0", "-3.0"}, {3.0, "", "3"}, {0.35, "General", "0.35"}, {true, "", "TRUE"},
        {QDateTime(QDate(2026, 12, 5), QTime(8, 7, 6)), "yyyy/mm/dd", "2026/12/05"},
        {QDateTime(QDate(2026, 12, 5), QTime(8, 7, 6)), "hh:mm:ss", "08:07:06"},
        {QDateTime(QDate(2026, 12, 5), QTime(8, 7, 6)), "m/d h:mm", "12/5 8:07"},
        {QStringLiteral("text"), "0.00", "text"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatCellText(c.v, QLatin1String(c.fmt)), QLatin1String(c.text)) << c.fmt;
}

// A4 portrait with half-inch margins at 144 dpi: column A starts 72 px from the left, each
// default column is 96 px wide and each default row 30 px high.
TEST(WorkbookPrint, SheetPrintedToPdfShowsBordersFillAndPicture)
{
    QTemporaryDir dir;
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("PrintSheet"));
    PageSetup& pg = s.pageSetup();
    pg.MarginLeft = pg.MarginRight = pg.MarginTop = pg.MarginBottom = 0.5;
    pg.PrintArea = ParseRange(QStringLiteral("A1:F60"));
    s.setFill(ParseRange(QStringLiteral("B2")), QColor(255, 0, 0));
    s.setBorders(ParseRange(QStringLiteral("D2")), BorderStyle::Medium);
    s.setValue(QStringLiteral("A1"), QStringLiteral("総合評価ランキング"));
    s.addPicture({5, 2, Png(QColor(0, 0, 255), 40, 40), QSizeF(40, 40), 0, 0});
    // A picture held as the image itself prints the same way.
    QImage green(40, 40, QImage::Format_RGB32);
    green.fill(QColor(0, 160, 0));
    s.addPicture({5, 4, green, QSizeF(40, 40), 0, 0});
    pg.RowBreaks = {40};
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QString error;
    ASSERT_TRUE(PrintSheetsToPdf({&s}, pdf, &error)) << error.toStdString();

    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pages.size(), 2); // the row break starts a second page
    const QImage img(dir.filePath(pages.front()));
    ASSERT_FALSE(img.isNull());
    auto at = [&](double x, double y) { return img.pixelColor(int(x), int(y)); };
    // The PDF may compress the picture: a few levels either way.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
    };
    // B2: x 168..264, y 102..132.
    EXPECT_TRUE(near(at(216, 117), QColor(255, 0, 0))) << at(216, 117).name().toStdString();
    // D2: x 360..456; its left edge is drawn, its middle is white.
    EXPECT_LT(at(360, 117).lightness(), 128);
    EXPECT_TRUE(near(at(408, 117), QColor(255, 255, 255)));
    // The picture at B5: 80 px square from (168, 192).
    EXPECT_TRUE(near(at(208, 232), QColor(0, 0, 255))) << at(208, 232).name().toStdString();
    EXPECT_TRUE(near(at(208, 290), QColor(255, 255, 255)));
    EXPECT_TRUE(near(at(160, 232), QColor(255, 255, 255))); // left of the picture
    EXPECT_TRUE(near(at(400, 232), QColor(0, 160, 0))) << at(400, 232).name().toStdString(); // D5's
    // Some text in A1 (72..168, 72..102).
    bool ink = false;
    for (int x = 74; x < 166 && !ink; ++x)
        for (int y = 74; y < 100 && !ink; ++y)
            ink = at(x, y).lightness() < 100;
    EXPECT_TRUE(ink);
}

// Text keeps its point size whatever the device's resolution: the ink of a cell's text drawn
// at 144 dpi is twice as tall as at 72 dpi.
TEST(WorkbookPrint, TextSizeFollowsTheDeviceResolution)
{
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("PrintSheet"));
    s.setColumnWidth(1, 30);
    s.setRowHeight(1, 40);
    CellFormat big;
    big.FontSize = 20;
    s.setFormat(1, 1, big);
    s.setValue(1, 1, QStringLiteral("営業所"));
    auto inkHeight = [&](int dpi) {
        QImage img(dpi * 4, dpi, QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(dpi / 0.0254));
        img.setDotsPerMeterY(qRound(dpi / 0.0254));
        img.fill(Qt::white);
        QPainter p(&img);
        p.scale(dpi / 72.0, dpi / 72.0);
        SheetPainter(s).paintPage(p, 0);
        p.end();
        int top = img.height(), bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).lightness() < 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom - top + 1;
    };
    const int low = inkHeight(72), high = inkHeight(144);
    EXPECT_GT(low, 10); // about 20 points of glyph
    EXPECT_LT(low, 30);
    EXPECT_NEAR(high, 2 * low, 4);
}

// A merged block with borders reads as one cell: its outline is drawn, its inside is not
// struck through by the edges of the cells it covers.
// A print that cannot be made says why, in Japanese.
TEST(WorkbookPrint, FailedPrintSaysWhyInJapanese)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(PrintSheetsToPdf({}, dir.filePath(QStringLiteral("none.pdf")), &error));
    EXPECT_EQ(error, QStringLiteral("印刷するシートがありません。"));
    Workbook book;
    const Worksheet& sheet = book.addSheet(QStringLiteral("Sheet1"));
    EXPECT_FALSE(PrintSheetsToPdf({&sheet}, dir.filePath(QStringLiteral("no/such/folder.pdf")), &error));
    EXPECT_EQ(error, QStringLiteral("プリンターに描けません。"));
}

TEST(WorkbookPrint, MergedBlockBordersOnItsOutlineOnly)
{
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("PrintSheet"));
    s.pageSetup().PrintArea = ParseRange(QStringLiteral("A1:F20"));
    s.setBorders(ParseRange(QStringLiteral("B3:C4")), BorderStyle::Thin);
    s.merge(ParseRange(QStringLiteral("B3:C4")));
    s.setValue(QStringLiteral("B3"), QStringLiteral("順位"));
    s.setBorders(ParseRange(QStringLiteral("E3:E4")), BorderStyle::Thin); // not merged: keeps its middle line
    // At 144 dpi a default column is 96 px wide and a row 30 px high: B3:C4 spans x 96..288,
    // y 60..120; E3:E4 spans x 384..480.
    QImage img(144 * 6, 144 * 2, QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(144 / 0.0254));
    img.setDotsPerMeterY(qRound(144 / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(2, 2);
    SheetPainter(s).paintPage(p, 0);
    p.end();
    auto inkNear = [&](int x, int y) {
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (img.pixelColor(x + dx, y + dy).lightness() < 160)
                    return true;
        return false;
    };
    const struct { int x, y; bool ink; const char* where; } probes[] = {
        {96, 100, true, "block's left edge"},   {280, 60, true, "block's top edge"},
        {288, 100, true, "block's right edge"}, {280, 120, true, "block's bottom edge"},
        {270, 90, false, "row line inside the block"}, {192, 110, false, "column line inside the block"},
        {432, 90, true, "row line of the unmerged cells"}};
    for (const auto& c : probes)
        EXPECT_EQ(inkNear(c.x, c.y), c.ink) << c.where;
}
