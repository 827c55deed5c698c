// The approach directions of a place: the stored text, the details dialog's form, the default
// detail, the direction check and the arrow geometry.
#include "core/GlobalConfig.h"
#include "masters/IntersectionInfo.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// These tests pin down a text made of 12-character slots: a three-digit direction followed by a
// nine-character detail. Two forms of it are covered. The stored form drops unused slots and
// closes the gaps, while the form handed to the details dialog keeps four fixed positions and
// fills an unused one with blanks. Edits come back from the dialog by position, are merged into
// the details held outside it, and are then packed for storage. The direction checks and the arrow
// drawing work on the direction alone.
const QString kDefault = QStringLiteral("020003020");

// Box 2 holds 90 and box 4 holds 270; the first box is empty and the third holds a single space,
// which counts as empty too. The packed text therefore has two slots, and each direction must take
// the detail of its own box, not the detail at its packed position.
TEST(IntersectionInfo, PackedToTheFrontAndLoadedIntoTheFirstBoxes)
{
    const ApproachTexts boxes{QString(), QStringLiteral("90"), QStringLiteral(" "), QStringLiteral("270")};
    const ApproachTexts details{kDefault, QStringLiteral("051130035"), kDefault, QStringLiteral("091020020")};
    const QString packed = PackIntersectionInfo(boxes, details);
    EXPECT_EQ(packed, QStringLiteral("090051130035270091020020"));
    EXPECT_EQ(PackIntersectionInfo({QString(), QString(), QString(), QString()}, details), QString());
    // "7" is padded to 007. "0" is a real direction, not an empty box, so it is stored as 000.
    EXPECT_EQ(PackIntersectionInfo({QStringLiteral("7"), QString(), QString(), QStringLiteral("0")}, details),
              QStringLiteral("007") + kDefault + QStringLiteral("000091020020"));

    const UnpackedIntersection u = UnpackIntersectionInfo(packed, kDefault);
    // The original box numbers are not stored: 90 was in box 2 and comes back in box 1, with its
    // detail beside it.
    EXPECT_EQ(u.BoxTexts, (ApproachTexts{QStringLiteral("90"), QStringLiteral("270"), QString(), QString()}));
    EXPECT_EQ(u.Details, (ApproachTexts{QStringLiteral("051130035"), QStringLiteral("091020020"), kDefault, kDefault}));
    // NULL or empty: four empty boxes with the default; a short last slot keeps what it has.
    const UnpackedIntersection none = UnpackIntersectionInfo(QString(), kDefault);
    EXPECT_EQ(none.BoxTexts, (ApproachTexts{}));
    EXPECT_EQ(none.Details, (ApproachTexts{kDefault, kDefault, kDefault, kDefault}));
    // This text has 15 characters: one full slot, then the direction 045 with nothing after it.
    const UnpackedIntersection shortText = UnpackIntersectionInfo(QStringLiteral("000020003020045"), kDefault);
    EXPECT_EQ(shortText.BoxTexts, (ApproachTexts{QStringLiteral("0"), QStringLiteral("45"), QString(), QString()}));
    // The missing detail stays empty instead of taking the default, which is why saving again
    // gives the same 15 characters.
    EXPECT_EQ(shortText.Details[1], QString());
    // Loaded and saved again unchanged.
    EXPECT_EQ(PackIntersectionInfo(shortText.BoxTexts, shortText.Details), QStringLiteral("000020003020045"));
}

TEST(IntersectionInfo, DefaultDetailIsClampedIntoThePageRanges)
{
    // The detail's fields are 2, 1, 2, 2 and 2 characters wide, so {2, 0, 0, 30, 20} becomes 02 0
    // 00 30 20. The out-of-range rows show the limits: 12, 3, 7, 120, 99 fall to 9, 1, 5, 50, 35,
    // and 0, -1, -4, 5, 0 rise to 1, 0, 0, 20, 20.
    const struct {
        TemporarilyStopConfig c;
        const char* detail;
    } cases[] = {
        {{2, 0, 0, 30, 20}, "020003020"},
        {{9, 1, 5, 50, 35}, "091055035"},
        {{12, 3, 7, 120, 99}, "091055035"},   // hand-edited settings beyond the ranges
        {{0, -1, -4, 5, 0}, "010002020"},
    };
    for (const auto& c : cases) {
        const QString d = DefaultApproachDetail(c.c);
        EXPECT_EQ(d, QString::fromLatin1(c.detail));
        // The width must hold even for clamped values, because readers find the slots by character
        // offset.
        EXPECT_EQ(d.size(), kApproachDetailLength);
    }
}

