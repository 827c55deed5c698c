// WriteSheetDrawings: the sheets' drawings added to the package libxlsxwriter wrote, which has no
// text boxes or shapes of its own: the drawing parts, their relationships, the pictures' files
// and the content types, the package written again with libarchive's zip writer.
#include "platformgui/XlsxDrawings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>
#include <archive.h>
#include <archive_entry.h>

namespace {

// An inch is 914,400 EMU and 72 points, so one point is 914400 / 72 = 12700 EMU.
constexpr double kEmuPerPoint = 12700;

const char* const kDrawingType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
const char* const kImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
// The closing tag is written out rather than self-closed because relationships are added by
// searching for "</Relationships>".
const char* const kRelsHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "</Relationships>";

// The package's members in their order, by name.
class Package {
public:
    // Loads each member inflated into memory and keeps the order of the package. On failure the
    // members read so far stay in the object, so a caller must not go on with it.
    bool read(const QString& path, QString* error)
    {
        archive* a = archive_read_new();
        archive_read_support_format_zip_seekable(a);
        const QByteArray name = QFile::encodeName(path);
        if (archive_read_open_filename(a, name.constData(), 65536) != ARCHIVE_OK) {
            archive_read_free(a);
            *error = QStringLiteral("書き出したブックを読み直せません。");
            return false;
        }
        archive_entry* e;
        int r;
        // Only ARCHIVE_OK continues: a mere warning on a header also ends the loop and is refused
        // below.
        while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
            QByteArray data;
            char buf[65536];
            la_ssize_t n;
            while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
                data.append(buf, n);
            // r is still ARCHIVE_OK here, so leaving the outer loop on a data error fails the
            // end-of-file check below and reports the package as unreadable.
            if (n < 0)
                break;
            put(QString::fromUtf8(archive_entry_pathname(e)), data);
        }
        archive_read_free(a);
        if (r != ARCHIVE_EOF) {
            *error = QStringLiteral("書き出したブックを読み直せません。");
            return false;
        }
        return true;
    }

    // Writes the members in stored order. On failure a partial file may remain at path, which the
    // caller removes.
    bool write(const QString& path, QString* error) const
    {
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        archive_write_zip_set_compression_deflate(a);
        // No padding to the archiver's blocks: a zip ends where its central directory ends.
        archive_write_set_bytes_per_block(a, 0);
        const QByteArray name = QFile::encodeName(path);
        bool ok = archive_write_open_filename(a, name.constData()) == ARCHIVE_OK;
        const time_t now = std::time(nullptr);
        for (size_t i = 0; ok && i < m_members.size(); ++i) {
            archive_entry* e = archive_entry_new();
            const QByteArray member = m_members[i].first.toUtf8();
            archive_entry_set_pathname(e, member.constData());
            // The size goes into the header, so it must be set before archive_write_header.
            archive_entry_set_size(e, m_members[i].second.size());
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_mtime(e, now, 0);
            // A short write counts as a failure, not just an error code.
            ok = archive_write_header(a, e) == ARCHIVE_OK
                && archive_write_data(a, m_members[i].second.constData(), size_t(m_members[i].second.size()))
                    == la_ssize_t(m_members[i].second.size());
            archive_entry_free(e);
        }
        // Closing writes the zip's central directory and can itself fail, for example on a full
        // disk. It stands left of && so that it runs even when a member has already failed.
        ok = archive_write_close(a) == ARCHIVE_OK && ok;
        archive_write_free(a);
        if (!ok)
            *error = QStringLiteral("ファイルに書き込めません。ディスクの空きを確かめてください。");
        return ok;
    }

