// ReadSheetDrawings: a sheet's text boxes, shapes and pictures from its drawing part.
#include "platformgui/XlsxDrawings.h"

#include <QDir>
#include <QImage>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Turns a sheet's drawing part into SheetDrawing records and adds them to the Worksheet.
// ReadSheetDrawings follows the sheet's relationships to the drawing part and walks its anchors.
// For each anchor it hands the first drawable child to a DrawingElement, which copies that child's
// XML and, in the same pass over the shared stream reader, fills in the fields used for drawing.
// The anchor's corners are then expressed as a cell plus points, using the sheet's column widths
// and row heights, so those must be set beforehand. Whatever cannot be carried or drawn faithfully
// becomes a notice on the workbook.
constexpr double kEmuPerPoint = 12700;
// A drawing part holds a few anchors; one of thousands is no template's.
constexpr int kMaxDrawings = 1000;

// Elements and attributes are matched against these URIs instead of prefixes, because a document
// may bind any prefix to them.
const QString kNsXdr = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing");
const QString kNsA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kNsR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Target can be looked up among the parts only when External is false; an external target is kept
// exactly as written.
struct Relationship {
    QString Type;     // the last part of its type ("image", "drawing", "chart", …)
    QString Target;   // the part it names, from the package's root
    bool External = false;
};

// The relationships of a part: its .rels beside it, targets resolved against the part's folder.
QHash<QString, Relationship> relationshipsOf(const QHash<QString, QByteArray>& parts, const QString& part)
{
    // For "xl/worksheets/sheet1.xml" the folder is "xl/worksheets" and the relationships are read
    // from "xl/worksheets/_rels/sheet1.xml.rels". A part at the root has no folder, and its file
    // is sought under "_rels/".
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    const QString folder = slash < 0 ? QString() : part.left(slash);
    const QString rels = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/")
        + part.mid(slash + 1) + QStringLiteral(".rels");
    QHash<QString, Relationship> out;
    // A part without a .rels entry gives empty data here; the reader then ends at once and the
    // result is an empty hash, so callers need no separate check.
    QXmlStreamReader x(parts.value(rels));
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("Relationship"))
            continue;
        const auto at = x.attributes();
        Relationship r;
        const QString type = at.value(QLatin1String("Type")).toString();
        r.Type = type.mid(type.lastIndexOf(QLatin1Char('/')) + 1);
        r.External = at.value(QLatin1String("TargetMode")) == QLatin1String("External");
        const QString target = at.value(QLatin1String("Target")).toString();
        // A leading slash means the target counts from the package root, so only the slash is
        // dropped. Otherwise "../drawings/drawing1.xml" named from "xl/worksheets" becomes
        // "xl/drawings/drawing1.xml", the form in which the parts are keyed.
        r.Target = r.External ? target
            : target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                   : QDir::cleanPath(folder + QLatin1Char('/') + target);
        out.insert(at.value(QLatin1String("Id")).toString(), r);
    }
    return out;
}

// A colour element of DrawingML (srgbClr, schemeClr, sysClr, prstClr); invalid for another.
QColor drawingColor(const QXmlStreamReader& x, const QList<QColor>& theme)
{
    const auto at = x.attributes();
    const QStringView name = x.name();
    const QString val = at.value(QLatin1String("val")).toString();
    if (name == QLatin1String("srgbClr"))
        return QColor(QLatin1Char('#') + val);
    // A system colour is named by its role; lastClr holds the RGB value it last resolved to.
    // Without that attribute the string is a bare "#", which gives an invalid colour.
    if (name == QLatin1String("sysClr"))
        return QColor(QLatin1Char('#') + at.value(QLatin1String("lastClr")).toString());
    if (name == QLatin1String("prstClr"))
        return QColor(val);
    if (name == QLatin1String("schemeClr")) {
        // The theme list runs light 1, dark 1, light 2, dark 2, the accents, the link colours.
        static const QStringList order{QStringLiteral("lt1"),     QStringLiteral("dk1"),     QStringLiteral("lt2"),
                                       QStringLiteral("dk2"),     QStringLiteral("accent1"), QStringLiteral("accent2"),
                                       QStringLiteral("accent3"), QStringLiteral("accent4"), QStringLiteral("accent5"),
                                       QStringLiteral("accent6"), QStringLiteral("hlink"),   QStringLiteral("folHlink")};
        static const QHash<QString, QString> aliases{{QStringLiteral("bg1"), QStringLiteral("lt1")},
                                                     {QStringLiteral("tx1"), QStringLiteral("dk1")},
                                                     {QStringLiteral("bg2"), QStringLiteral("lt2")},
                                                     {QStringLiteral("tx2"), QStringLiteral("dk2")}};
        // "tx1" is first mapped to "dk1", which is index 1 and so theme[1]. A name outside the
        // list gives -1 and ends as an invalid colour.
        const qsizetype i = order.indexOf(aliases.value(val, val));
        if (i >= 0 && i < theme.size())
            return theme[i];
        // With a theme list too short for the index, light 1 still falls back to white and dark 1
        // to black; the other names have no fallback and stay invalid.
        return i == 0 ? QColor(Qt::white) : i == 1 ? QColor(Qt::black) : QColor();
    }
    return {};
}

