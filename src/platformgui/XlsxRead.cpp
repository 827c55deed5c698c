// Workbook::open: values, formats (fonts, fills, borders, alignment, number formats), row
// heights and column widths, sheet names and order, merged blocks, drawings (XlsxDrawingRead.cpp)
// and the definition property of an .xlsx file, read with libarchive's zip reader and QXmlStreamReader.
#include "platformgui/Workbook.h"
#include "platformgui/XlsxDrawings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>
#include <archive.h>
#include <archive_entry.h>

namespace {

// A template or report is kilobytes to a few megabytes; these bounds are far above any real
// one and keep a damaged or hostile file (a small zip that inflates to gigabytes, a sheet of
// millions of cells) from taking the memory and minutes of the program that opens it.
constexpr qint64 kMaxMemberBytes = qint64(64) << 20;
constexpr qint64 kMaxPackageBytes = qint64(128) << 20;
constexpr qint64 kMaxCells = 2000000;

QString mebibytes(qint64 bytes)
{
    return QStringLiteral("%1 MiB").arg(bytes >> 20);
}

// Why libarchive could not open the file, for the user: its own texts are English.
QString openFailure(archive* a)
{
    switch (archive_errno(a)) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("ファイルがありません。");
    case EACCES:
    case EPERM:
        return QStringLiteral("ファイルを読む権限がありません。");
    case EISDIR:
        return QStringLiteral("ファイルではなくフォルダーです。");
    case EILSEQ:   // libarchive's number for a file that is no archive it knows
        return QStringLiteral("ワークブック（.xlsx）の形式ではありません。途中で切れているか、別の形式のファイルです。");
    default:
        return QStringLiteral("ファイルを読めません。");
    }
}

// The sizes of a member whose own header disagrees with the zip's directory, taken from the
// seekable zip reader's warning (the only place it gives the directory's size); -1 when the
// warning is about something else.
struct DirectoryDisagreement {
    qint64 Stated = -1;   // in the directory
    qint64 Local = -1;    // in the member's own header
};

DirectoryDisagreement disagreement(const char* warning)
{
    static const QRegularExpression sizes(QStringLiteral("uncompressed size: (\\d+) in central directory, (\\d+) in local header"));
    const QRegularExpressionMatch m = sizes.match(QString::fromUtf8(warning ? warning : ""));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toLongLong(), m.captured(2).toLongLong()};
}

// What a stated size above the bound adds to the damage: the bound, so that the user sees the
// directory's size is no size a workbook part has.
QString beyondBound(qint64 stated)
{
    if (stated <= kMaxMemberBytes)
        return QString();
    return QStringLiteral("目録の大きさは部品ひとつの上限 %1 より大きく、目録が壊れています。").arg(mebibytes(kMaxMemberBytes));
}