    bool contains(const QString& name) const { return m_index.contains(name); }
    // An absent member and an empty one both give an empty array; contains tells them apart. The
    // result is a copy, so a change reaches the package only through put.
    QByteArray get(const QString& name) const
    {
        const auto it = m_index.find(name);
        return it == m_index.end() ? QByteArray() : m_members[size_t(*it)].second;
    }
    // Replacing keeps a member's place and a new name goes to the end. Nothing is ever removed, so
    // the positions held in m_index stay valid.
    void put(const QString& name, const QByteArray& data)
    {
        const auto it = m_index.find(name);
        if (it != m_index.end()) {
            m_members[size_t(*it)].second = data;
            return;
        }
        m_index.insert(name, qsizetype(m_members.size()));
        m_members.emplace_back(name, data);
    }
    // The order is the hash's, not the package's.
    QStringList names() const { return m_index.keys(); }

private:
    std::vector<std::pair<QString, QByteArray>> m_members;
    QHash<QString, qsizetype> m_index;
};

// The extension is looked up as spelled, in lower case; an unlisted one gets the general binary
// type.
QByteArray mediaType(const QString& extension)
{
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("png"), "image/png"},   {QStringLiteral("jpeg"), "image/jpeg"}, {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("gif"), "image/gif"},   {QStringLiteral("bmp"), "image/bmp"},   {QStringLiteral("tif"), "image/tiff"},
        {QStringLiteral("tiff"), "image/tiff"}, {QStringLiteral("emf"), "image/x-emf"}, {QStringLiteral("wmf"), "image/x-wmf"},
        {QStringLiteral("svg"), "image/svg+xml"}};
    return types.value(extension, "application/octet-stream");
}

// Inserts text before the first of the markers found in xml (the last one when none is).
void insertBefore(QByteArray& xml, const QList<QByteArray>& markers, const QByteArray& text)
{
    // The list's order decides, not the position in xml: a later marker is tried only when the
    // earlier ones are absent. When none occurs, xml is left unchanged.
    for (const QByteArray& m : markers) {
        const qsizetype at = xml.indexOf(m);
        if (at >= 0) {
            xml.insert(at, text);
            return;
        }
    }
}

QByteArray relationship(const QString& id, const char* type, const QString& target)
{
    return QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
        .arg(id, QString::fromLatin1(type), target)
        .toUtf8();
}

// Rows and columns come in counted from 1 and are written counted from 0; offsets go from points
// to whole EMU, negative ones to 0. Row 3, column 2, x 1.5, y -4 gives col 1, colOff 19050, row 2,
// rowOff 0.
QByteArray marker(const char* name, int row, int column, double x, double y)
{
    return QStringLiteral("<xdr:%1><xdr:col>%2</xdr:col><xdr:colOff>%3</xdr:colOff><xdr:row>%4</xdr:row>"
                          "<xdr:rowOff>%5</xdr:rowOff></xdr:%1>")
        .arg(QString::fromLatin1(name))
        .arg(column - 1)
        .arg(qRound64(std::max(0.0, x) * kEmuPerPoint))
        .arg(row - 1)
        .arg(qRound64(std::max(0.0, y) * kEmuPerPoint))
        .toUtf8();
}

} // namespace