// Must name the same elements as drawingColor: one missing here never reaches it, and one missing
// there comes back invalid and is ignored.
bool isColorElement(QStringView name)
{
    return name == QLatin1String("srgbClr") || name == QLatin1String("schemeClr") || name == QLatin1String("sysClr")
        || name == QLatin1String("prstClr");
}

// One cell corner of an anchor: a column and row from 0 and the offsets in EMU.
struct Marker {
    // Counted from 0 as in the file, while the sheet counts from 1, so ReadSheetDrawings adds 1
    // when it stores them.
    int Column = 0, Row = 0;
    qint64 ColumnOffset = 0, RowOffset = 0;
};

// Expects the reader on the start of a "from" or "to" element and leaves it on that element's end.
// Columns and rows are clamped so that adding 1 still gives a cell of the sheet, negative offsets
// become 0, and text that is no number counts as 0.
Marker readMarker(QXmlStreamReader& x)
{
    Marker m;
    while (x.readNextStartElement()) {
        const QStringView n = x.name();
        const qint64 v = x.readElementText().trimmed().toLongLong();
        if (n == QLatin1String("col"))
            m.Column = int(std::clamp<qint64>(v, 0, kMaxSheetColumns - 1));
        else if (n == QLatin1String("row"))
            m.Row = int(std::clamp<qint64>(v, 0, kMaxSheetRows - 1));
        else if (n == QLatin1String("colOff"))
            m.ColumnOffset = std::max<qint64>(0, v);
        else if (n == QLatin1String("rowOff"))
            m.RowOffset = std::max<qint64>(0, v);
    }
    return m;
}

// The cell and the points within it that lie `points` right of and below a cell's corner, in
// the sheet's column widths and row heights.
void advance(const Worksheet& s, int& row, int& column, double& x, double& y, double right, double down)
{
    // With columns 50 points wide, starting 10 points in and moving 100 right gives 110, then 60
    // in the next column, then 10 in the one after. An offset equal to the width moves on to the
    // next column at 0. The last column is never passed; what is left over stays in the offset.
    x += right;
    for (double w; column < kMaxSheetColumns && x >= (w = ColumnWidthPoints(s.columnWidth(column))) && w > 0; ++column)
        x -= w;
    y += down;
    for (double h; row < kMaxSheetRows && y >= (h = s.rowHeight(row)) && h > 0; ++row)
        y -= h;
}

// What a drawing's element says, gathered while it is copied.
class DrawingElement {
public:
    // Keeps references to all four arguments, so they must outlive the object. It gathers state
    // for a single element, so each drawing needs a new one.
    DrawingElement(const QHash<QString, QByteArray>& parts, const QHash<QString, Relationship>& rels,
                   const QList<QColor>& theme, SheetDrawing& d)
        : m_parts(parts), m_rels(rels), m_theme(theme), m_d(d)
    {
    }

