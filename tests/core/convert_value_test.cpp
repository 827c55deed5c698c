// The value routines every database read and file field goes through.
#include "core/ValueConverters.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Builds a date and time from plain numbers; the parts left out give midnight, so dt(2024, 5, 6)
// is the start of that day.
QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// NzNumber gives 0 for null, for dates and for text that is not a number as a whole. 16777217 is
// 2^24 + 1, the first whole number that a float cannot hold, so it would expose a detour through
// single precision.
TEST(ConvertNz, NumbersAreReadExactlyAndTextIsAccepted)
{
    const struct {
        QVariant in;
        double out;
    } cases[] = {
        {QVariant(), 0},
        {QVariant(QMetaType::fromType<double>()), 0},              // typed null
        {QVariant(qint64(16777217)), 16777217},                     // survives: no single precision
        {QVariant(qint64(123456789012)), 123456789012.0},
        {QVariant(12.5), 12.5},
        {QVariant(QStringLiteral("12.5")), 12.5},                   // real column delivered as text
        {QVariant(QStringLiteral(" -3.25E2 ")), -325},
        {QVariant(QStringLiteral("1.5D1")), 15},
        {QVariant(QStringLiteral("abc")), 0},
        {QVariant(QStringLiteral("12abc")), 0},                     // not numeric as a whole
        {QVariant(QString()), 0},
        {QVariant(dt(2024, 1, 1)), 0},
        {QVariant(true), 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NzNumber(c.in), c.out) << c.in.toString().toStdString();

    // Only the members that are single by design narrow.
    EXPECT_EQ(NzSingle(QVariant(qint64(16777217))), 16777216.0f);
    EXPECT_EQ(NzSingle(QVariant(QStringLiteral("12.5"))), 12.5f);
    EXPECT_EQ(NzSingle(QVariant(QStringLiteral("abc"))), 0.0f);
    EXPECT_EQ(NzSingle(QVariant()), 0.0f);
    // Far above the largest float, so the result is 0 and not infinity.
    EXPECT_EQ(NzSingle(QVariant(1e300)), 0.0f);
    // 2^53 + 1 has no exact double and would become 9007199254740992, so a 64-bit integer must not
    // pass through double on its way.
    EXPECT_EQ(NzInteger(QVariant(qint64(9007199254740993))), qint64(9007199254740993));
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, the latter read from text.
    EXPECT_EQ(NzInteger(QVariant(2.5)), 2);
    EXPECT_EQ(NzInteger(QVariant(QStringLiteral("3.5"))), 4);
}

// Numbers held as text (single-precision columns arrive so) read to the very double Qt's own
// reading of the text gives, whichever way they are read.
TEST(ConvertNz, NumberTextsReadAsQtReadsThem)
{
    // Picked for the edges of number reading: a missing digit on either side of the point, signed
    // zero, the smallest normal and subnormal doubles, a value that underflows, the largest double
    // and a whole number beyond 2^53.
    const char16_t* const texts[] = {u"0.1", u"4.5", u"-3.4028235e+38", u"1e-07", u"123456789.123456789", u"+5",
                                     u"5.", u".5", u"-0", u"0", u"0.000", u"2.2250738585072014e-308", u"1e-400",
                                     u"4.9e-324", u"1.7976931348623157e308", u"\t7 ", u"9007199254740993"};
    for (const char16_t* t : texts) {
        const QString text = QString::fromUtf16(t);
        bool ok = false;
        const double qt = text.trimmed().toDouble(&ok);
        // Text that Qt refuses, or reads as something not finite, is expected as 0.
        const double expected = ok && std::isfinite(qt) ? qt : 0.0;
        const double got = NzNumber(QVariant(text));
        // Compared with EXPECT_EQ and not with a tolerance, because the result must match to the
        // last bit.
        EXPECT_EQ(got, expected) << text.toStdString();
        // -0.0 == 0.0 is true, so the sign needs its own check.
        EXPECT_EQ(std::signbit(got), std::signbit(expected)) << text.toStdString();
    }
    // Cases with a fixed expectation, some of which plain Qt reading would not give: a D is
    // accepted as exponent mark, so 2d-1 is 0.2, and an explicit length of 8 carries the NUL and
    // the text behind it into the string.
    const struct {
        QString in;
        double out;
    } special[] = {
        {QStringLiteral("1e999"), 0},
        {QStringLiteral("１２"), 0},                                  // digits of another script: not read
        {QString::fromUtf16(u"4.5\0junk", 8), 4.5},                   // a NUL ends the text
        {QStringLiteral("2d-1"), 0.2},
        {QStringLiteral("1.5e"), 0},
        {QStringLiteral("."), 0},
        {QStringLiteral("-.5E+1"), -5},
    };
    for (const auto& c : special)
        EXPECT_EQ(NzNumber(QVariant(c.in)), c.out) << c.in.toStdString();
}

TEST(ConvertNz, TextDatesAndLengths)
{
    EXPECT_EQ(NzText(QVariant(QStringLiteral("AB") + QChar(0) + QStringLiteral("CD"))), QStringLiteral("AB"));
    EXPECT_EQ(NzText(QVariant(QStringLiteral("  x  "))), QStringLiteral("x"));
    EXPECT_EQ(NzText(QVariant(QStringLiteral("\tx "))), QStringLiteral("\tx"));   // blanks only
    EXPECT_EQ(NzText(QVariant()), QString());
    EXPECT_EQ(NzText(QVariant(qint64(42))), QStringLiteral("42"));
    // The sum is stored as 0.30000000000000004, so the text is made with fewer digits than a
    // double needs to be restored exactly.
    EXPECT_EQ(NzText(QVariant(0.1 + 0.2)), QStringLiteral("0.3"));
    EXPECT_EQ(NzText(QVariant(dt(2024, 2, 29, 23, 5, 9))), QStringLiteral("2024/02/29 23:05:09"));
    // The text is cut at the NUL first and trimmed afterwards. The other way round, the blank
    // before the NUL would remain.
    EXPECT_EQ(TrimNull(QStringLiteral(" a b ") + QChar(0) + QStringLiteral(" c")), QStringLiteral("a b"));

    EXPECT_EQ(NullDate(), dt(1900, 1, 1, 0, 0, 1));
    // Null, empty text, words, a day that does not exist and a plain number lead to the same
    // NullDate; a number is not taken as a date serial.
    for (const QVariant& v : {QVariant(), QVariant(QString()), QVariant(QStringLiteral("not a date")),
                              QVariant(QStringLiteral("2023/02/29 00:00:00")), QVariant(12.0)})
        EXPECT_EQ(NzDate(v), NullDate()) << v.toString().toStdString();
    // Milliseconds are dropped, not rounded: 9.999 seconds stay 9.
    EXPECT_EQ(NzDate(QVariant(dt(2024, 5, 6, 7, 8, 9, 999))), dt(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(NzDate(QVariant(QStringLiteral("2024/5/6 7:08:09"))), dt(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(NzDate(QVariant(QStringLiteral("2024-05-06 07:08:09.123"))), dt(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(NzDate(QVariant(QStringLiteral("2024/05/06"))), dt(2024, 5, 6));

}

// Reading stops at the first character that cannot continue the number, so "1,000" gives 1 and
// "1.2.3" gives 1.2. Blanks, tabs and line breaks are skipped even between digits. &H values of up
// to four digits are signed 16-bit numbers, hence &HFFFF is -1 while &H10000 is 65536.
TEST(ConvertNumbers, ValReadsTheLeadingNumber)
{
    const struct {
        const char* in;
        double out;
    } cases[] = {
        {"123", 123}, {"  1 2 3", 123}, {"12abc", 12}, {"-3.5x", -3.5}, {"+7", 7}, {".5", 0.5},
        {"1.2.3", 1.2}, {"1e3", 1000}, {"1E", 1}, {"2d2", 200}, {"abc", 0}, {"", 0}, {"-", 0},
        {"1,000", 1}, {"\t4\n2", 42}, {"&H10", 16}, {"&HFFFF", -1}, {"&H10000", 65536}, {"&O17", 15},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST(ConvertNumbers, RoundingDivisionAndFormatting)
{
    // An exact half goes to the even neighbour, for negative values too; anything off the half
    // rounds to the nearest.
    const struct {
        double in, out;
    } halves[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {2.5001, 3}};
    for (const auto& c : halves)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;

    bool ok = true;
    EXPECT_EQ(ToLong(2147483647.4, &ok), 2147483647);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ToLong(2147483647.5, &ok), 0);   // rounds to 2^31: out of range
    EXPECT_FALSE(ok);
    // Rounding comes before the range check: -32768.5 goes to the even -32768 and fits, while
    // 32767.5 goes to 32768 and does not. ok is still false from the call before, so this also
    // shows that success sets it back to true.
    EXPECT_EQ(ToInteger(-32768.5, &ok), -32768);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ToInteger(32767.5, &ok), 0);
    EXPECT_FALSE(ok);

    // 0.125 and 0.375 are exact in binary, so they are true halves and go to the even last digit,
    // 0.12 and 0.38. A negative value that rounds to zero loses its sign, -1 decimals act like 0,
    // and NaN gives "0".
    const struct {
        double v;
        int d;
        const char* out;
    } fixed[] = {{3.14159, 2, "3.14"}, {12, 1, "12.0"}, {7.6, 0, "8"}, {2.5, 0, "2"}, {3.5, 0, "4"},
                 {0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {-0.4, 0, "0"}, {-1.25, 1, "-1.2"},
                 {1234567.891, -1, "1234568"}, {NAN, 2, "0"}};
    for (const auto& c : fixed)
        EXPECT_EQ(FormatFixed(c.v, c.d), QString::fromLatin1(c.out)) << c.v << "/" << c.d;

    EXPECT_EQ(SafeDivide(1, 4), 0.25f);
    EXPECT_EQ(SafeDivide(1, 0), 0.0f);
    // The quotient would be about 3e48, beyond the float range, and gives 0 just as a division by
    // zero does.
    EXPECT_EQ(SafeDivide(3e38f, 1e-10f), 0.0f);
    EXPECT_EQ(FormatCode6(42), QStringLiteral("000042"));
    EXPECT_EQ(FormatCode6(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(FormatCode6(9999999), QStringLiteral("9999999"));
    // The sign is placed before the six padded digits and does not use up one of them.
    EXPECT_EQ(FormatCode6(-42), QStringLiteral("-000042"));
}

TEST(ConvertDates, SerialsAndDateTexts)
{
    // Day 0 is 1899/12/30, so noon on 1900/01/01 is 2.5. Before day 0 the time of day is added to
    // the size of the number and not to its value: 6:00 on the day before is -(1 + 0.25) = -1.25.
    EXPECT_DOUBLE_EQ(DateToSerial(dt(1899, 12, 30)), 0);
    EXPECT_DOUBLE_EQ(DateToSerial(dt(1900, 1, 1, 12)), 2.5);
    EXPECT_DOUBLE_EQ(DateToSerial(dt(1899, 12, 29, 6)), -1.25);
    EXPECT_DOUBLE_EQ(DateToSerial(dt(2024, 2, 29)), 45351);

    EXPECT_EQ(FormatDateTimeText(dt(2024, 1, 2, 3, 4, 5)), QStringLiteral("2024/01/02 03:04:05"));
    EXPECT_EQ(FormatDateText(QDate(2024, 1, 2)), QStringLiteral("2024/01/02"));
    // A time without a date is placed on day 0 of the serial count.
    EXPECT_EQ(ParseDateTimeText(QStringLiteral("12:34:56")), dt(1899, 12, 30, 12, 34, 56));
    EXPECT_FALSE(ParseDateTimeText(QStringLiteral("2024/01/02 25:00:00")));
}

TEST(ConvertTimes, ClockTextsAndSpans)
{
    // Hours run on past 24 without wrapping into days, and negative spans show as zero.
    const struct {
        qint64 s;
        const char* out;
    } hms[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3599, "00:59:59"}, {3600, "01:00:00"},
               {360000, "100:00:00"}, {-1, "00:00:00"}, {-5, "00:00:00"}};
    for (const auto& c : hms)
        EXPECT_EQ(SecToHms(c.s), QString::fromLatin1(c.out)) << c.s;

    // Three parts are required. 999999 hours are 3599996400 seconds, more than a qint32 holds, so
    // the result is 0 and not a wrapped number.
    const struct {
        const char* in;
        qint32 out;
    } back[] = {{"12:34:56", 45296}, {"100:00:00", 360000}, {"1:2", 0}, {"abc", 0}, {"x1:00:00", 0}, {" 1:00:30", 3630},
                {"999999:00:00", 0}};
    for (const auto& c : back)
        EXPECT_EQ(HmsToSec(QString::fromLatin1(c.in)), c.out) << c.in;

    // Minutes stand in the two decimals as they are, not as a fraction of an hour: 3725 s is 1 h 2
    // min 5 s and gives 1.02. Leftover seconds are dropped, so 59 s gives 0.
    EXPECT_EQ(SecondsToHourMin(3725), 1.02f);
    EXPECT_EQ(SecondsToHourMin(59), 0.0f);
    EXPECT_EQ(SecondsToHourMin(60), 0.01f);
    EXPECT_EQ(SecondsToHourMin(-60), 0.0f);

    // Index 9 is the shortest span and 1 the longest. A length outside the known ones, such as
    // 120, gives 0.
    const int spans[][2] = {{60, 9}, {300, 8}, {600, 7}, {1800, 6}, {3600, 5}, {7200, 4}, {14400, 3}, {28800, 2}, {43200, 1}, {120, 0}};
    for (const auto& c : spans)
        EXPECT_EQ(SpanToIndex(c[0]), c[1]) << c[0];
}

} // namespace