bool readZip(const QString& path, QHash<QString, QByteArray>& parts, QString* error)
{
    // A workbook in the spreadsheet's old binary format (a compound file) is named as such: the
    // user can save it again as .xlsx.
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly) && probe.read(8) == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        *error = QStringLiteral("%1 は Excel 97-2003 形式（.xls）のブックで、読めません。"
                                "表計算ソフトで Excel ブック（.xlsx）として保存し直してください。")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    probe.close();
    archive* a = archive_read_new();
    // The seekable reader works from the central directory, as every zip writer expects.
    archive_read_support_format_zip_seekable(a);
    const QByteArray name = QFile::encodeName(path);
    if (archive_read_open_filename(a, name.constData(), 65536) != ARCHIVE_OK) {
        *error = QStringLiteral("%1 を開けません。%2").arg(QDir::toNativeSeparators(path), openFailure(a));
        archive_read_free(a);
        return false;
    }
    archive_entry* e;
    int r;
    qint64 total = 0;
    auto refuse = [&](const QString& text) {
        *error = text;
        archive_read_free(a);
        return false;
    };
    // The seekable reader warns when a member's own header disagrees with the directory.
    while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        const QString member = QString::fromUtf8(archive_entry_pathname(e));
        // The size the directory states is only a hint: a damaged directory may state any size,
        // so what inflates is counted against the bound, and a member that does not hold the
        // size stated is told as damaged rather than as large, with the sizes that disagree.
        const auto tooLarge = [&] {
            return refuse(QStringLiteral("%1：%2 は展開すると %3 を超えます。これほど大きなワークブックは読みません。")
                              .arg(QDir::toNativeSeparators(path), member, mebibytes(kMaxMemberBytes)));
        };
        const auto damaged = [&](const QString& why) {
            return refuse(QStringLiteral("%1：%2 が壊れていて読めません。").arg(QDir::toNativeSeparators(path), member) + why);
        };
        if (r == ARCHIVE_WARN) {
            DirectoryDisagreement d = disagreement(archive_error_string(a));
            if (d.Stated < 0)
                return damaged(QStringLiteral("目録と部品の見出しが合いません。"));
            return damaged(QStringLiteral("目録の大きさ（%1 バイト）と部品の見出しの大きさ（%2 バイト）が合いません。")
                               .arg(d.Stated)
                               .arg(d.Local)
                           + beyondBound(d.Stated));
        }
        // The parts, their relationships and the pictures of the drawings; nothing else is read.
        if (!member.endsWith(QLatin1String(".xml")) && !member.endsWith(QLatin1String(".rels"))
            && !member.startsWith(QLatin1String("xl/media/"))) {
            archive_read_data_skip(a);
            continue;
        }
        QByteArray data;
        char buf[65536];
        la_ssize_t n;
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0) {
            if (data.size() + n > kMaxMemberBytes)
                return tooLarge();
            total += n;
            if (total > kMaxPackageBytes)
                return refuse(QStringLiteral("%1 は展開すると %2 を超えます。これほど大きなワークブックは読みません。")
                                  .arg(QDir::toNativeSeparators(path), mebibytes(kMaxPackageBytes)));
            data.append(buf, n);
        }
        const bool sizeDiffers = archive_entry_size_is_set(e) && archive_entry_size(e) != data.size();
        if (n < 0 || sizeDiffers)
            return damaged(sizeDiffers ? QStringLiteral("目録の大きさ（%1 バイト）と中身（%2 バイト）が合いません。")
                                                 .arg(archive_entry_size(e))
                                                 .arg(data.size())
                                             + beyondBound(archive_entry_size(e))
                                       : QString());
        parts.insert(member, data);
    }
    if (r != ARCHIVE_EOF) {
        *error = QStringLiteral("%1 は壊れていて読めません。").arg(QDir::toNativeSeparators(path));
        archive_read_free(a);
        return false;
    }
    archive_read_free(a);
    return true;
}

// The text of an <si> or <is> element: its <t> runs, without the phonetic <rPh> readings.
QString richText(QXmlStreamReader& x)
{
    const QStringView end = x.name();
    const QString endName = end.toString();
    QString s;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                s += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == endName)
                break;
        }
    }
    return s;
}

bool isDateFormatCode(const QString& code)
{
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (QChar c : code) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            ++bracket;
        else if (!quoted && c == QLatin1Char(']'))
            --bracket;
        else if (!quoted && bracket == 0)
            plain += c.toLower();
    }
    return plain.contains(QLatin1Char('y')) || plain.contains(QLatin1Char('d')) || plain.contains(QLatin1Char('h'))
        || plain.contains(QLatin1Char('s'));
}

// The colours a theme names, in the order cell styles count them (light 1, dark 1, light 2,
// dark 2, six accents, the two link colours): the theme's scheme lists dark before light.
QList<QColor> themeColors(const QByteArray& theme)
{
    QList<QColor> scheme;
    QXmlStreamReader x(theme);
    bool inScheme = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("clrScheme"))
            inScheme = true;
        else if (x.isEndElement() && x.name() == QLatin1String("clrScheme"))
            break;
        else if (inScheme && x.isStartElement()
                 && (x.name() == QLatin1String("srgbClr") || x.name() == QLatin1String("sysClr"))) {
            const auto at = x.attributes();
            const QString rgb = (x.name() == QLatin1String("srgbClr") ? at.value(QLatin1String("val"))
                                                                         : at.value(QLatin1String("lastClr")))
                                    .toString();
            scheme.append(QColor(QLatin1Char('#') + rgb));
            if (scheme.size() == 12)
                break;
        }
    }
    if (scheme.size() >= 4) {
        std::swap(scheme[0], scheme[1]);
        std::swap(scheme[2], scheme[3]);
    }
    return scheme;
}