    // Copies the element the reader stands on, to its end; false (with why in `refusal`) when
    // the drawing cannot be carried.
    bool copy(QXmlStreamReader& x)
    {
        QXmlStreamWriter w(&m_d.Xml);
        // The element declares the namespaces its parts use, so that it stands in any drawing part.
        w.writeNamespace(kNsXdr, QStringLiteral("xdr"));
        w.writeNamespace(kNsA, QStringLiteral("a"));
        w.writeNamespace(kNsR, QStringLiteral("r"));
        // A refused element is still read to its end below. That leaves the reader on the
        // element's closing tag, where the caller's loop can carry on with the next sibling.
        if (!kind(x.name(), m_d))
            m_refusal = x.name() == QLatin1String("graphicFrame") ? QStringLiteral("グラフ") : QStringLiteral("オブジェクト");
        // The bottom entry is the drawing itself, whose element is at index 0 of the path. Parts
        // of groups are stacked above it while they are open, and the values read always go to the
        // top entry.
        m_objects.push_back({&m_d, 0});
        int depth = 0;
        // The token the reader already stands on is handled before the next is read, because the
        // caller has consumed the start tag. Comments and processing instructions match no branch
        // and are left out of the copy.
        while (!x.atEnd()) {
            if (x.isStartElement()) {
                m_path.append(x.name().toString());
                // A part of a group is a drawing of its own, placed within the group.
                Object& o = m_objects.back();
                // Only direct children of the group are considered; its own property elements fail
                // kind() and stay with the group. After 1000 parts the XML is still copied, but no
                // further part is recorded.
                if (o.D->Type == SheetDrawing::Kind::Group && level() == 1 && o.D->Parts.size() < 1000) {
                    SheetDrawing part;
                    if (kind(x.name(), part)) {
                        o.D->Parts.push_back(part);
                        // The pointer into Parts stays valid while it is in use: a part is popped
                        // at its end tag, before the next sibling can be appended and move the
                        // list's storage. Base is the part's own index in the path, so level() is
                        // 0 on the part's element.
                        m_objects.push_back({&o.D->Parts.back(), m_path.size() - 1});
                    }
                }
                start(x, w);
                ++depth;
            } else if (x.isEndElement()) {
                w.writeEndElement();
                // Must run before the path is shortened: the part closes when the element now
                // ending is the one at its Base. The bottom entry is kept for the finish() after
                // the loop.
                if (m_objects.size() > 1 && m_objects.back().Base == m_path.size() - 1)
                    finish(m_objects.back()), m_objects.pop_back();
                m_path.removeLast();
                if (--depth == 0)
                    break;
            } else if (x.isCharacters()) {
                // Only characters directly inside a "t" element count as text, so the white space
                // between elements is copied to the XML but not shown in the box.
                if (!m_path.isEmpty() && m_path.last() == QLatin1String("t"))
                    m_objects.back().D->Text += x.text();
                w.writeCharacters(x.text().toString());
            }
            x.readNext();
        }
        finish(m_objects.front());
        if (!m_refusal.isEmpty())
            return false;
        // Catches a picture that named no embedded image at all and therefore met no refusal on
        // the way.
        if (m_d.Type == SheetDrawing::Kind::Picture && m_d.Media.isEmpty()) {
            m_refusal = QStringLiteral("外部の画像を参照する図");
            return false;
        }
        return true;
    }

    QString refusal() const { return m_refusal; }

private:
    // One drawing being read (the drawing, or a part of a group) and where its element stands
    // in the path.
    struct Object {
        // Points to the caller's SheetDrawing or to an entry in a group's Parts; it does not own
        // it.
        SheetDrawing* D;
        qsizetype Base;
        // The flags last only while the element is read. They tell a value the shape stated itself
        // from a default, which is why a stated "no fill" can be told from no fill mentioned.
        bool TextBox = false, SawTransform = false, FillSet = false, LineSet = false, HasText = false;
        bool AlignSet = false, RunSet = false;
        int Paragraphs = 0;
    };

