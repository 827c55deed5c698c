// Framing and checking of the sentences exchanged with the loggers.
#include "devices/LoggerSentence.h"

#include <gtest/gtest.h>

namespace {

// A second reckoning of the sum, written apart from GetLoggerCheckSum: XOR over the bytes, printed
// as two upper-case hex digits. It wants the body without its "$". "AB" gives 0x41 ^ 0x42 = 3,
// hence "03".
QString XorOf(const QByteArray& body)
{
    int x = 0;
    // The cast keeps a byte of 0x80 or more from sign-extending where char is signed, which would
    // set the high bits of x and could print more than two digits.
    for (const char c : body)
        x ^= quint8(c);
    return QString::asprintf("%02X", x);
}

TEST(LoggerSentence, Checksums)
{
    struct Case { QString text; QString sum; };
    // "No sum" and "sum zero" are different answers: "$" has an empty body and gives "00", while
    // an empty text, or one holding a character without a one-byte code, gives an empty string.
    const Case cases[] = {
        {QStringLiteral("PMTK182,2,7"), QStringLiteral("3C")},
        {QStringLiteral("$PMTK182,2,7"), QStringLiteral("3C")},
        {QStringLiteral("PMTK605"), QStringLiteral("31")},
        {QStringLiteral("$"), QStringLiteral("00")},
        {QString(), QString()},
        {QStringLiteral("P"), QStringLiteral("50")},
        {QStringLiteral("$$"), QStringLiteral("24")},   // only the first "$" is dropped
        {QStringLiteral("ｱ"), QStringLiteral("B1")},     // half-width katakana: one byte
        {QStringLiteral("PMTK漢"), QString()},            // no one-byte code
        {QStringLiteral("PMTKé"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLoggerCheckSum(c.text), c.sum) << c.text.toStdString();
    // Leading zero below 16, upper-case digits above 9.
    for (const QByteArray& body : {QByteArray("PMTK182,1,3,1"), QByteArray("PMTK182,7,0,10000"), QByteArray("AB"),
                                  QByteArray("PMTK001,182,5,3"), QByteArray("PTSIK7300B")})
        EXPECT_EQ(GetLoggerCheckSum(QString::fromLatin1(body)), XorOf(body)) << body.constData();
    EXPECT_EQ(FrameLoggerSentence(QStringLiteral("$PMTK182,2,7")), QStringLiteral("$PMTK182,2,7*3C\r\n"));
}

// VerifyMtkSentence rewrites the line it is given. A match leaves the trimmed, upper-cased text
// before the first "*"; a mismatch leaves the line trimmed and ended at a NUL, but with its sum
// and its case kept.
TEST(LoggerSentence, DownloadCheck)
{
    struct Case { QString line; bool ok; QString after; };
    const QString nul(QChar(0));
    // Lower-case "pmtk" passes with the sum of the upper-case form because four letters each flip
    // bit 0x20, and an even number of flips cancels out.
    const Case cases[] = {
        {QStringLiteral("$PMTK001,182,5,3*22"), true, QStringLiteral("$PMTK001,182,5,3")},
        {QStringLiteral("$pmtk001,182,5,3*22"), true, QStringLiteral("$PMTK001,182,5,3")}, // the body is upper-cased after the check
        {QStringLiteral("$PMTK182,8,0000a000,FFFF*3c"), false, QStringLiteral("$PMTK182,8,0000a000,FFFF*3c")},
        {QStringLiteral("$PMTK182,2,7*3c"), true, QStringLiteral("$PMTK182,2,7")},         // lower-case digits
        {QStringLiteral("  $PMTK182,2,7*3C  "), true, QStringLiteral("$PMTK182,2,7")},
        {QStringLiteral("$PMTK182,2,7*3C") + nul + QStringLiteral("junk"), true, QStringLiteral("$PMTK182,2,7")},
        {QStringLiteral("$PMTK182,2,7*3C*rest"), true, QStringLiteral("$PMTK182,2,7")},
        {QStringLiteral("$PMTK182,2,7*3D"), false, QStringLiteral("$PMTK182,2,7*3D")},
        {QStringLiteral(" PMTK182,2,7*3C"), false, QStringLiteral("PMTK182,2,7*3C")},
        {QStringLiteral("$PMTK182,2,7"), false, QStringLiteral("$PMTK182,2,7")},
        {QStringLiteral("$PMTK182,2,7*"), false, QStringLiteral("$PMTK182,2,7*")},
        {QStringLiteral("$*00"), true, QStringLiteral("$")},
        {QStringLiteral("$漢*"), false, QStringLiteral("$漢*")},                          // empty sum matches nothing
        {nul + QStringLiteral("$PMTK182,2,7*3C"), false, QString()},
        {QString(), false, QString()},
    };
    for (const Case& c : cases) {
        // A copy, since the call changes its argument and c.line is still needed for the failure
        // text.
        QString line = c.line;
        EXPECT_EQ(VerifyMtkSentence(line), c.ok) << c.line.toStdString();
        EXPECT_EQ(line, c.after) << c.line.toStdString();
    }
}

// Stricter than the download check: nothing is trimmed or case-folded before comparing. "$*00" is
// the shortest line to pass, with 4 characters and "*" at index 4 - 3 = 1.
TEST(LoggerSentence, ConfigurationWindowCheck)
{
    struct Case { QString line; bool ok; };
    const Case cases[] = {
        {QStringLiteral("$PMTK182,2,7*3C"), true},
        {QStringLiteral("$PMTK182,2,7*3c"), false},  // compared as received
        {QStringLiteral("PMTK182,2,7*3C"), true},    // the "$" is not looked at
        {QStringLiteral("$PMTK182,2,7*3D"), false},
        {QStringLiteral("$PMTK182,2,7*3C "), false}, // "*" must stand third from the end
        {QStringLiteral("$*00"), true},
        {QStringLiteral("*00"), false},              // not longer than 3 characters
        {QStringLiteral("$漢*"), false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckCheckSum(c.line), c.ok) << c.line.toStdString();
}

} // namespace
