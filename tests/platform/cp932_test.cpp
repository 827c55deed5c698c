// CP932 round trips, including the characters where CP932 and plain Shift_JIS differ.
#include "platform/Cp932.h"
#include <gtest/gtest.h>

TEST(Cp932, RoundTripsJapaneseAndWindowsMappings)
{
    const QString cases[] = {
        QStringLiteral("ロダミナ"), QStringLiteral("～"), QStringLiteral("①Ⅱ∑"), QStringLiteral("ｶﾅ"),
        QStringLiteral("AllUser\\Vantelo\\Login"), QString(),
    };
    for (const QString& s : cases) {
        EXPECT_EQ(FromCp932(ToCp932(s)), s) << s.toStdString();
    }
    EXPECT_EQ(ToCp932(QStringLiteral("～")), QByteArray("\x81\x60"));
    EXPECT_EQ(Cp932Length(QStringLiteral("aｶ漢")), 4);
}

TEST(Cp932, BadInputNeverStopsTheConversion)
{
    // A character CP932 lacks becomes '?'; the rest still converts.
    EXPECT_EQ(ToCp932(QStringLiteral("a😀b")), QByteArray("a?b"));
    // A lone lead byte at the end is dropped; an invalid byte becomes U+FFFD.
    EXPECT_EQ(FromCp932(QByteArray("ab\x82")), QStringLiteral("ab"));
    EXPECT_EQ(FromCp932(QByteArray("a\xA0" "b")).size(), 3);
}
