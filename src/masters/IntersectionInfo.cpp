/*
 * Converts a place's approach directions between the four edit boxes, the packed text kept for the
 * place and the fixed-width form the details dialog edits, and works out the arrow drawn for a
 * direction. A stored text is unpacked into boxes and details, laid out as the form, read and
 * rewritten slot by slot, and its details are taken back before everything is packed again. The
 * functions hold no state. What ties them together is the slot layout, so a width written in one
 * must match the offsets read in the others.
 */
#include "masters/IntersectionInfo.h"

#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"

#include <algorithm>
#include <cmath>

namespace {

QString Digits(qint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// Rounds halves to even, so "2.5" gives 2 and "3.5" gives 4. The limit is tested before the cast
// because converting a double outside the range of qint64 is undefined; such a value gives 0.
qint64 Whole(const QString& text)
{
    const double v = RoundHalfEven(Val(text));
    if (!std::isfinite(v) || std::fabs(v) > 1.0e15)
        return 0;
    return static_cast<qint64>(v);
}

// A detail kept to its 9 characters, so a slot never shifts the ones behind it in the form.
QString NineChars(const QString& detail) { return detail.leftJustified(kApproachDetailLength, QLatin1Char(' '), true); }

}  // namespace

QString DefaultApproachDetail(const TemporarilyStopConfig& c)
{
    const auto clamp = [](int v, int lo, int hi) { return std::clamp(v, lo, hi); };
    // The widths 2+1+2+2+2 make up the 9 characters. Settings 3, 0, 5, 30 and 25 give "030053025";
    // a stop time of 12 is clamped to "09".
    return Digits(clamp(c.StopTime, 1, 9), 2) + Digits(clamp(c.StopCont, 0, 1), 1) + Digits(clamp(c.StopSpeed, 0, 5), 2) +
           Digits(clamp(c.Radius, 20, 50), 2) + Digits(clamp(c.Angle, 20, 35), 2);
}

int ApproachDirectionOf(const QString& boxText)
{
    const QString t = TrimNull(boxText);
    if (t.isEmpty())
        return -1;
    const qint64 v = Whole(t);
    // Negative numbers share -1 with the empty box. The cap keeps a very long number within int.
    return v < 0 ? -1 : static_cast<int>(std::min<qint64>(v, 999999));
}

QString CheckApproachDirection(const QString& boxText)
{
    const QString t = TrimNull(boxText);
    if (t.isEmpty())
        return {};
    const qint64 v = Whole(t);
    // The test is on the rounded number: "359.4" passes as 359, "359.5" becomes 360 and is
    // refused.
    if (v < 0 || v >= 360)
        return QStringLiteral("進入方向は、0から359で、入力してください。");
    return {};
}

QString PackIntersectionInfo(const ApproachTexts& boxTexts, const ApproachTexts& details)
{
    QString out;
    for (int n = 0; n < kApproachBoxes; ++n) {
        if (TrimNull(boxTexts[n]).isEmpty())
            continue;
        // Empty boxes leave no gap, so directions in boxes 1 and 3 come back in boxes 1 and 2. The
        // detail is added as it stands and must have its 9 characters, or the slots behind it
        // shift.
        out += Digits(Whole(TrimNull(boxTexts[n])), 3) + details[n];
    }
    return out;
}

UnpackedIntersection UnpackIntersectionInfo(const QString& stored, const QString& defaultDetail)
{
    UnpackedIntersection u;
    for (int j = 0; j < kApproachBoxes; ++j) {
        const int at = j * kApproachSlotLength;
        const QString direction = stored.mid(at, 3);
        // mid() past the end gives an empty string, so a short or empty stored text simply leaves
        // the remaining boxes empty.
        if (direction.trimmed().isEmpty()) {
            u.BoxTexts[j].clear();
            u.Details[j] = defaultDetail;
            continue;
        }
        u.BoxTexts[j] = QString::number(Whole(direction));
        u.Details[j] = stored.mid(at + 3, kApproachDetailLength);
    }
    return u;
}

QString BuildDetailsParam(const ApproachTexts& boxTexts, const ApproachTexts& details)
{
    QString param;
    bool any = false;
    for (int n = 0; n < kApproachBoxes; ++n) {
        if (TrimNull(boxTexts[n]).isEmpty()) {
            // Unlike the stored text, the form keeps a blank slot for an empty box, so box n is
            // found at n * 12.
            param += QString(kApproachSlotLength, QLatin1Char(' '));
            continue;
        }
        any = true;
        param += Digits(Whole(TrimNull(boxTexts[n])), 3).right(3) + NineChars(details[n]);
    }
    return any ? param : QString();
}

void ApplyDetailsParam(const QString& param, const ApproachTexts& boxTexts, ApproachTexts& details)
{
    for (int n = 0; n < kApproachBoxes; ++n) {
        if (TrimNull(boxTexts[n]).isEmpty())
            continue;
        // Taken from the box's own position in the form; the details of empty boxes stay as they
        // were.
        details[n] = param.mid(n * kApproachSlotLength + 3, kApproachDetailLength);
    }
}

DetailSlotView ReadDetailSlot(const QString& param, int slot)
{
    DetailSlotView v;
    const QString s = param.mid((slot - 1) * kApproachSlotLength, kApproachSlotLength);
    if (s.left(3).trimmed().isEmpty())
        return v;
    v.Used = true;
    v.Direction = QString::number(Whole(s.left(3)));
    // In "090030053025" these offsets find 03, 05, 30 and 25; the single character at 5 is the
    // counting mode.
    const int at[4] = {3, 6, 8, 10};
    for (int i = 0; i < 4; ++i)
        v.Values[i] = QString::number(Whole(s.mid(at[i], 2).trimmed()));
    v.AreaTotal = Whole(s.mid(5, 1)) != 0;
    return v;
}

QString WriteDetailSlot(const QString& param, int slot, const QString values[4], bool areaTotal)
{
    QString out = param;
    const int base = (slot - 1) * kApproachSlotLength;
    if (out.mid(base, 3).trimmed().isEmpty())
        return out;
    const int at[4] = {3, 6, 8, 10};
    // Each value is cut or padded to two digits, so the replacement never changes the length of
    // the form.
    for (int i = 0; i < 4; ++i)
        out.replace(base + at[i], 2, Digits(Whole(TrimNull(values[i])), 2).right(2));
    out.replace(base + 5, 1, areaTotal ? QStringLiteral("1") : QStringLiteral("0"));
    return out;
}

QString CheckDetailValue(int column, const QString& text)
{
    // The number is compared unrounded, so a stop time of "9.4" is refused.
    const double v = Val(TrimNull(text));
    switch (column) {
    case 0:
        return v >= 1 && v <= 9 ? QString() : QStringLiteral("停止判定時間は、1～9(秒)で設定してください。");
    case 1:
        return v >= 0 && v <= 5 ? QString() : QStringLiteral("停止上限速度は、0～5(km/h)で設定してください。");
    case 2:
        return v >= 20 && v <= 50 ? QString() : QStringLiteral("交差点半径は、20～50(m)で設定してください。");
    case 3:
        return v >= 20 && v <= 35 ? QString() : QStringLiteral("進入方向範囲は、20～35(度)で設定してください。");
    default:
        return {};
    }
}

std::array<QLineF, 3> ApproachArrowLines(const QRectF& rect, int d)
{
    constexpr double kPi = 3.1415926535;
    const double r = RoundHalfEven(rect.height() / 2.0);
    const double b = RoundHalfEven(0.8 * r);
    const QPointF centre(rect.left() + 1.5 * rect.width(), rect.top() + r);
    const int back = d + 180 < 360 ? d + 180 : d - 180;
    const int left = d - 45 >= 0 ? d - 45 : d + 315;
    const int right = d + 45 < 360 ? d + 45 : d - 315;
    // Moves against the given angle: angle 0 goes down the screen. That is why the tip is found
    // with the opposite direction `back`; for d = 0 it lies r above the centre.
    const auto at = [kPi](const QPointF& p, int angle, double s) {
        const double a = angle * kPi / 180.0;
        return QPointF(p.x() - s * std::sin(a), p.y() + s * std::cos(a));
    };
    const QPointF tip = at(centre, back, r);
    return {QLineF(tip, at(centre, d, r)), QLineF(tip, at(tip, left, b)), QLineF(tip, at(tip, right, b))};
}