    // Sets the type only when it returns true. A connector is treated as a shape. The names
    // accepted here decide both which drawings are carried and which children of a group become
    // parts.
    static bool kind(QStringView element, SheetDrawing& d)
    {
        if (element == QLatin1String("pic"))
            d.Type = SheetDrawing::Kind::Picture;
        else if (element == QLatin1String("grpSp"))
            d.Type = SheetDrawing::Kind::Group;
        else if (element == QLatin1String("sp") || element == QLatin1String("cxnSp"))
            d.Type = SheetDrawing::Kind::Shape;
        else
            return false;
        return true;
    }

    // Runs once the whole element has been seen, since the type and the text body are stated in
    // different children. Only a shape can turn into a text box, and text gathered without a
    // txBody is dropped.
    static void finish(const Object& o)
    {
        if (o.D->Type == SheetDrawing::Kind::Shape && o.TextBox)
            o.D->Type = SheetDrawing::Kind::TextBox;
        if (!o.HasText)
            o.D->Text.clear();
    }

    // The depth of the current element below the current drawing's own element.
    qsizetype level() const { return m_path.size() - 1 - m_objects.back().Base; }
    // Whether the current element's place ends with the names ("spPr/ln/solidFill/srgbClr").
    bool under(std::initializer_list<const char*> names) const
    {
        // Compares from the innermost element outwards, so a path ending in spPr, ln, noFill
        // matches those three names whatever encloses them. A path shorter than the list does not
        // match.
        qsizetype i = m_path.size() - 1;
        for (auto it = std::rbegin(names); it != std::rend(names); ++it, --i)
            if (i < 0 || m_path[i] != QLatin1String(*it))
                return false;
        return true;
    }

