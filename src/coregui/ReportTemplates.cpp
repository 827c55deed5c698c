#include "coregui/ReportTemplates.h"

#include "core/SettingsStore.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <map>
#include <vector>

namespace {

QString baseName(const QString& fileName)
{
    QString name = QFileInfo(fileName).fileName();
    for (const QString& ext : {QStringLiteral(".xlsx"), QStringLiteral(".xls")})
        if (name.endsWith(ext, Qt::CaseInsensitive))
            return name.left(name.size() - ext.size());
    return name;
}

struct Registered {
    QString File;
    std::function<std::unique_ptr<Workbook>()> Build;
    QList<TemplateMarks> Marks;
    QList<SheetArea> Filled;
};

std::map<QString, Registered>& registry()
{
    static std::map<QString, Registered> r;
    return r;
}

const Registered* registered(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    const auto it = registry().find(baseName(name).toUpper());
    return it == registry().end() ? nullptr : &it->second;
}

QString titleOf(const Registered& t)
{
    return baseName(t.File);
}

// The marks of a template whose texts the file lacks, each as "Sheet1 の見出し（A3「順位」・…）";
// empty when the file holds them all. A template without marks is known by its definition only.
QStringList unmatchedMarks(const Registered& t, const Workbook& definition, const Workbook& file)
{
    QStringList unmatched;
    if (t.Marks.isEmpty())
        return {QStringLiteral("テンプレートの目印")};
    for (const TemplateMarks& mark : t.Marks) {
        const Worksheet* ours = definition.find(mark.Sheet);
        if (!ours)
            continue;
        const Worksheet* theirs = file.find(mark.Sheet);
        QStringList texts;
        bool all = theirs != nullptr;
        for (const auto& [key, cell] : ours->cells()) {
            const int row = Worksheet::keyRow(key);
            const int column = Worksheet::keyColumn(key);
            if (!cell.Value.isValid() || !mark.Range.contains(row, column))
                continue;
            const QString text = cell.Value.toString();
            texts << QStringLiteral("%1「%2」").arg(CellAddress(row, column), text);
            all = all && theirs->value(row, column).toString().trimmed() == text.trimmed();
        }
        if (!all)
            unmatched << QStringLiteral("%1 の見出し（%2）").arg(mark.Sheet, texts.join(QStringLiteral("・")));
    }
    return unmatched;
}

// The registered template with marks, other than `except`, whose sheets and marks the file
// holds; null when none.
const Registered* heldTemplate(const Workbook& file, const Registered* except)
{
    for (const auto& [key, other] : registry()) {
        if (&other == except || other.Marks.isEmpty())
            continue;
        const std::unique_ptr<Workbook> theirs = other.Build();
        bool hasSheets = true;
        for (int i = 1; theirs && i <= theirs->count(); ++i)
            hasSheets = hasSheets && file.find(theirs->sheet(i).name());
        if (theirs && hasSheets && unmatchedMarks(other, *theirs, file).isEmpty())
            return &other;
    }
    return nullptr;
}

} // namespace

void RegisterReportTemplate(const QString& fileName, std::function<std::unique_ptr<Workbook>()> build,
                            QList<TemplateMarks> marks, QList<SheetArea> filled)
{
    registry()[baseName(fileName).toUpper()] = {fileName, std::move(build), std::move(marks), std::move(filled)};
}

std::unique_ptr<Workbook> BuildReportTemplate(const QString& fileName)
{
    const Registered* t = registered(fileName);
    return t ? t->Build() : nullptr;
}

bool WriteReportTemplates(const QString& folder, QString* error)
{
    QDir().mkpath(folder);
    for (const auto& [key, entry] : registry()) {
        const std::unique_ptr<Workbook> book = entry.Build();
        if (!book || !book->save(QDir(folder).filePath(entry.File), error))
            return false;
    }
    return true;
}

namespace {

// Whether the file starts as a zip package does (an .xlsx, whatever its name says).
bool IsZipPackage(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("PK\x03\x04", 4);
}

} // namespace

QString ResolveTemplatePath(const QString& path)
{
    const bool xls = path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive);
    const QString xlsx = xls ? path + QLatin1Char('x') : QString();
    if (QFileInfo::exists(path)) {
        // An old-format ".xls" left beside the ".xlsx" of the same name cannot be read: the
        // workbook that opens is taken.
        if (xls && !IsZipPackage(path) && QFileInfo::exists(xlsx))
            return xlsx;
        return path;
    }
    if (xls && QFileInfo::exists(xlsx))
        return xlsx;
    return {};
}

QString ProgramTemplatePath(const QString& fileName)
{
    return ResolveTemplatePath(QDir(ProgramFolder()).filePath(fileName));
}

QString MissingTemplateSheets(const Workbook& file, const QString& path, const QString& title, const QStringList& sheets)
{
    QStringList missing;
    for (const QString& sheet : sheets)
        if (!file.find(sheet))
            missing << QStringLiteral("「%1」").arg(sheet);
    if (missing.isEmpty())
        return {};
    return QStringLiteral("「%1」は%2のテンプレートではありません。テンプレートの定義も、シート%3もありません。")
        .arg(QFileInfo(path).fileName(), title, missing.join(QStringLiteral("・")));
}