TEST(IntersectionInfo, DirectionCheck)
{
    const QString refused = QStringLiteral("進入方向は、0から359で、入力してください。");
    // An empty text passes because it means an unused approach. 359 is the last value accepted,
    // and surrounding blanks do not matter.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {{"", true}, {"0", true}, {"359", true}, {"360", false}, {"900", false}, {"-1", false}, {" 45 ", true}};
    for (const auto& c : cases)
        EXPECT_EQ(CheckApproachDirection(QString::fromLatin1(c.text)), c.ok ? QString() : refused) << c.text;
    // No direction is -1, since 0 is itself a valid direction.
    EXPECT_EQ(ApproachDirectionOf(QString()), -1);
    EXPECT_EQ(ApproachDirectionOf(QStringLiteral("090")), 90);
}

TEST(IntersectionInfo, DetailsFormCarriesBlanksAndOnlyDetailsComeBack)
{
    const ApproachTexts boxes{QStringLiteral("7"), QString(), QStringLiteral("180"), QString()};
    ApproachTexts details{kDefault, kDefault, QStringLiteral("051130035"), kDefault};
    const QString param = BuildDetailsParam(boxes, details);
    // An unused slot still takes up its 12 characters, so slot 3 begins at offset 24 whether or
    // not slot 2 is used.
    const QString blanks(12, QLatin1Char(' '));
    EXPECT_EQ(param, QStringLiteral("007") + kDefault + blanks + QStringLiteral("180051130035") + blanks);
    EXPECT_EQ(BuildDetailsParam({}, details), QString());   // no direction: the dialog does not open

    // The dialog changed slot 1's and slot 3's values; the directions in the form are ignored.
    QString back = param;
    // 999 and 000 are put in as directions on purpose: the result must still carry 007 and 180
    // from the boxes.
    back.replace(0, 12, QStringLiteral("999091055035"));
    back.replace(24, 12, QStringLiteral("000021020020"));
    ApplyDetailsParam(back, boxes, details);
    EXPECT_EQ(details, (ApproachTexts{QStringLiteral("091055035"), kDefault, QStringLiteral("021020020"), kDefault}));
    EXPECT_EQ(PackIntersectionInfo(boxes, details), QStringLiteral("007091055035180021020020"));
}

TEST(IntersectionInfo, DialogSlotsReadAndWritten)
{
    // Slot 3 is padded with blanks instead of zeros: " 5", " ", "0 ", "2 " and "3 " after its
    // direction.
    const QString param = QStringLiteral("000001130035") + QString(12, QLatin1Char(' ')) + QStringLiteral("090 5 0 2 3 ") +
                          QStringLiteral("359041055035");
    const DetailSlotView s1 = ReadDetailSlot(param, 1);
    EXPECT_TRUE(s1.Used);
    EXPECT_EQ(s1.Direction, QStringLiteral("0"));
    // The detail 001130035 splits into 00, 1, 13, 00 and 35. The lone 1 is reported as AreaTotal,
    // and the other four lose their leading zeros.
    EXPECT_EQ(QStringList({s1.Values[0], s1.Values[1], s1.Values[2], s1.Values[3]}),
              QStringList({QStringLiteral("0"), QStringLiteral("13"), QStringLiteral("0"), QStringLiteral("35")}));
    EXPECT_TRUE(s1.AreaTotal);
    EXPECT_FALSE(ReadDetailSlot(param, 2).Used);
    const DetailSlotView s3 = ReadDetailSlot(param, 3);
    EXPECT_EQ(s3.Direction, QStringLiteral("90"));
    EXPECT_FALSE(s3.AreaTotal);   // a blank counts as continuous
    EXPECT_EQ(s3.Values[0], QStringLiteral("5"));

    const QString v[4] = {QStringLiteral("3"), QString(), QStringLiteral("45"), QStringLiteral("20")};
    QString out = WriteDetailSlot(param, 3, v, true);
    // The direction 090 is kept, then come 03, 1 for the true flag, 00 for the empty second value,
    // 45 and 20.
    EXPECT_EQ(out.mid(24, 12), QStringLiteral("090031004520"));
    EXPECT_EQ(out.left(24), param.left(24));
    EXPECT_EQ(out.mid(36), param.mid(36));
    EXPECT_EQ(WriteDetailSlot(param, 2, v, true), param);   // an empty slot stays blank

    // Column 0 must be filled in, while column 1 may be left empty. The refused values lie just
    // outside the limits that the default detail is clamped to.
    const struct {
        int column;
        const char* text;
        bool ok;
    } checks[] = {{0, "1", true}, {0, "", false}, {0, "10", false}, {1, "", true}, {1, "6", false},
                  {2, "19", false}, {2, "50", true}, {3, "35", true}, {3, "36", false}};
    for (const auto& c : checks)
        EXPECT_EQ(CheckDetailValue(c.column, QString::fromLatin1(c.text)).isEmpty(), c.ok) << c.column << c.text;
    EXPECT_EQ(CheckDetailValue(0, QString()), QStringLiteral("停止判定時間は、1～9(秒)で設定してください。"));
}