    void start(QXmlStreamReader& x, QXmlStreamWriter& w)
    {
        const QStringView n = x.name();
        const auto at = x.attributes();
        w.writeStartElement(x.namespaceUri().toString(), n.toString());
        for (const auto& d : x.namespaceDeclarations()) {
            // These three are already declared on the outermost copied element, so repeating them
            // is needless. Other declarations are carried over, because attribute values inside
            // may rely on their prefixes.
            const bool declared = (d.prefix() == QLatin1String("xdr") && d.namespaceUri() == kNsXdr)
                || (d.prefix() == QLatin1String("a") && d.namespaceUri() == kNsA)
                || (d.prefix() == QLatin1String("r") && d.namespaceUri() == kNsR);
            if (!declared)
                w.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
        }
        for (const QXmlStreamAttribute& a : at) {
            // Relationship ids mean something only beside the original drawing part, so they
            // cannot be copied like ordinary attributes.
            if (a.namespaceUri() == kNsR)
                relationship(n, a, w);
            else
                w.writeAttribute(a);
        }
        Object& o = m_objects.back();
        SheetDrawing& d = *o.D;
        const qsizetype depth = level();
        // Reads a length attribute in points: 1270000 EMU gives 100 and 9525 gives 0.75. A missing
        // attribute reads as 0, so callers with a default to keep test for the attribute first.
        const auto emu = [&](const char* name) { return at.value(QLatin1String(name)).toDouble() / kEmuPerPoint; };
        if (n == QLatin1String("cNvPr") && d.Name.isEmpty()) {
            d.Name = at.value(QLatin1String("name")).toString();
        } else if (n == QLatin1String("cNvSpPr") && at.value(QLatin1String("txBox")) == QLatin1String("1")) {
            o.TextBox = true;
        } else if (n == QLatin1String("prstGeom") && d.Geometry.isEmpty()) {
            d.Geometry = at.value(QLatin1String("prst")).toString();
        } else if (n == QLatin1String("custGeom") && d.Geometry.isEmpty()) {
            // This name is not among those drawnGeometry knows, so a freeform shape leads to the
            // notice that its bounding box is drawn.
            d.Geometry = QStringLiteral("custGeom");
        } else if (n == QLatin1String("xfrm") && depth == 2 && !o.SawTransform) {
            // Depth 2 is the place of a transform directly within the drawing's properties, such
            // as sp, spPr, xfrm. Since depth counts from the current object, the same test serves
            // a shape on the sheet and one nested in groups.
            o.SawTransform = true;
            d.FlipH = at.value(QLatin1String("flipH")) == QLatin1String("1");
            d.FlipV = at.value(QLatin1String("flipV")) == QLatin1String("1");
        } else if (depth == 3 && under({"xfrm", "off"})) {
            d.Frame.moveTopLeft(QPointF(emu("x"), emu("y")));
        } else if (depth == 3 && under({"xfrm", "ext"})) {
            d.Size = QSizeF(emu("cx"), emu("cy"));
            d.Frame.setSize(d.Size);
        } else if (depth == 3 && under({"xfrm", "chOff"})) {
            // A group's chOff and chExt give the coordinate space in which its parts' frames are
            // stated; the group's own frame is where that space lands.
            d.ChildFrame.moveTopLeft(QPointF(emu("x"), emu("y")));
        } else if (depth == 3 && under({"xfrm", "chExt"})) {
            d.ChildFrame.setSize(QSizeF(emu("cx"), emu("cy")));
        } else if (n == QLatin1String("noFill") && depth == 2 && under({"spPr", "noFill"})) {
            // An invalid colour stands for no fill. FillSet then keeps the style's fillRef, met
            // later in a shape, from filling it after all.
            d.Fill = QColor();
            o.FillSet = true;
        } else if (n == QLatin1String("ln") && depth == 2 && under({"spPr", "ln"})) {
            o.LineSet = true;
            // Black stands until a colour inside the ln element replaces it or a noFill there
            // clears it.
            d.Line = QColor(Qt::black);
            if (at.hasAttribute(QLatin1String("w")))
                d.LineWidth = emu("w");
        } else if (n == QLatin1String("noFill") && depth == 3 && under({"spPr", "ln", "noFill"})) {
            d.Line = QColor();
        } else if (isColorElement(n)) {
            color(x, o, depth);
        } else if (n == QLatin1String("txBody")) {
            o.HasText = true;
        } else if (n == QLatin1String("bodyPr")) {
            // An inset that is absent leaves the value SheetDrawing started with, instead of
            // becoming 0.
            const auto inset = [&](const char* name, double& to) {
                if (at.hasAttribute(QLatin1String(name)))
                    to = emu(name);
            };
            inset("lIns", d.InsetLeft);
            inset("tIns", d.InsetTop);
            inset("rIns", d.InsetRight);
            inset("bIns", d.InsetBottom);
            d.TextWraps = at.value(QLatin1String("wrap")) != QLatin1String("none");
            const QStringView anchor = at.value(QLatin1String("anchor"));
            d.TextFormat.VAlignment = anchor == QLatin1String("ctr") ? VAlign::Center
                : anchor == QLatin1String("b")                       ? VAlign::Bottom
                                                                     : VAlign::Top;
        } else if (n == QLatin1String("p") && x.namespaceUri() == kNsA) {
            // The break is put before every paragraph but the first, so paragraphs "A", "" and "B"
            // give "A\n\nB" with none at the end.
            if (o.Paragraphs++ > 0)
                d.Text += QLatin1Char('\n');
        } else if (n == QLatin1String("br") && x.namespaceUri() == kNsA) {
            d.Text += QLatin1Char('\n');
        } else if (n == QLatin1String("pPr") && o.Paragraphs == 1 && !o.AlignSet) {
            // The box has a single alignment, taken from the first paragraph; later paragraphs
            // cannot change it.
            o.AlignSet = true;
            const QStringView algn = at.value(QLatin1String("algn"));
            d.TextFormat.HAlignment = algn == QLatin1String("ctr") ? HAlign::Center
                : algn == QLatin1String("r")                       ? HAlign::Right
                                                                   : HAlign::Left;
        } else if ((n == QLatin1String("rPr") || n == QLatin1String("endParaRPr") || n == QLatin1String("defRPr")) && !o.RunSet) {
            // The first run's font stands for the box's text.
            o.RunSet = n == QLatin1String("rPr");
            // The size is in hundredths of a point, so 1100 gives 11, held between 1 and 400.
            // Values from defRPr or endParaRPr are provisional: only an rPr sets RunSet, so the
            // first one may still replace them, and nothing after it does.
            if (at.hasAttribute(QLatin1String("sz")))
                d.TextFormat.FontSize = std::clamp(at.value(QLatin1String("sz")).toDouble() / 100, 1.0, 400.0);
            d.TextFormat.Bold = at.value(QLatin1String("b")) == QLatin1String("1");
            d.TextFormat.Italic = at.value(QLatin1String("i")) == QLatin1String("1");
            d.TextFormat.Underline = !at.value(QLatin1String("u")).isEmpty() && at.value(QLatin1String("u")) != QLatin1String("none");
        } else if ((n == QLatin1String("ea") || n == QLatin1String("latin")) && m_path.size() >= 2
                   && m_path[m_path.size() - 2] == QLatin1String("rPr") && d.TextFormat.FontName.isEmpty()) {
            const QString face = at.value(QLatin1String("typeface")).toString();
            // A face beginning with "+" refers to a theme font, not to a font by name. Skipping it
            // leaves FontName empty, so a later run or script that names a real font can still
            // supply it.
            if (!face.startsWith(QLatin1Char('+')))
                d.TextFormat.FontName = face;
        }
    }