QString RecogniseReportTemplate(const Workbook& file, const QString& path, const QString& expected)
{
    const QString name = QFileInfo(path).fileName();
    const Registered* wanted = registered(expected);
    if (!wanted)
        throw WorkbookError(1004, QStringLiteral("「%1」にテンプレートの定義がなく、どの帳票のテンプレートかわかりません。").arg(name));
    const QString title = titleOf(*wanted);
    const auto another = [&](const Registered& other) {
        return WorkbookError(1004, QStringLiteral("「%1」は%2のテンプレートで、%3のテンプレートではありません。")
                                       .arg(name, titleOf(other), title));
    };
    if (const Registered* named = registered(file.definition())) {
        if (named != wanted)
            throw another(*named);
        return baseName(wanted->File);
    }
    const std::unique_ptr<Workbook> definition = wanted->Build();
    QStringList sheets;
    for (int i = 1; i <= definition->count(); ++i)
        sheets << definition->sheet(i).name();
    const QString missingSheets = MissingTemplateSheets(file, path, title, sheets);
    const QStringList unmatched = missingSheets.isEmpty() ? unmatchedMarks(*wanted, *definition, file) : QStringList();
    if (missingSheets.isEmpty() && unmatched.isEmpty())
        return baseName(wanted->File);
    // Another report's template, saved again by another program, is named as what it is.
    if (const Registered* other = heldTemplate(file, wanted))
        throw another(*other);
    if (!missingSheets.isEmpty())
        throw WorkbookError(1004, missingSheets);
    throw WorkbookError(1004, QStringLiteral("「%1」は%2のテンプレートではありません。テンプレートの定義も、%3もありません。")
                                  .arg(name, title, unmatched.join(QStringLiteral("、"))));
}

QString IdentifyReportTemplate(const Workbook& file)
{
    if (const Registered* named = registered(file.definition()))
        return titleOf(*named);
    const Registered* held = heldTemplate(file, nullptr);
    return held ? titleOf(*held) : QString();
}

void MatchTemplateSheets(Workbook& file, const Workbook& defined, const QString& path)
{
    for (int i = 1; i <= defined.count(); ++i) {
        const QString name = defined.sheet(i).name();
        if (file.find(name))
            continue;
        if (i > file.count() || defined.find(file.sheet(i).name()))
            throw WorkbookError(1004, QStringLiteral("「%1」にシート「%2」がありません。"
                                                     "テンプレートの%3枚目のシートを「%2」の名前で置いてください。")
                                          .arg(QFileInfo(path).fileName(), name)
                                          .arg(i));
        file.renameSheet(i, name);
    }
}

namespace {

// The format a cell of the definition has in the file the build writes of it: its own, or, for
// a cell of a merged block that holds nothing, the block's first cell's (a block is written in
// its first cell's format).
const CellFormat& WrittenFormat(const Worksheet& s, int row, int column)
{
    const Workbook& book = s.workbook();
    const auto it = s.cells().find(Worksheet::key(row, column));
    if (it != s.cells().end())
        return book.formatAt(it->second.Format);
    const CellRect block = s.mergeAt(row, column);
    return block.isValid() ? s.format(block.Top, block.Left) : book.formatAt(0);
}

// What the office formatted in the file: every cell whose format is not the one the build
// wrote, every row height and column width other than the definition's. A text box takes the
// format of its block's first cell.
void TakeTemplateFormats(Worksheet& target, const Worksheet& source)
{
    const Workbook& file = source.workbook();
    std::vector<std::tuple<int, int, const CellFormat*>> changed;
    QList<SheetShape> shapes;
    for (const auto& [key, cell] : source.cells()) {
        const int row = Worksheet::keyRow(key), column = Worksheet::keyColumn(key);
        const CellFormat& theirs = file.formatAt(cell.Format);
        const auto shape = std::find_if(target.shapes().begin(), target.shapes().end(),
                                        [&](const SheetShape& s) { return s.Anchor.contains(row, column); });
        if (shape != target.shapes().end()) {
            CellFormat boxed = theirs;
            boxed.Wrap = shape->Format.Wrap;
            if (row == shape->Anchor.Top && column == shape->Anchor.Left && boxed != shape->Format) {
                SheetShape edited = *shape;
                edited.Format = boxed;
                shapes.append(edited);
            }
            continue;
        }
        if (theirs != WrittenFormat(target, row, column))
            changed.emplace_back(row, column, &theirs);
    }
    for (const auto& [row, column, format] : changed)
        target.setFormat(row, column, *format);
    for (const SheetShape& shape : shapes)
        target.addShape(shape);
    // Sizes as the file states them, to a hundredth of a point or a character.
    for (auto it = source.rowHeights().cbegin(); it != source.rowHeights().cend(); ++it)
        if (std::abs(it.value() - target.rowHeight(it.key())) >= 0.01)
            target.setRowHeight(it.key(), it.value());
    for (auto it = source.columnWidths().cbegin(); it != source.columnWidths().cend(); ++it)
        if (std::abs(it.value() - target.columnWidth(it.key())) >= 0.01)
            target.setColumnWidth(it.key(), it.value());
}

} // namespace