bool isOn(QStringView v)
{
    return v.isEmpty() || v == QLatin1String("1") || v == QLatin1String("true");
}

// A <color> or <fgColor> element's colour: its rgb, palette index or theme colour with its
// tint; invalid for the automatic colour or one it cannot name.
QColor styleColor(const QXmlStreamAttributes& at, const QList<QColor>& theme)
{
    QColor c;
    if (at.hasAttribute(QLatin1String("auto")) && isOn(at.value(QLatin1String("auto"))))
        return c;
    if (at.hasAttribute(QLatin1String("rgb"))) {
        c = QColor(QLatin1Char('#') + at.value(QLatin1String("rgb")).right(6).toString());
    } else if (at.hasAttribute(QLatin1String("indexed"))) {
        // 0 to 7 repeat the palette's first eight; 64 and 65 are the system's own colours.
        const int i = at.value(QLatin1String("indexed")).toInt();
        c = ExcelColorIndex(i < 8 ? i + 1 : i - 7);
    } else if (at.hasAttribute(QLatin1String("theme"))) {
        c = theme.value(at.value(QLatin1String("theme")).toInt());
    }
    const double tint = at.value(QLatin1String("tint")).toDouble();
    if (c.isValid() && tint != 0 && tint >= -1 && tint <= 1) {
        // A tint moves the lightness towards black or white.
        float h, sat, l, a;
        c.getHslF(&h, &sat, &l, &a);
        l = tint < 0 ? l * float(1 + tint) : l * float(1 - tint) + float(tint);
        c = QColor::fromHslF(h, sat, std::clamp(l, 0.0f, 1.0f));
    }
    return c.isValid() ? c.toRgb() : QColor();
}

BorderStyle borderStyle(QStringView style)
{
    if (style.isEmpty() || style == QLatin1String("none"))
        return BorderStyle::None;
    if (style == QLatin1String("thin"))
        return BorderStyle::Thin;
    if (style == QLatin1String("medium"))
        return BorderStyle::Medium;
    if (style == QLatin1String("thick"))
        return BorderStyle::Thick;
    if (style == QLatin1String("double"))
        return BorderStyle::Double;
    if (style == QLatin1String("hair"))
        return BorderStyle::Hair;
    if (style == QLatin1String("dotted"))
        return BorderStyle::Dotted;
    // The dashed kinds, thin or medium.
    return style.startsWith(QLatin1String("medium")) ? BorderStyle::Medium : BorderStyle::Dashed;
}

// The number formats every spreadsheet knows by number, as a Japanese installation shows them.
QString builtInNumberFormat(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 14: return QStringLiteral("yyyy/m/d");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy/m/d h:mm");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 49: return QStringLiteral("@");
    default: return {};
    }
}

// A spreadsheet holds at most 64,000 cell formats; a style table beyond that is no workbook's.
constexpr qsizetype kMaxStyles = 65536;

// The cell formats of styles.xml by the style index the cells name, and which show a date.
struct CellStyles {
    QList<CellFormat> Formats;
    QList<bool> Dates;
};