    void color(QXmlStreamReader& x, Object& o, qsizetype depth)
    {
        // Called with the path ending in the colour element, so the two names before it tell what
        // is being coloured. An invalid colour returns early and leaves both the earlier value and
        // the flags as they were.
        const QColor c = drawingColor(x, m_theme);
        if (!c.isValid())
            return;
        SheetDrawing& d = *o.D;
        const QString parent = m_path.size() >= 2 ? m_path[m_path.size() - 2] : QString();
        const QString grand = m_path.size() >= 3 ? m_path[m_path.size() - 3] : QString();
        // The depth tells the shape's own fill from similar nesting elsewhere: sp, spPr,
        // solidFill, srgbClr puts the colour at 3. The outline's colour has ln in between and sits
        // at 4, while the outline of text lies deeper and matches neither.
        if (depth == 3 && parent == QLatin1String("solidFill") && grand == QLatin1String("spPr")) {
            d.Fill = c;
            o.FillSet = true;
        } else if (depth == 4 && parent == QLatin1String("solidFill") && grand == QLatin1String("ln")) {
            d.Line = c;
        } else if (parent == QLatin1String("solidFill") && grand == QLatin1String("rPr") && !d.TextFormat.FontColor.isValid()) {
            d.TextFormat.FontColor = c;
        } else if (depth == 3 && grand == QLatin1String("style")) {
            // The program's own style, where the shape's properties name no colour of their own.
            if (parent == QLatin1String("fillRef") && !o.FillSet)
                d.Fill = c;
            else if (parent == QLatin1String("lnRef") && !o.LineSet)
                d.Line = c;
            else if (parent == QLatin1String("fontRef") && !d.TextFormat.FontColor.isValid())
                d.TextFormat.FontColor = c;
        }
    }

    // An attribute naming a relationship: one picture's image is carried, under kDrawingMediaId;
    // anything else (a link, a chart, a linked file, a second picture) keeps the drawing out.
    void relationship(QStringView element, const QXmlStreamAttribute& a, QXmlStreamWriter& w)
    {
        // An unknown id gives a default Relationship with an empty Type, which fails the test
        // below and refuses the drawing.
        const Relationship r = m_rels.value(a.value().toString());
        if (element == QLatin1String("blip") && a.name() == QLatin1String("embed") && r.Type == QLatin1String("image")
            && !r.External && m_parts.contains(r.Target) && m_d.Media.isEmpty()) {
            // The outermost drawing holds the image even when the picture is inside a group. Its
            // being filled is also what makes a second image, in whatever part, a refusal.
            m_d.Media = m_parts.value(r.Target);
            m_d.MediaExtension = r.Target.mid(r.Target.lastIndexOf(QLatin1Char('.')) + 1).toLower();
            // A picture inside a group draws its own image.
            if (m_objects.back().D != &m_d) {
                m_objects.back().D->Media = m_d.Media;
                m_objects.back().D->MediaExtension = m_d.MediaExtension;
            }
            // The original id is replaced by the fixed one, so whoever writes the XML into another
            // drawing part can bind it to the carried image there.
            w.writeAttribute(kNsR, a.name().toString(), QString::fromLatin1(kDrawingMediaId));
            return;
        }
        // The first reason is kept for the notice. Once one is set, copy() returns false, whatever
        // the rest of the element holds.
        if (m_refusal.isEmpty())
            m_refusal = element == QLatin1String("blip") ? QStringLiteral("外部の画像や複数の画像を含む図")
                                                         : QStringLiteral("リンクや外部のファイルを持つ図形");
        w.writeAttribute(a);
    }