void TakeTemplateValues(Workbook& defined, const Workbook& file)
{
    const Registered* layout = registered(defined.definition());
    // What the file held that the workbook could not take is told with the report.
    for (const QString& notice : file.notices()) {
        qWarning().noquote() << notice;
        defined.addNotice(notice);
    }
    for (int i = 1; i <= defined.count(); ++i) {
        Worksheet& target = defined.sheet(i);
        const Worksheet* source = file.find(target.name());
        if (!source)
            continue;
        // A text box is saved as a cell block; its text is the shape's, not a cell's.
        const auto inShape = [&](int row, int column) {
            return std::any_of(target.shapes().begin(), target.shapes().end(),
                               [&](const SheetShape& s) { return s.Anchor.contains(row, column); });
        };
        // The number formats the layout gives the cells an office's merge covers: a spreadsheet
        // program writes its own format into covered cells, which the office never sees, and a
        // merge that is not carried must not leave a figure in it (1.709232 for 1.709).
        std::map<std::pair<int, int>, QString> layoutNumbers;
        for (const CellRect& block : source->mergedRanges())
            for (int row = block.Top; row <= block.Bottom; ++row)
                for (int column = block.Left; column <= block.Right; ++column)
                    if (row != block.Top || column != block.Left)
                        layoutNumbers[{row, column}] = WrittenFormat(target, row, column).NumberFormat;
        TakeTemplateFormats(target, *source);
        // The office's text boxes, shapes and pictures lie over the sheet as it placed them.
        for (const SheetDrawing& d : source->drawings())
            target.addDrawing(d);
        std::vector<std::pair<int, int>> stale;
        for (const auto& [key, cell] : target.cells()) {
            const int row = Worksheet::keyRow(key), column = Worksheet::keyColumn(key);
            if (cell.Value.isValid() && !source->value(row, column).isValid() && !inShape(row, column))
                stale.emplace_back(row, column);
        }
        for (const auto& [row, column] : stale)
            target.setValue(row, column, QVariant());
        for (const auto& [key, cell] : source->cells()) {
            const int row = Worksheet::keyRow(key), column = Worksheet::keyColumn(key);
            if (cell.Value.isValid() && !inShape(row, column))
                target.setValue(row, column, cell.Value);
        }
        // A block the office merged to give its own text room (a company name over A2:F2) stays
        // merged where the layout has nothing of its own: no merged block or text box touches it,
        // no cell but its first holds a value, and the report writes nothing there when it runs
        // but in the first cell (a merge over two columns of a list's line would hide the second).
        // A covered cell is judged by what it holds, not by its format: a spreadsheet program
        // writes the first cell's format into every cell its merge covers.
        const auto filledBeyondFirst = [&](const CellRect& block) {
            if (!layout)
                return false;
            return std::any_of(layout->Filled.begin(), layout->Filled.end(), [&](const SheetArea& a) {
                if (a.Sheet.compare(target.name(), Qt::CaseInsensitive) != 0 || !a.Range.intersects(block))
                    return false;
                const CellRect both{std::max(a.Range.Top, block.Top), std::max(a.Range.Left, block.Left),
                                    std::min(a.Range.Bottom, block.Bottom), std::min(a.Range.Right, block.Right)};
                return both != CellRect{block.Top, block.Left, block.Top, block.Left};
            });
        };
        const auto restoreNumbers = [&](const CellRect& block) {
            for (int row = block.Top; row <= block.Bottom; ++row)
                for (int column = block.Left; column <= block.Right; ++column) {
                    const auto it = layoutNumbers.find({row, column});
                    if (it == layoutNumbers.end() || target.format(row, column).NumberFormat == it->second)
                        continue;
                    CellFormat f = target.format(row, column);
                    f.NumberFormat = it->second;
                    target.setFormat(row, column, f);
                }
        };
        for (const CellRect& block : source->mergedRanges()) {
            const auto touches = [&](const CellRect& r) { return r.intersects(block); };
            if (std::any_of(target.mergedRanges().begin(), target.mergedRanges().end(), touches) ||
                std::any_of(target.shapes().begin(), target.shapes().end(),
                            [&](const SheetShape& s) { return touches(s.Anchor); }) ||
                filledBeyondFirst(block)) {
                restoreNumbers(block);
                continue;
            }
            bool used = false;
            for (auto it = target.cells().lower_bound(Worksheet::key(block.Top, 1));
                 !used && it != target.cells().end() && Worksheet::keyRow(it->first) <= block.Bottom; ++it) {
                const int row = Worksheet::keyRow(it->first), column = Worksheet::keyColumn(it->first);
                const bool first = row == block.Top && column == block.Left;
                const QVariant& v = it->second.Value;
                used = block.contains(row, column) && !first && v.isValid()
                    && !(v.typeId() == QMetaType::QString && v.toString().isEmpty());
            }
            if (!used)
                target.merge(block);
            else
                restoreNumbers(block);
        }
    }
}