// The arrow: its head at the back point, barbs at the direction ± 45 wrapped into 0..359.
TEST(IntersectionInfo, ArrowGeometry)
{
    const auto near = [](const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-6; };
    // Degrees start straight down and y grows downwards: 0 lands below p, 90 to its left and 180
    // above it.
    const auto at = [](const QPointF& p, double deg, double s) {
        const double a = deg * 3.1415926535 / 180.0;
        return QPointF(p.x() - s * std::sin(a), p.y() + s * std::cos(a));
    };
    const struct {
        QRectF rect;
        // r is half the rectangle's height as a whole number (375 / 2 = 187.5 gives 188); b is the
        // barb length.
        double r, b;
    } shapes[] = {{QRectF(960, 1560, 600, 375), 188, 150}, {QRectF(1275, 240, 495, 270), 135, 108}};
    const struct {
        // back is d + 180, left is d - 45 and right is d + 45, all modulo 360. The rows sit on
        // both sides of each wrap: 44 gives left 359 and 45 gives 0; 314 gives right 359 and 315
        // gives 0.
        int d, back, left, right;
    } dirs[] = {{0, 180, 315, 45},   {44, 224, 359, 89}, {45, 225, 0, 90},    {180, 0, 135, 225},
                {314, 134, 269, 359}, {315, 135, 270, 0}, {359, 179, 314, 44}};
    for (const auto& s : shapes) {
        // The centre lies half a width beyond the rectangle's right edge, not inside it.
        const QPointF centre(s.rect.left() + 1.5 * s.rect.width(), s.rect.top() + s.r);
        for (const auto& d : dirs) {
            const auto lines = ApproachArrowLines(s.rect, d.d);
            const QPointF tip = at(centre, d.back, s.r);
            EXPECT_TRUE(near(lines[0].p1(), tip)) << d.d;
            EXPECT_TRUE(near(lines[0].p2(), at(centre, d.d, s.r))) << d.d;
            EXPECT_TRUE(near(lines[1].p2(), at(tip, d.left, s.b))) << d.d;
            EXPECT_TRUE(near(lines[2].p2(), at(tip, d.right, s.b))) << d.d;
            EXPECT_NEAR(lines[0].length(), 2 * s.r, 1e-6);
            EXPECT_NEAR(lines[1].length(), s.b, 1e-6);
        }
    }
    // 0 points up and 90 right: the head is above, then right of the centre.
    const auto up = ApproachArrowLines(QRectF(0, 0, 100, 270), 0);
    EXPECT_TRUE(near(up[0].p1(), QPointF(150, 0)));
    EXPECT_TRUE(near(up[0].p2(), QPointF(150, 270)));
    const auto right = ApproachArrowLines(QRectF(0, 0, 100, 270), 90);
    // The centre is (150, 135) and the radius 135, so the head is at x = 150 + 135 = 285.
    EXPECT_TRUE(near(right[0].p1(), QPointF(285, 135)));
}

}  // namespace