    const QHash<QString, QByteArray>& m_parts;
    const QHash<QString, Relationship>& m_rels;
    const QList<QColor>& m_theme;
    SheetDrawing& m_d;
    QStringList m_path;
    std::vector<Object> m_objects;
    QString m_refusal;
};

// The geometries the page draws as the program does; others are drawn as their bounding box.
bool drawnGeometry(const QString& g)
{
    static const QStringList known{QStringLiteral("rect"),          QStringLiteral("roundRect"),
                                   QStringLiteral("ellipse"),       QStringLiteral("line"),
                                   QStringLiteral("straightConnector1"), QStringLiteral("triangle"),
                                   QStringLiteral("rtTriangle"),    QStringLiteral("diamond")};
    // An empty name counts as drawn, so a shape that states no geometry raises no notice.
    return g.isEmpty() || known.contains(g);
}

} // namespace

void ReadSheetDrawings(const QHash<QString, QByteArray>& parts, const QString& sheetPart, const QList<QColor>& theme,
                       Worksheet& sheet)
{
    QString drawingPart;
    for (const Relationship& r : relationshipsOf(parts, sheetPart))
        if (r.Type == QLatin1String("drawing") && !r.External)
            drawingPart = r.Target;
    // A sheet without a drawing is the ordinary case, so it returns without a notice.
    if (drawingPart.isEmpty() || !parts.contains(drawingPart))
        return;
    const QHash<QString, Relationship> rels = relationshipsOf(parts, drawingPart);
    Workbook& book = sheet.workbook();
    QXmlStreamReader x(parts.value(drawingPart));
    int count = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement() || x.namespaceUri() != kNsXdr)
            continue;
        const QStringView kind = x.name();
        if (kind != QLatin1String("twoCellAnchor") && kind != QLatin1String("oneCellAnchor")
            && kind != QLatin1String("absoluteAnchor"))
            continue;
        // Refused and empty anchors count too. The 1001st gives one notice and ends the reading,
        // while the drawings added before it stay.
        if (++count > kMaxDrawings) {
            book.addNotice(QStringLiteral("シート「%1」の図形が %2 個を超えるため、それより後の図形は写していません。")
                               .arg(sheet.name())
                               .arg(kMaxDrawings));
            return;
        }
        // A copy is needed because the name is a view into the reader's data, which changes as the
        // reader advances; the end tag is compared with it later.
        const QString anchorKind = kind.toString();
        SheetDrawing d;
        d.EditAs = x.attributes().value(QLatin1String("editAs")).toString();
        // Without editAs, the kind of anchor itself says how the drawing follows its cells.
        if (d.EditAs.isEmpty())
            d.EditAs = anchorKind == QLatin1String("oneCellAnchor") ? QStringLiteral("oneCell")
                : anchorKind == QLatin1String("absoluteAnchor")      ? QStringLiteral("absolute")
                                                                     : QStringLiteral("twoCell");
        Marker from, to;
        double posX = 0, posY = 0, width = 0, height = 0;
        bool taken = false;
        QString refusal;
        while (!x.atEnd()) {
            x.readNext();
            // Each branch below consumes its element whole, so this loop sees only the anchor's
            // direct children. An "ext" here is therefore the anchor's size and never the one in a
            // shape's transform.
            if (x.isEndElement() && x.name() == anchorKind)
                break;
            if (!x.isStartElement())
                continue;
            const QStringView n = x.name();
            const auto at = x.attributes();
            if (n == QLatin1String("from")) {
                from = readMarker(x);
            } else if (n == QLatin1String("to")) {
                to = readMarker(x);
            } else if (n == QLatin1String("pos")) {
                posX = at.value(QLatin1String("x")).toDouble() / kEmuPerPoint;
                posY = at.value(QLatin1String("y")).toDouble() / kEmuPerPoint;
                x.skipCurrentElement();
            } else if (n == QLatin1String("ext")) {
                width = at.value(QLatin1String("cx")).toDouble() / kEmuPerPoint;
                height = at.value(QLatin1String("cy")).toDouble() / kEmuPerPoint;
                x.skipCurrentElement();
            } else if (n == QLatin1String("clientData")) {
                x.skipCurrentElement();
            } else if (!taken && refusal.isEmpty()) {
                // Only the first object of an anchor is tried; once it has been taken or refused,
                // further ones are skipped.
                DrawingElement element(parts, rels, theme, d);
                if (element.copy(x))
                    taken = true;
                else
                    refusal = element.refusal();
            } else {
                x.skipCurrentElement();
            }
        }
        // Tested before anything is added, so a drawing cut off by broken XML is not kept half
        // read. The notice follows after the outer loop.
        if (x.hasError())
            break;
        const QString where = d.Name.isEmpty() ? CellAddress(from.Row + 1, from.Column + 1)
                                               : QStringLiteral("「%1」").arg(d.Name);
        if (!refusal.isEmpty()) {
            book.addNotice(QStringLiteral("シート「%1」の%2（%3）は帳票に写せません。").arg(sheet.name(), refusal, where));
            continue;
        }
        if (!taken)
            continue;
        // Both corners as a cell and the points within it.
        if (anchorKind == QLatin1String("absoluteAnchor")) {
            // The position is measured from the sheet's top left corner, so the walk starts at the
            // first cell.
            d.FromRow = d.FromColumn = 1;
            advance(sheet, d.FromRow, d.FromColumn, d.FromX, d.FromY, std::max(0.0, posX), std::max(0.0, posY));
        } else {
            d.FromRow = from.Row + 1;
            d.FromColumn = from.Column + 1;
            d.FromX = from.ColumnOffset / kEmuPerPoint;
            d.FromY = from.RowOffset / kEmuPerPoint;
        }
        if (anchorKind == QLatin1String("twoCellAnchor")) {
            d.ToRow = to.Row + 1;
            d.ToColumn = to.Column + 1;
            d.ToX = to.ColumnOffset / kEmuPerPoint;
            d.ToY = to.RowOffset / kEmuPerPoint;
        } else {
            // These anchors state a size instead of an end, so the end is found by walking that
            // size from the start corner, which must be settled by now.
            d.ToRow = d.FromRow, d.ToColumn = d.FromColumn, d.ToX = d.FromX, d.ToY = d.FromY;
            advance(sheet, d.ToRow, d.ToColumn, d.ToX, d.ToY, std::max(0.0, width), std::max(0.0, height));
        }
        // What the page cannot draw as the program does, of the drawing or of a group's parts.
        const std::function<void(const SheetDrawing&)> tell = [&](const SheetDrawing& part) {
            if (part.Type == SheetDrawing::Kind::Picture && QImage::fromData(part.Media).isNull())
                book.addNotice(QStringLiteral("シート「%1」の図%2は、この形式（%3）の画像を描けないため、ブックには写しますが印刷には出ません。")
                                   .arg(sheet.name(), where, part.MediaExtension));
            else if (part.Type == SheetDrawing::Kind::Group)
                std::for_each(part.Parts.begin(), part.Parts.end(), tell);
            else if (part.Type != SheetDrawing::Kind::Picture && !drawnGeometry(part.Geometry))
                book.addNotice(QStringLiteral("シート「%1」の図形%2は、印刷ではその外枠の四角形で描きます。").arg(sheet.name(), where));
        };
        tell(d);
        // A drawing that only raised notices above is still added, since its XML can be written to
        // the workbook even where the page draws it differently or not at all.
        sheet.addDrawing(d);
    }
    if (x.hasError())
        book.addNotice(QStringLiteral("シート「%1」の図形の部品（%2）が %3 行目で壊れているため、そこから後の図形は写していません。")
                           .arg(sheet.name(), drawingPart)
                           .arg(x.lineNumber()));
}