bool WriteSheetDrawings(const QString& path, const std::vector<std::unique_ptr<Worksheet>>& sheets, QString* error)
{
    bool any = false;
    for (const auto& s : sheets)
        any = any || !s->drawings().isEmpty();
    // Without drawings the file is left untouched, not even read.
    if (!any)
        return true;
    Package package;
    if (!package.read(path, error))
        return false;
    // This working copy gathers the additions of all sheets and is put back once after the loop.
    QByteArray types = package.get(QStringLiteral("[Content_Types].xml"));
    // One above the highest number in use, so gaps are not filled: drawing1.xml and drawing3.xml
    // make the next one drawing4.xml.
    int nextDrawing = 1;
    static const QRegularExpression drawingName(QStringLiteral("^xl/drawings/drawing(\\d+)\\.xml$"));
    for (const QString& n : package.names())
        if (const auto m = drawingName.match(n); m.hasMatch())
            nextDrawing = std::max(nextDrawing, m.captured(1).toInt() + 1);
    // Counts on across the sheets, since all pictures share the folder xl/media.
    int media = 0;
    int objectId = 1000;   // above the ids of libxlsxwriter's own pictures
    static const QRegularExpression drawingRef(QStringLiteral("<drawing r:id=\"([^\"]+)\"/>"));
    // Three groups, of which only the second, the digits, is replaced later.
    static const QRegularExpression objectIds(QStringLiteral("(<xdr:cNvPr\\b[^>]*?\\bid=\")(\\d+)(\")"));
    for (size_t i = 0; i < sheets.size(); ++i) {
        const Worksheet& s = *sheets[i];
        if (s.drawings().isEmpty())
            continue;
        // The number is the sheet's place among all sheets, those without drawings included.
        const QString sheetPart = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        const QString sheetRels = QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(i + 1);
        QByteArray sheetXml = package.get(sheetPart);
        if (sheetXml.isEmpty()) {
            *error = QStringLiteral("シート「%1」の図形を書き出せません。").arg(s.name());
            return false;
        }
        // The drawing libxlsxwriter made for the sheet's pictures takes the drawings too; a
        // sheet without pictures gets a drawing part of its own.
        QString drawingPart;
        QByteArray rels = package.get(sheetRels);
        // The sheet names its drawing only by relationship id, so the part is found in two steps:
        // r:id="rId1" in the sheet, then the rId1 entry's target ../drawings/drawing1.xml, which
        // gives xl/drawings/drawing1.xml.
        if (const auto m = drawingRef.match(QString::fromUtf8(sheetXml)); m.hasMatch()) {
            const QRegularExpression target(QStringLiteral("Id=\"%1\"[^>]*Target=\"\\.\\./drawings/([^\"]+)\"")
                                                .arg(QRegularExpression::escape(m.captured(1))));
            if (const auto t = target.match(QString::fromUtf8(rels)); t.hasMatch())
                drawingPart = QStringLiteral("xl/drawings/") + t.captured(1);
        }
        if (drawingPart.isEmpty() || !package.contains(drawingPart)) {
            const QString file = QStringLiteral("drawing%1.xml").arg(nextDrawing++);
            drawingPart = QStringLiteral("xl/drawings/") + file;
            package.put(drawingPart, QByteArrayLiteral(
                                         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                         "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                                         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"></xdr:wsDr>"));
            if (rels.isEmpty())
                rels = kRelsHead;
            // A fixed id is enough: relationship ids count only within their own .rels part, and a
            // sheet gets at most one drawing here.
            insertBefore(rels, {"</Relationships>"}, relationship(QStringLiteral("rIdZzDrawing"), kDrawingType, QStringLiteral("../drawings/") + file));
            package.put(sheetRels, rels);
            // The r:id attribute added next needs its prefix declared. Only the <worksheet> start
            // tag is searched, because a declaration on an inner element would not cover
            // <drawing>.
            if (!sheetXml.left(sheetXml.indexOf('>', sheetXml.indexOf("<worksheet"))).contains("xmlns:r="))
                sheetXml.replace("<worksheet ", "<worksheet xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" ");
            // A worksheet's child elements have a fixed order, and the markers are those that may
            // follow <drawing>, in that order. The first one found is therefore the right place.
            insertBefore(sheetXml,
                         {"<legacyDrawing", "<legacyDrawingHF", "<drawingHF", "<picture", "<oleObjects", "<controls",
                          "<webPublishItems", "<tableParts", "<extLst", "</worksheet>"},
                         "<drawing r:id=\"rIdZzDrawing\"/>");
            package.put(sheetPart, sheetXml);
            insertBefore(types, {"</Types>"},
                         QStringLiteral("<Override PartName=\"/%1\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>")
                             .arg(drawingPart)
                             .toUtf8());
        }
        // xl/drawings/drawing2.xml has its relationships in xl/drawings/_rels/drawing2.xml.rels.
        const QString drawingRels = QStringLiteral("xl/drawings/_rels/") + drawingPart.mid(drawingPart.lastIndexOf(QLatin1Char('/')) + 1)
            + QStringLiteral(".rels");
        // Starts from the relationships already there, so those of existing pictures are kept.
        QByteArray pictureRels = package.get(drawingRels);
        QByteArray anchors;
        for (const SheetDrawing& d : s.drawings()) {
            QString element = QString::fromUtf8(d.Xml);
            if (!d.Media.isEmpty()) {
                const QString ext = d.MediaExtension.isEmpty() ? QStringLiteral("png") : d.MediaExtension;
                const QString file = QStringLiteral("zzimage%1.%2").arg(++media).arg(ext);
                package.put(QStringLiteral("xl/media/") + file, d.Media);
                const QString id = QStringLiteral("rIdZzMedia%1").arg(media);
                if (pictureRels.isEmpty())
                    pictureRels = kRelsHead;
                insertBefore(pictureRels, {"</Relationships>"}, relationship(id, kImageType, QStringLiteral("../media/") + file));
                // The quotes are part of the search, so only a whole attribute value equal to the
                // placeholder is replaced.
                element.replace(QStringLiteral("\"%1\"").arg(QString::fromLatin1(kDrawingMediaId)), QStringLiteral("\"%1\"").arg(id));
                // An extension is declared once per package: the second png finds the entry made
                // for the first.
                if (!types.contains(QStringLiteral("Extension=\"%1\"").arg(ext).toUtf8()))
                    insertBefore(types, {"<Override", "</Types>"},
                                 QStringLiteral("<Default Extension=\"%1\" ContentType=\"%2\"/>")
                                     .arg(ext, QString::fromLatin1(mediaType(ext)))
                                     .toUtf8());
            }
            // Every object of a drawing part has an id of its own.
            QString renumbered;
            // End of the text already copied from element.
            qsizetype last = 0;
            for (auto it = objectIds.globalMatch(element); it.hasNext();) {
                const auto m = it.next();
                // Copies the text up to the digits, then the new number; the closing quote follows
                // with the next piece. With id="7" and id="9", the first object gets 1000 and the
                // second 1001, and the count goes on through later drawings and sheets.
                renumbered += element.mid(last, m.capturedStart(2) - last) + QString::number(objectId++);
                last = m.capturedEnd(2);
            }
            renumbered += element.mid(last);
            // Any other value, an empty one included, becomes twoCell.
            const QString editAs = d.EditAs == QLatin1String("oneCell") || d.EditAs == QLatin1String("absolute")
                ? d.EditAs
                : QStringLiteral("twoCell");
            // The element is twoCellAnchor whatever editAs says, since both corners are given. Its
            // children must come in this order: from, to, the object, clientData.
            anchors += "<xdr:twoCellAnchor editAs=\"" + editAs.toUtf8() + "\">";
            anchors += marker("from", d.FromRow, d.FromColumn, d.FromX, d.FromY);
            anchors += marker("to", d.ToRow, d.ToColumn, d.ToX, d.ToY);
            anchors += renumbered.toUtf8();
            anchors += "<xdr:clientData/></xdr:twoCellAnchor>";
        }
        QByteArray drawing = package.get(drawingPart);
        // The new anchors go after those already in the part, so they are drawn above the existing
        // pictures.
        insertBefore(drawing, {"</xdr:wsDr>"}, anchors);
        package.put(drawingPart, drawing);
        // A drawing part that refers to no pictures gets no .rels part.
        if (!pictureRels.isEmpty())
            package.put(drawingRels, pictureRels);
    }
    package.put(QStringLiteral("[Content_Types].xml"), types);
    // Written beside the workbook first, so a failed write leaves the file at path as it was.
    const QString rewritten = path + QStringLiteral(".drawings");
    if (!package.write(rewritten, error)) {
        QFile::remove(rewritten);
        return false;
    }
    // QFile::rename does not overwrite an existing file, so the old package has to go first.
    QFile::remove(path);
    if (!QFile::rename(rewritten, path)) {
        QFile::remove(rewritten);
        *error = QStringLiteral("ファイルを置き換えられません。");
        return false;
    }
    return true;
}
