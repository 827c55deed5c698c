#include "platformgui/MapFigurePainter.h"

#include "platformgui/MapFigures.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

Qt::PenStyle PenStyleOf(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

QPen FigurePen(const MapFigure& f)
{
    QPen pen(f.penColor(), std::max(1, f.penWidth()), PenStyleOf(f.penStyle()));
    // Round ends and joins cost several times as much to stroke and look the same at these widths.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

// True when the painter enlarges or turns what it draws (a printer page): figures are then drawn
// as themselves, not from window-pixel shortcuts.
bool ScalingPainter(const QPainter& p)
{
    const QTransform t = p.worldTransform();
    return std::abs(t.m11()) > 1.5 || std::abs(t.m22()) > 1.5 || std::abs(t.m12()) > 0.01;
}

// Drops the kept vertices that lie within `tol` of the straight line between the kept vertices
// around them (the ends always stay), so a wiggle smaller than the tolerance costs no segments.
// Done in stretches of a few hundred vertices, whose ends stay too, so that a long winding
// route costs a bounded amount per vertex.
void StraightenKept(const std::vector<QPointF>& pts, std::vector<uint32_t>& keep, double tol)
{
    if (keep.size() < 3)
        return;
    const double tol2 = tol * tol;
    std::vector<char> stays(keep.size(), 0);
    std::vector<std::pair<size_t, size_t>> spans;
    constexpr size_t Stretch = 256;
    for (size_t a = 0; a + 1 < keep.size(); a += Stretch) {
        const size_t b = std::min(a + Stretch, keep.size() - 1);
        stays[a] = stays[b] = 1;
        spans.push_back({a, b});
    }
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        if (b <= a + 1)
            continue;
        const QPointF A = pts[keep[a]], B = pts[keep[b]];
        const double dx = B.x() - A.x(), dy = B.y() - A.y(), len2 = dx * dx + dy * dy;
        double worst = -1;
        size_t at = a;
        for (size_t j = a + 1; j < b; ++j) {
            const QPointF P = pts[keep[j]];
            const double px = P.x() - A.x(), py = P.y() - A.y();
            double d2;
            if (len2 > 0) {
                const double cross = px * dy - py * dx;
                d2 = cross * cross / len2;
            } else {
                d2 = px * px + py * py;
            }
            if (d2 > worst) {
                worst = d2;
                at = j;
            }
        }
        if (worst > tol2) {
            stays[at] = 1;
            spans.push_back({a, at});
            spans.push_back({at, b});
        }
    }
    size_t w = 0;
    for (size_t j = 0; j < keep.size(); ++j)
        if (stays[j])
            keep[w++] = keep[j];
    keep.resize(w);
}

void PaintPolyline(QPainter& p, const MapProjection& proj, const MapFigure& f, const QRectF& view)
{
    const auto& c = f.cache();
    if (c.mercator.empty() || !c.bounds.adjusted(-1, -1, 1, 1).intersects(view))
        return;
    // Vertices within a pixel of the last kept one are dropped, then those within half a pixel
    // of the line through their neighbours, once per scale.
    auto& cache = const_cast<MapFigure::Cache&>(c);
    const int k = proj.scaleIndex();
    if (!cache.built[size_t(k)]) {
        const double latMid = MapMercator::Inverse(c.bounds.center()).lat;
        const double tol = 1.0 * MapScales::MetresPerPixel(k) / MapMercator::CosLat(latMid);
        std::vector<uint32_t> keep;
        keep.push_back(0);
        QPointF last = c.mercator[0];
        const size_t n = c.mercator.size();
        for (size_t i = 1; i < n; ++i) {
            const QPointF& m = c.mercator[i];
            if (i + 1 < n && std::abs(m.x() - last.x()) < tol && std::abs(m.y() - last.y()) < tol)
                continue;
            keep.push_back(uint32_t(i));
            last = m;
        }
        StraightenKept(c.mercator, keep, tol / 2);
        std::vector<QPointF>& kept = cache.simplified[size_t(k)];
        kept.resize(keep.size());
        for (size_t i = 0; i < keep.size(); ++i)
            kept[i] = c.mercator[keep[i]];
        cache.built[size_t(k)] = true;
    }
    const std::vector<QPointF>& kept = c.simplified[size_t(k)];
    QPolygonF poly;
    poly.resize(qsizetype(kept.size()));
    QPointF* out = poly.data();
    for (size_t i = 0; i < kept.size(); ++i)
        out[i] = proj.mercatorToWindow(kept[i]);
    const QPen pen = FigurePen(f);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (poly.size() == 1) {
        p.drawPoint(poly[0]);
        return;
    }
    // On screen a solid route goes as separate segments: the raster engine draws those without
    // building a stroke outline, and the square ends cover the joints.
    if (pen.style() == Qt::SolidLine && p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster
        && !ScalingPainter(p)) {
        std::vector<QLineF> lines;
        lines.resize(size_t(poly.size() - 1));
        for (qsizetype i = 0; i + 1 < poly.size(); ++i)
            lines[size_t(i)] = QLineF(out[i], out[i + 1]);
        p.drawLines(lines.data(), int(lines.size()));
        return;
    }
    // Stroking cost grows faster than the length of one polyline (the stroke is filled as one
    // self-crossing path), so long ones go in short overlapping pieces.
    constexpr qsizetype Piece = 64;
    for (qsizetype i = 0; i + 1 < poly.size(); i += Piece)
        p.drawPolyline(poly.constData() + i, int(std::min(Piece + 1, poly.size() - i)));
}

void PaintArrowHead(QPainter& p, const MapProjection& proj, const MapFigure& f)
{
    if (f.pointCount() < 2)
        return;
    const QPointF tip = proj.toWindow(f.point(0));
    const QPointF tail = proj.toWindow(f.point(1));
    const double len = std::hypot(tip.x() - tail.x(), tip.y() - tail.y());
    if (len <= 0)
        return;
    const double ux = (tail.x() - tip.x()) / len, uy = (tail.y() - tip.y()) / len;
    const double head = std::min(len, 12.0);
    const double a = f.arrowAngle() * std::numbers::pi / 180;
    auto side = [&](double s) {
        const double ca = std::cos(s * a), sa = std::sin(s * a);
        return QPointF(tip.x() + head * (ux * ca - uy * sa), tip.y() + head * (ux * sa + uy * ca));
    };
    QPolygonF tri;
    tri << tip << side(1) << side(-1);
    p.setPen(QPen(f.penColor(), 1));
    p.setBrush(f.brushColor());
    p.drawPolygon(tri);
}

void PaintCircle(QPainter& p, const MapProjection& proj, const MapFigure& f)
{
    const QPointF centre = proj.toWindow(f.position());
    const double r = proj.groundPixels(f.radius(), f.position().lat);
    p.setPen(FigurePen(f));
    switch (f.brushHatch()) {
    case 1: p.setBrush(QBrush(f.brushColor(), Qt::SolidPattern)); break;
    case 4: p.setBrush(QBrush(f.brushColor(), Qt::DiagCrossPattern)); break;
    default: p.setBrush(Qt::NoBrush); break;
    }
    p.drawEllipse(centre, r, r);
}

void PaintText(QPainter& p, const MapProjection& proj, const MapFigure& f)
{
    const QPointF at = proj.toWindow(f.position());
    const QRectF box = f.textBox(at);
    p.setFont(f.font());
    if (f.frameVisible()) {
        p.setPen(QPen(f.penColor(), 1));
        p.setBrush(Qt::white);
        p.drawRect(box);
    }
    p.setPen(f.penColor());
    p.drawText(box, Qt::AlignCenter, f.detail());
}

// One mark drawn as the figure draws it, centred on `at`, in colour c.
void PaintOneMark(QPainter& p, const MapFigure& f, QPointF at, QColor c, double radiusPx)
{
    if (f.radius() > 0) {
        QPen pen = FigurePen(f);
        pen.setColor(c);
        p.setPen(pen);
        switch (f.brushHatch()) {
        case 1: p.setBrush(QBrush(c, Qt::SolidPattern)); break;
        case 4: p.setBrush(QBrush(c, Qt::DiagCrossPattern)); break;
        default: p.setBrush(Qt::NoBrush); break;
        }
        p.drawEllipse(at, radiusPx, radiusPx);
        return;
    }
    const QRectF box = f.textBox(at);
    p.setFont(f.font());
    if (f.frameVisible()) {
        p.setPen(QPen(c, 1));
        p.setBrush(Qt::white);
        p.drawRect(box);
    }
    p.setPen(c);
    p.drawText(box, Qt::AlignCenter, f.detail());
}

// The marks of one figure: each window pixel keeps the last mark that falls on it, and the
// kept marks are drawn in their order from one small image per colour, so a long trip's marks
// cost a pass over the points and one blit per covered pixel, not one text layout per mark.
void PaintMarks(QPainter& p, const MapProjection& proj, const MapFigure& f, const QRectF& view)
{
    const auto& c = f.cache();
    const std::vector<QRgb>& colours = f.markColours();
    const size_t n = std::min(c.mercator.size(), colours.size());
    if (n == 0)
        return;
    const bool circles = f.radius() > 0;
    const double radiusPx = circles ? proj.groundPixels(f.radius(), proj.centre().lat) : 0;
    const QRectF box = circles ? QRectF(-radiusPx, -radiusPx, 2 * radiusPx, 2 * radiusPx).adjusted(-2, -2, 2, 2)
                               : f.textBox(QPointF(0, 0));
    const double reach = std::max({-box.left(), box.right(), -box.top(), box.bottom()}) + 1;
    const QRectF slackView = view.adjusted(-reach * proj.mercatorPerPixel(), -reach * proj.mercatorPerPixel(),
                                           reach * proj.mercatorPerPixel(), reach * proj.mercatorPerPixel());
    if (!c.bounds.adjusted(-1, -1, 1, 1).intersects(slackView))
        return;
    // On a scaled painter (a printer page) each mark is drawn as itself, sharp. On screen the
    // marks come from what they drew in the same view before.
    const bool direct = ScalingPainter(p);
    auto& cache = const_cast<MapFigure::Cache&>(c);
    const MapFigure::Cache::View here{proj.centre(), proj.scaleIndex(), proj.dir(), proj.size()};
    if (!direct && cache.marksView == here && !cache.marksImage.isNull()) {
        if (!cache.marksRect.isEmpty())
            p.drawImage(cache.marksRect.topLeft(), cache.marksImage, cache.marksRect);
        return;
    }

    // The grid spans the window and the marks' reach around it (at most 256 pixels).
    const int margin = int(std::min(256.0, std::ceil(reach)));
    const int gw = proj.size().width() + 2 * margin;
    const int gh = proj.size().height() + 2 * margin;
    if (gw <= 0 || gh <= 0)
        return;
    std::vector<int32_t> last(size_t(gw) * size_t(gh), -1);
    // The projection is affine in Mercator metres: its three coefficients once, then plain
    // arithmetic per mark.
    const QPointF o = proj.mercatorToWindow(QPointF(0, 0));
    const QPointF ex = proj.mercatorToWindow(QPointF(1, 0)) - o, ey = proj.mercatorToWindow(QPointF(0, 1)) - o;
    const QPointF* m = c.mercator.data();
    for (size_t i = 0; i < n; ++i) {
        const double gx = std::floor(o.x() + ex.x() * m[i].x() + ey.x() * m[i].y()) + margin;
        const double gy = std::floor(o.y() + ex.y() * m[i].x() + ey.y() * m[i].y()) + margin;
        if (gx < 0 || gy < 0 || gx >= gw || gy >= gh)
            continue;
        last[size_t(gy) * size_t(gw) + size_t(gx)] = int32_t(i);
    }
    std::vector<int32_t> kept;
    for (int32_t v : last)
        if (v >= 0)
            kept.push_back(v);
    std::sort(kept.begin(), kept.end());

    p.save();
    if (direct) {
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int32_t i : kept) {
            const QPointF w = proj.mercatorToWindow(c.mercator[size_t(i)]);
            PaintOneMark(p, f, QPointF(std::floor(w.x()) + 0.5, std::floor(w.y()) + 0.5),
                         QColor::fromRgba(colours[size_t(i)]), radiusPx);
        }
        p.restore();
        return;
    }
    QImage drawn(proj.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter dp(&drawn);
    QRect covered;
    const QRect spriteRect = box.toAlignedRect();
    std::vector<std::pair<QRgb, QImage>> sprites;
    auto spriteOf = [&](QRgb rgb) -> const QImage& {
        for (const auto& s : sprites)
            if (s.first == rgb)
                return s.second;
        QImage img(spriteRect.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter sp(&img);
        sp.setRenderHint(QPainter::Antialiasing, true);
        sp.setRenderHint(QPainter::TextAntialiasing, true);
        sp.translate(-spriteRect.topLeft() + QPointF(0.5, 0.5));
        PaintOneMark(sp, f, QPointF(0, 0), QColor::fromRgba(rgb), radiusPx);
        sp.end();
        sprites.emplace_back(rgb, std::move(img));
        return sprites.back().second;
    };
    for (int32_t i : kept) {
        const QPointF w = proj.mercatorToWindow(c.mercator[size_t(i)]);
        const QImage& img = spriteOf(colours[size_t(i)]);
        const QPoint at(int(std::floor(w.x())) + spriteRect.left(), int(std::floor(w.y())) + spriteRect.top());
        dp.drawImage(at, img);
        covered |= QRect(at, img.size());
    }
    dp.end();
    cache.marksView = here;
    cache.marksImage = std::move(drawn);
    cache.marksRect = covered & cache.marksImage.rect();
    p.restore();
    if (!cache.marksRect.isEmpty())
        p.drawImage(cache.marksRect.topLeft(), cache.marksImage, cache.marksRect);
}

} // namespace

void PaintMapFigures(QPainter& p, const MapProjection& proj, const std::vector<std::shared_ptr<MapFigure>>& figures)
{
    const QRectF view = proj.mercatorBounds();
    const QRectF window(QPointF(0, 0), QSizeF(proj.size()));
    for (const auto& fp : figures) {
        const MapFigure& f = *fp;
        if (f.pointCount() == 0)
            continue;
        switch (f.type()) {
        case MapFigureType::Polyline:
            PaintPolyline(p, proj, f, view);
            break;
        case MapFigureType::Arrow:
            PaintPolyline(p, proj, f, view);
            PaintArrowHead(p, proj, f);
            break;
        case MapFigureType::Circle:
            PaintCircle(p, proj, f);
            break;
        case MapFigureType::Text:
            if (window.adjusted(-200, -50, 200, 50).contains(proj.toWindow(f.position())))
                PaintText(p, proj, f);
            break;
        case MapFigureType::Marks:
            PaintMarks(p, proj, f, view);
            break;
        }
    }
}
