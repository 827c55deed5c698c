/*
 * Draws the grade bars of the evaluation items and lets the user drag their markers; a second
 * widget draws the colour legend. The layout is in twips: paintEvent scales the painter, and the
 * mouse handlers turn pixels back through ToTwips, so painting and hit testing share one geometry.
 * editor_ holds the marker positions and the drag state. A press picks a marker through markerAt,
 * moves go to editor_ and a release ends the drag, each followed by a repaint that reads
 * everything back from editor_.
 */
#include "evaluation/RankBarWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kEditorWidth = 7335;
constexpr double kEditorHeight = 5055;
constexpr double kTwipsPerPixel = 15;   // 96 dpi
constexpr double kVerticalCaptionRight = 560;
constexpr double kCaptionRight = 2265;
constexpr double kMarkerDrop = 130;     // marker top below the bar's top
constexpr double kLegendHeight = 720;

// The lowest byte is red and the highest blue, the reverse of the usual RRGGBB: 0xC0C0FF becomes
// red 255, green 192, blue 192, a light red.
QColor fromBgr(unsigned bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
}

// Colours run from the best grade (0, Ex) to the lowest (4, D); an index outside takes the nearest
// end.
QColor RankColors::Band(int k)
{
    static const unsigned colours[5] = {0xFFFFC0, 0xC0FFC0, 0xC0FFFF, 0xC0E0FF, 0xC0C0FF};
    return fromBgr(colours[std::clamp(k, 0, 4)]);
}

RankBarWidget::RankBarWidget(QWidget* parent)
    : QWidget(parent)
{
    // The position in this list is the item number used by SetCaption and by the rows in
    // paintEvent, so the order must not change.
    captions_ = {QStringLiteral("80km/h以上"), QStringLiteral("60～80km/h"), QStringLiteral("40～60km/h"),
                 QStringLiteral("20～40km/h"), QStringLiteral("総 合"),       QStringLiteral("急加速・急減速"),
                 QStringLiteral("速度分布"),   QStringLiteral("アイドリング率"), QStringLiteral("総合評価"),
                 QStringLiteral("一時停止率")};
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Without tracking, moves arrive only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
}

// The extra row changes editorHeight and with it the size hint, hence updateGeometry besides the
// repaint. How many rows are painted comes from editor_.LastItem(), not from this flag.
void RankBarWidget::SetStopRow(bool on)
{
    stopRow_ = on;
    updateGeometry();
    update();
}

void RankBarWidget::SetCaption(int item, const QString& caption)
{
    if (item >= 0 && item < captions_.size()) {
        captions_[item] = caption;
        update();
    }
}

double RankBarWidget::editorHeight() const
{
    return kEditorHeight + (stopRow_ ? RankBar::StopRowShift : 0.0);
}

// Pixels per twip, the smaller of the two ratios, so that the whole drawing fits without
// distortion. At the natural 489 x 337 pixels it is 1/15; doubling the width alone leaves it
// there, with free space at the right.
double RankBarWidget::scale() const
{
    return std::min(width() / kEditorWidth, height() / editorHeight());
}

QPointF RankBarWidget::ToPixels(double twipX, double twipY) const
{
    const double s = scale();
    return {twipX * s, twipY * s};
}

// A widget without width or height has scale 0; the origin is returned instead of dividing by it.
QPointF RankBarWidget::ToTwips(const QPointF& p) const
{
    const double s = scale();
    return s > 0 ? QPointF(p.x() / s, p.y() / s) : QPointF();
}

// Markers are numbered through all items, four to each: index 6 is item 1 (6 / 4) and grade B (6 %
// 4 = 2).
double RankBarWidget::MarkerTop(int index) const
{
    return RankBar::Top(index / 4, stopRow_) + kMarkerDrop;
}

QPoint RankBarWidget::MarkerCentre(int index) const
{
    const double x = editor_.MarkerLeft(index) + RankBar::MarkerHalf;
    const double y = MarkerTop(index) + RankBar::MarkerHeight / 2.0;
    return ToPixels(x, y).toPoint();
}