bool readStyles(const QByteArray& styles, const QList<QColor>& theme, CellStyles& out, QString* error)
{
    struct Font {
        QString Name;
        double Size = 11;
        bool Bold = false, Italic = false, Underline = false;
        QColor Color;
    };
    struct Border {
        BorderStyle Left = BorderStyle::None, Top = BorderStyle::None, Right = BorderStyle::None, Bottom = BorderStyle::None;
        QColor LeftColor, TopColor, RightColor, BottomColor;
    };
    // The edge whose <color> comes next.
    QColor* edgeColor = nullptr;
    QHash<int, QString> codes;
    QList<Font> fonts;
    QList<QColor> fills;
    QList<Border> borders;
    enum class In { Nothing, Fonts, Fills, Borders, CellXfs };
    In in = In::Nothing;
    QString pattern;
    QXmlStreamReader x(styles);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement()) {
            const QStringView n = x.name();
            if (n == QLatin1String("fonts") || n == QLatin1String("fills") || n == QLatin1String("borders")
                || n == QLatin1String("cellXfs"))
                in = In::Nothing;
            continue;
        }
        if (!x.isStartElement())
            continue;
        if (std::max({fonts.size(), fills.size(), borders.size(), out.Formats.size(), qsizetype(codes.size())}) > kMaxStyles) {
            *error = QStringLiteral("書式が %1 個を超えます。これほど多くの書式を持つワークブックは読みません。").arg(kMaxStyles);
            return false;
        }
        const QStringView n = x.name();
        const auto at = x.attributes();
        const QStringView val = at.value(QLatin1String("val"));
        if (n == QLatin1String("numFmt")) {
            codes.insert(at.value(QLatin1String("numFmtId")).toInt(), at.value(QLatin1String("formatCode")).toString());
        } else if (n == QLatin1String("fonts")) {
            in = In::Fonts;
        } else if (n == QLatin1String("fills")) {
            in = In::Fills;
        } else if (n == QLatin1String("borders")) {
            in = In::Borders;
        } else if (n == QLatin1String("cellXfs")) {
            in = In::CellXfs;
        } else if (in == In::Fonts) {
            if (n == QLatin1String("font"))
                fonts.append(Font{});
            else if (fonts.isEmpty())
                continue;
            else if (n == QLatin1String("name"))
                fonts.last().Name = val.toString();
            else if (n == QLatin1String("sz"))
                fonts.last().Size = val.toDouble();
            else if (n == QLatin1String("b"))
                fonts.last().Bold = isOn(val);
            else if (n == QLatin1String("i"))
                fonts.last().Italic = isOn(val);
            else if (n == QLatin1String("u"))
                fonts.last().Underline = val != QLatin1String("none");
            else if (n == QLatin1String("color"))
                fonts.last().Color = styleColor(at, theme);
        } else if (in == In::Fills) {
            if (n == QLatin1String("fill"))
                fills.append(QColor());
            else if (fills.isEmpty())
                continue;
            else if (n == QLatin1String("patternFill"))
                pattern = at.value(QLatin1String("patternType")).toString();
            else if (n == QLatin1String("fgColor") && !pattern.isEmpty() && pattern != QLatin1String("none"))
                fills.last() = styleColor(at, theme);
        } else if (in == In::Borders) {
            if (n == QLatin1String("border"))
                borders.append(Border{}), edgeColor = nullptr;
            else if (borders.isEmpty())
                continue;
            else if (n == QLatin1String("left") || n == QLatin1String("start"))
                borders.last().Left = borderStyle(at.value(QLatin1String("style"))), edgeColor = &borders.last().LeftColor;
            else if (n == QLatin1String("right") || n == QLatin1String("end"))
                borders.last().Right = borderStyle(at.value(QLatin1String("style"))), edgeColor = &borders.last().RightColor;
            else if (n == QLatin1String("top"))
                borders.last().Top = borderStyle(at.value(QLatin1String("style"))), edgeColor = &borders.last().TopColor;
            else if (n == QLatin1String("bottom"))
                borders.last().Bottom = borderStyle(at.value(QLatin1String("style"))), edgeColor = &borders.last().BottomColor;
            else if (n == QLatin1String("color") && edgeColor)
                *edgeColor = styleColor(at, theme);
            else
                edgeColor = nullptr;   // a diagonal's colour is none of the edges'
            // Black is the automatic colour: a format names no colour for it.
            if (edgeColor && edgeColor->isValid() && *edgeColor == QColor(Qt::black))
                *edgeColor = QColor();
        } else if (in == In::CellXfs && n == QLatin1String("xf")) {
            CellFormat f;
            const Font font = fonts.value(at.value(QLatin1String("fontId")).toInt());
            // The workbook's default font is the sheet's: a cell in it names no font or colour of
            // its own.
            if (!fonts.isEmpty() && font.Name != fonts.first().Name)
                f.FontName = font.Name;
            if (font.Size > 0 && font.Size <= 409)
                f.FontSize = font.Size;
            f.Bold = font.Bold;
            f.Italic = font.Italic;
            f.Underline = font.Underline;
            if (fonts.isEmpty() || font.Color != fonts.first().Color)
                f.FontColor = font.Color;
            f.Fill = fills.value(at.value(QLatin1String("fillId")).toInt());
            const Border b = borders.value(at.value(QLatin1String("borderId")).toInt());
            f.Left = b.Left, f.Top = b.Top, f.Right = b.Right, f.Bottom = b.Bottom;
            // A colour without its line is no format of the cell's.
            f.LeftColor = b.Left == BorderStyle::None ? QColor() : b.LeftColor;
            f.TopColor = b.Top == BorderStyle::None ? QColor() : b.TopColor;
            f.RightColor = b.Right == BorderStyle::None ? QColor() : b.RightColor;
            f.BottomColor = b.Bottom == BorderStyle::None ? QColor() : b.BottomColor;
            const int id = at.value(QLatin1String("numFmtId")).toInt();
            f.NumberFormat = codes.contains(id) ? codes.value(id) : builtInNumberFormat(id);
            if (f.NumberFormat.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                f.NumberFormat.clear();
            const bool builtInDate = (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36)
                || (id >= 50 && id <= 58);
            out.Dates.append(codes.contains(id) ? isDateFormatCode(codes.value(id)) : builtInDate);
            out.Formats.append(f);
        } else if (in == In::CellXfs && n == QLatin1String("alignment") && !out.Formats.isEmpty()) {
            CellFormat& f = out.Formats.last();
            const QStringView h = at.value(QLatin1String("horizontal"));
            if (h == QLatin1String("left") || h == QLatin1String("fill") || h == QLatin1String("justify"))
                f.HAlignment = HAlign::Left;
            else if (h == QLatin1String("center") || h == QLatin1String("centerContinuous") || h == QLatin1String("distributed"))
                f.HAlignment = HAlign::Center;
            else if (h == QLatin1String("right"))
                f.HAlignment = HAlign::Right;
            const QStringView v = at.value(QLatin1String("vertical"));
            if (v == QLatin1String("top"))
                f.VAlignment = VAlign::Top;
            else if (v == QLatin1String("center") || v == QLatin1String("justify") || v == QLatin1String("distributed"))
                f.VAlignment = VAlign::Center;
            f.Wrap = at.hasAttribute(QLatin1String("wrapText")) && isOn(at.value(QLatin1String("wrapText")));
        }
    }
    return true;
}

