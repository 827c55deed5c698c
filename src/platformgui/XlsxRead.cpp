// Workbook::open: values, sheet names and order, merged blocks and the definition property of
// an .xlsx file, read with libarchive's zip reader and QXmlStreamReader. Formats are not read:
// our own workbooks take theirs from the definition they name.
#include "platformgui/Workbook.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cerrno>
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
        if (!member.endsWith(QLatin1String(".xml")) && !member.endsWith(QLatin1String(".rels"))) {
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

// Which cell style indexes show a date.
QList<bool> dateStyles(const QByteArray& styles)
{
    QHash<int, bool> custom;
    QList<bool> result;
    QXmlStreamReader x(styles);
    bool inXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("numFmt"))
                custom.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                              isDateFormatCode(x.attributes().value(QLatin1String("formatCode")).toString()));
            else if (x.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (inXfs && x.name() == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                const bool builtIn = (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
                result.append(custom.contains(id) ? custom.value(id) : builtIn);
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inXfs = false;
        }
    }
    return result;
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
bool readSheet(const QByteArray& xml, Worksheet& s, const QStringList& shared, const QList<bool>& dates, qint64& cells,
               QString* error)
{
    static const QRegularExpression ref(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    QXmlStreamReader x(xml);
    int row = 0, col = 0;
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
        if (x.name() == QLatin1String("row")) {
            const auto at = x.attributes();
            if (at.hasAttribute(QLatin1String("r"))) {
                row = sheetRow(at.value(QLatin1String("r")));
                if (row == 0)
                    return outside(QStringLiteral("行 %1").arg(at.value(QLatin1String("r"))));
            } else if (++row > kMaxSheetRows) {
                return outside(QStringLiteral("行 %1").arg(row));
            }
            col = 0;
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
                value = (style >= 0 && style < dates.size() && dates[style]) ? fromSerial(d) : QVariant(d);
            }
            // Read text is stored as it stands: a leading apostrophe in a read value is part of it.
            if (value.typeId() == QMetaType::QString && value.toString().startsWith(QLatin1Char('\'')))
                s.setValue(row, col, QString(QLatin1Char('\'') + value.toString()));
            else
                s.setValue(row, col, value);
        } else if (x.name() == QLatin1String("mergeCell")) {
            try {
                s.merge(ParseRange(x.attributes().value(QLatin1String("ref")).toString()));
            } catch (const WorkbookError&) {
                // A damaged merge list loses the block, not the values.
            }
        }
    }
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
    const QList<bool> dates = dateStyles(parts.value(QStringLiteral("xl/styles.xml")));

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
            if (!readSheet(parts.value(part), *s, shared, dates, cells, &err))
                return nullptr;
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