QString RankBarWidget::PercentText() const
{
    if (!editor_.Dragging())
        return QString();
    // Rounds to whole percent, so a value of 0.854 shows as "85%".
    return QString::number(std::lround(editor_.Value(editor_.DragIndex()) * 100)) + QLatin1Char('%');
}

QSize RankBarWidget::sizeHint() const
{
    return QSize(int(std::ceil(kEditorWidth / kTwipsPerPixel)), int(std::ceil(editorHeight() / kTwipsPerPixel)));
}

QSize RankBarWidget::minimumSizeHint() const
{
    // Equal to the size hint, so a layout does not squeeze the bars below their natural scale.
    return sizeHint();
}

int RankBarWidget::markerAt(const QPointF& t) const
{
    // The last painted marker lies on top.
    for (int index = 4 * (editor_.LastItem() + 1) - 1; index >= 0; --index) {
        const double left = editor_.MarkerLeft(index);
        const double top = MarkerTop(index);
        if (t.x() >= left && t.x() <= left + RankBar::MarkerWidth && t.y() >= top && t.y() <= top + RankBar::MarkerHeight)
            return index;
    }
    return -1;
}

void RankBarWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const double s = scale();
    p.scale(s, s);   // from here on, twips
    QFont f = font();
    f.setPixelSize(180);   // twips: 12 pixels at the natural scale
    p.setFont(f);
    const int lastItem = editor_.LastItem();
    const double height = editorHeight();

    // Instruction and headings.
    p.setPen(Qt::black);
    p.drawText(QRectF(60, 0, kEditorWidth - 120, 300), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("※変更する項目のランクをドラッグして左右に動かしてください。"));
    p.drawText(QRectF(0, 330, kCaptionRight, 330), Qt::AlignCenter, QStringLiteral("評価項目"));
    p.drawText(QRectF(RankBar::Left, 330, RankBar::Width, 330), Qt::AlignCenter, QStringLiteral("目標達成度"));

    // Rules.
    QPen rule(QColor(0x80, 0x80, 0x80));
    rule.setWidthF(15);
    p.setPen(rule);
    for (double x : {kCaptionRight, 4680.0, 7080.0})
        p.drawLine(QPointF(x, 330), QPointF(x, height - 30));
    p.drawLine(QPointF(0, 660), QPointF(kEditorWidth, 660));
    for (int i = 0; i <= lastItem; ++i) {
        const double top = RankBar::Top(i, stopRow_);
        const double lineY = top + 360 + 90;
        // The lines under rows 0 to 3 stop at the vertical caption so as not to cut through it;
        // the one under row 4 runs the full width and closes the wave index block. Captions
        // therefore stay indented up to and including row 4.
        const double left = (i <= 3) ? kVerticalCaptionRight : 0;
        p.drawLine(QPointF(left, lineY), QPointF(kEditorWidth, lineY));
    }
    p.drawLine(QPointF(kVerticalCaptionRight, 660), QPointF(kVerticalCaptionRight, RankBar::Top(4, stopRow_) + 450));

    // Captions: the wave index rows under one vertical caption.
    p.setPen(Qt::black);
    const double waveTop = 660, waveBottom = RankBar::Top(4, stopRow_) + 450;
    const QString vertical = QStringLiteral("波\n\n状\n\n指\n\n数");
    p.drawText(QRectF(0, waveTop, kVerticalCaptionRight, waveBottom - waveTop), Qt::AlignCenter, vertical);
    for (int i = 0; i <= lastItem; ++i) {
        const double top = RankBar::Top(i, stopRow_);
        const double left = i <= 4 ? kVerticalCaptionRight : 0;
        p.drawText(QRectF(left + 60, top - 60, kCaptionRight - left - 120, 480), Qt::AlignCenter, captions_.value(i));
    }

    // Bars (rank D) and bands, the wider below the narrower.
    for (int i = 0; i <= lastItem; ++i) {
        const double top = RankBar::Top(i, stopRow_);
        p.fillRect(QRectF(RankBar::Left, top, RankBar::Width, RankBar::Height), RankColors::Band(4));
        // Every band starts at the bar's left edge, so each narrower one covers part of the wider.
        // With widths 1000, 2000, 3000 and 4000, Ex shows up to 1000, A from there to 2000 and so
        // on, and D keeps what lies beyond 4000.
        for (int k = 3; k >= 0; --k) {
            const int w = editor_.BandWidth(4 * i + k);
            if (w > 0)
                p.fillRect(QRectF(RankBar::Left, top, w, RankBar::Height), RankColors::Band(k));
        }
    }

    // Markers.
    static const char* const grades[] = {"Ex", "A", "B", "C"};
    QFont small = f;
    small.setPixelSize(140);
    p.setFont(small);
    p.setPen(QColor(0x80, 0x80, 0x80));
    for (int index = 0; index < 4 * (lastItem + 1); ++index) {
        const QRectF r(editor_.MarkerLeft(index), MarkerTop(index), RankBar::MarkerWidth, RankBar::MarkerHeight);
        // The text boxes reach 60 twips beyond the marker on both sides to give the glyphs room;
        // markerAt tests the marker's own rectangle without that margin.
        p.drawText(QRectF(r.left() - 60, r.top(), r.width() + 120, 170), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("▲"));
        p.drawText(QRectF(r.left() - 60, r.top() + 160, r.width() + 120, 185), Qt::AlignHCenter | Qt::AlignTop,
                   QLatin1String(grades[index % 4]));
    }

    // The held marker's value above its band's edge.
    if (editor_.Dragging()) {
        const int index = editor_.DragIndex();
        const double top = RankBar::Top(index / 4, stopRow_);
        // The label is 600 wide and starts 300 before the band's edge, which centres it there. It
        // is painted last, on white, to stay readable over lines and captions.
        const QRectF label(RankBar::Left + editor_.BandWidth(index) - 300, top - 240, 600, 240);
        p.fillRect(label, Qt::white);
        p.setFont(f);
        p.setPen(fromBgr(0xC00000));
        p.drawText(label, Qt::AlignCenter, PercentText());
    }
}

void RankBarWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = markerAt(ToTwips(event->position()));
    if (index < 0)
        return;
    editor_.Press(index);
    update();
}

void RankBarWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !editor_.Dragging())
        return;
    const int index = editor_.DragIndex();
    // The marker's centre follows the pointer.
    const double x = ToTwips(event->position()).x() - editor_.MarkerLeft(index);
    // Passes the pointer's distance from the marker's centre: 0 when it is on the centre, 50 when
    // it is 50 twips to the right. The marker's position is read afresh at each event, so skipped
    // mouse events add up to no error.
    editor_.Move(index, int(std::lround(x)) - RankBar::MarkerHalf);
    update();
}

void RankBarWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Called for every release of the left button, also when the press hit no marker.
    editor_.Release();
    update();
}

RankLegendWidget::RankLegendWidget(QWidget* parent)
    : QWidget(parent)
{
    // The height stays at the hint of 720 / 15 = 48 pixels; only the width stretches.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize RankLegendWidget::sizeHint() const
{
    return QSize(int(std::ceil(kEditorWidth / kTwipsPerPixel)), int(std::ceil(kLegendHeight / kTwipsPerPixel)));
}

QSize RankLegendWidget::minimumSizeHint() const
{
    return sizeHint();
}

void RankLegendWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const double s = std::min(width() / kEditorWidth, height() / kLegendHeight);
    p.scale(s, s);
    QFont f = font();
    f.setPixelSize(180);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, kCaptionRight, kLegendHeight), Qt::AlignCenter, QStringLiteral("ランク分凡例"));
    const double top = 180, h = 360;
    // Painted from the widest (4800) to the narrowest (960), so that a strip of 960 remains
    // visible for each grade. They start at RankBar::Left like the bars, and line up with them
    // while both widgets have the same scale.
    for (int k = 4; k >= 0; --k)
        p.fillRect(QRectF(RankBar::Left, top, 960.0 * (k + 1), h), RankColors::Band(k));
    static const char* const names[] = {"Ex", "A", "B", "C", "D"};
    for (int k = 0; k < 5; ++k)
        p.drawText(QRectF(RankBar::Left + 960.0 * k, top, 960, h), Qt::AlignCenter,
                   QStringLiteral("← %1 →").arg(QLatin1String(names[k])));
}