// A date serial as a time; a number no calendar holds (beyond the year 9999, NaN) stays a number.
QVariant fromSerial(double serial)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    if (!(serial > -700000.0 && serial < 2958466.0))
        return serial;
    const qint64 ms = qRound64(serial * 86400000.0);
    return epoch.addMSecs(ms);
}

// A cell or row number as written, 0 when it is none on the sheet.
int sheetRow(QStringView digits)
{
    bool ok = false;
    const int row = digits.toInt(&ok);
    return ok && row >= 1 && row <= kMaxSheetRows ? row : 0;
}

QString resolveTarget(const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

// cells counts the workbook's cells so far, against kMaxCells.
bool readSheet(const QByteArray& xml, Worksheet& s, const QStringList& shared, const CellStyles& styles, qint64& cells,
               QString* error)
{
    static const QRegularExpression ref(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    QXmlStreamReader x(xml);
    int row = 0, col = 0;
    struct Columns {
        int First, Last;
        double Width;
    };
    QList<Columns> columns;
    // A row or cell the sheet cannot hold refuses the file: dropping it would lose a value
    // without a word, and storing it is impossible.
    auto outside = [&](const QString& what) {
        *error = QStringLiteral("%1：%2 がシートの範囲（%3 行、%4 列まで）の外にあります。")
                     .arg(s.name(), what)
                     .arg(kMaxSheetRows)
                     .arg(ColumnLetters(kMaxSheetColumns));
        return false;
    };
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("col")) {
            // A width counts characters of seven pixels plus the five pixels of padding the sheet
            // adds; ours leaves the padding out.
            const auto at = x.attributes();
            const int first = at.value(QLatin1String("min")).toInt(), last = at.value(QLatin1String("max")).toInt();
            const double width = isOn(at.value(QLatin1String("hidden"))) && at.hasAttribute(QLatin1String("hidden"))
                ? 0
                : at.value(QLatin1String("width")).toDouble();
            if (at.hasAttribute(QLatin1String("width")) && first >= 1 && last >= first && last <= kMaxSheetColumns
                && width >= 0 && width <= 256)
                columns.append({first, last, std::max(0.0, std::round((width * 7 - 5) / 7 * 100) / 100)});
        } else if (x.name() == QLatin1String("row")) {
            const auto at = x.attributes();
            if (at.hasAttribute(QLatin1String("r"))) {
                row = sheetRow(at.value(QLatin1String("r")));
                if (row == 0)
                    return outside(QStringLiteral("行 %1").arg(at.value(QLatin1String("r"))));
            } else if (++row > kMaxSheetRows) {
                return outside(QStringLiteral("行 %1").arg(row));
            }
            col = 0;
            const double height = at.value(QLatin1String("ht")).toDouble();
            if (at.hasAttribute(QLatin1String("ht")) && height >= 0 && height <= 409.5)
                s.setRowHeight(row, height);
        } else if (x.name() == QLatin1String("c")) {
            const auto at = x.attributes();
            const QString r = at.value(QLatin1String("r")).toString();
            if (r.isEmpty()) {
                if (++col > kMaxSheetColumns)
                    return outside(QStringLiteral("行 %2 の %1 列目").arg(col).arg(row));
            } else {
                const auto m = ref.match(r);
                if (!m.hasMatch()) {
                    *error = QStringLiteral("%1：セル参照 %2 が正しくありません。").arg(s.name(), r);
                    return false;
                }
                col = ColumnNumber(m.captured(1));
                row = sheetRow(m.capturedView(2));
                if (col == 0 || row == 0)
                    return outside(QStringLiteral("セル %1").arg(r));
            }
            if (++cells > kMaxCells) {
                *error = QStringLiteral("%1：セルが %2 個を超えます。これほど大きなワークブックは読みません。").arg(s.name()).arg(kMaxCells);
                return false;
            }
            const QString t = at.value(QLatin1String("t")).toString();
            const int style = at.value(QLatin1String("s")).toInt();
            QString v;
            QString inlineText;
            bool hasInline = false;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v"))
                    v = x.readElementText();
                else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                    inlineText = richText(x);
                    hasInline = true;
                } else if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
            }
            if (row < 1)
                return outside(QStringLiteral("最初の行より前のセル"));
            QVariant value;
            if (t == QLatin1String("s")) {
                const int i = v.toInt();
                if (i >= 0 && i < shared.size())
                    value = shared[i];
            } else if (t == QLatin1String("inlineStr")) {
                if (hasInline)
                    value = inlineText;
            } else if (t == QLatin1String("str") || t == QLatin1String("e")) {
                value = v;
            } else if (t == QLatin1String("b")) {
                value = v.trimmed() == QLatin1String("1");
            } else if (!v.isEmpty()) {
                const double d = v.toDouble();
                value = (style >= 0 && style < styles.Dates.size() && styles.Dates[style]) ? fromSerial(d) : QVariant(d);
            }
            // Read text is stored as it stands: a leading apostrophe in a read value is part of it.
            if (value.typeId() == QMetaType::QString && value.toString().startsWith(QLatin1Char('\'')))
                s.setValue(row, col, QString(QLatin1Char('\'') + value.toString()));
            else
                s.setValue(row, col, value);
            if (style > 0 && style < styles.Formats.size())
                s.setFormat(row, col, styles.Formats[style]);
        } else if (x.name() == QLatin1String("mergeCell")) {
            try {
                s.merge(ParseRange(x.attributes().value(QLatin1String("ref")).toString()));
            } catch (const WorkbookError&) {
                // A damaged merge list loses the block, not the values.
            }
        }
    }
    // A width some programs give every column to the sheet's end is kept for the columns in use.
    const int usedRight = s.usedRange().Right;
    for (const Columns& c : columns)
        for (int column = c.First; column <= c.Last && column <= std::max(c.First, usedRight); ++column)
            s.setColumnWidth(column, c.Width);
    if (x.hasError()) {
        // The XML reader's own text is English; the line is what helps.
        *error = QStringLiteral("%1：シートの XML が %2 行目で壊れています。").arg(s.name()).arg(x.lineNumber());
        return false;
    }
    return true;
}

} // namespace

namespace {

std::unique_ptr<Workbook> readWorkbook(const QString& path, QString& err)
{
    QHash<QString, QByteArray> parts;
    if (!readZip(path, parts, &err))
        return nullptr;
    if (!parts.contains(QStringLiteral("xl/workbook.xml"))) {
        err = QStringLiteral("%1 はワークブックではありません（xl/workbook.xml がありません）。").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    QHash<QString, QString> targets;
    {
        QXmlStreamReader x(parts.value(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship"))
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(),
                               resolveTarget(x.attributes().value(QLatin1String("Target")).toString()));
    }
    QStringList shared;
    {
        QXmlStreamReader x(parts.value(QStringLiteral("xl/sharedStrings.xml")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si"))
                shared.append(richText(x));
    }
    CellStyles styles;
    const QList<QColor> theme = themeColors(parts.value(QStringLiteral("xl/theme/theme1.xml")));
    if (!readStyles(parts.value(QStringLiteral("xl/styles.xml")), theme, styles, &err)) {
        err = QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(path), err);
        return nullptr;
    }

    auto book = std::make_unique<Workbook>();
    QXmlStreamReader x(parts.value(QStringLiteral("xl/workbook.xml")));
    int activeTab = 0;
    qint64 cells = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("workbookView")) {
            activeTab = x.attributes().value(QLatin1String("activeTab")).toInt();
        } else if (x.name() == QLatin1String("sheet")) {
            const QString name = x.attributes().value(QLatin1String("name")).toString();
            QString rid;
            for (const auto& a : x.attributes())
                if (a.name() == QLatin1String("id"))
                    rid = a.value().toString();
            Worksheet* s;
            try {
                s = &book->addSheet(name);
            } catch (const WorkbookError& e) {
                err = QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(path), e.description());
                return nullptr;
            }
            const QString part = targets.value(rid);
            if (!parts.contains(part))
                continue; // a chart sheet or a missing part: the name only
            if (!readSheet(parts.value(part), *s, shared, styles, cells, &err))
                return nullptr;
            ReadSheetDrawings(parts, part, theme, *s);
        }
    }
    if (book->count() == 0) {
        err = QStringLiteral("%1 にシートがありません。").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    if (activeTab >= 0 && activeTab < book->count())
        book->setActiveSheet(activeTab + 1);
    {
        QXmlStreamReader c(parts.value(QStringLiteral("docProps/custom.xml")));
        while (!c.atEnd())
            if (c.readNext() == QXmlStreamReader::StartElement && c.name() == QLatin1String("property")
                && c.attributes().value(QLatin1String("name")) == QLatin1String(kWorkbookDefinitionProperty)) {
                while (!c.atEnd() && c.readNext() != QXmlStreamReader::StartElement) {}
                book->setDefinition(c.readElementText());
                break;
            }
    }
    return book;
}

} // namespace

std::unique_ptr<Workbook> Workbook::open(const QString& path, QString* error)
{
    QString dummy;
    QString& err = error ? *error : dummy;
    // The promise is null with a description for any file: the checks above refuse what they
    // foresee, and a refusal of the model or a failed allocation on a file they missed still
    // ends here, never in the caller.
    try {
        return readWorkbook(path, err);
    } catch (const WorkbookError& e) {
        err = QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(path), e.description());
    } catch (const std::bad_alloc&) {
        err = QStringLiteral("%1 は大きすぎて読めません。").arg(QDir::toNativeSeparators(path));
    }
    return nullptr;
}
