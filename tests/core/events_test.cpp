/*
 * Feeds event codes and toll gate lists to the naming functions and compares the text that comes
 * back. A helper builds one fully filled naming context, and the tests change its data kind or its
 * drivers to see which names depend on them. Long names are checked over a continuous range of
 * codes, so unnamed codes are covered too, while short names are checked on selected codes.
 */
#include "core/EventNames.h"

#include <QMap>
#include <QVector>
#include <gtest/gtest.h>

namespace {

EventNameContext CardTrip(int32_t kind)
{
    EventNameContext t;
    t.Driver1Name = QStringLiteral("山田");
    t.Driver2ID = 12;
    t.Driver2Name = QStringLiteral("佐藤");
    // Codes 51 to 56 read this list by position: 51 gives entry 0 (給油) and 56 gives entry 5
    // (opt6).
    t.OptionNames = {QStringLiteral("給油"), QStringLiteral("洗車"), QStringLiteral("検品"),
                     QStringLiteral("opt4"), QStringLiteral("opt5"), QStringLiteral("opt6")};
    t.flgOrvane = kind;
    return t;
}

} // namespace

TEST(EventNames, EveryCodeLongForm)
{
    // Holds only the codes that have a name. Gaps such as 32 to 39, 71 and 100 are left out on
    // purpose, because the loop below expects an empty name for them.
    const QMap<int, QString> named = {
        {1, "ログオン"}, {2, "記録開始"}, {3, "記録終了"}, {4, "山田に交代"}, {5, "佐藤に交代"},
        {6, "集配完了"}, {7, "休憩開始"}, {8, "休憩終了"}, {9, "荷待ち開始"}, {10, "荷待ち終了"},
        {11, "フェリー乗船"}, {12, "フェリー降船"}, {13, "荷積み作業開始"}, {14, "荷積み作業終了"},
        {15, "荷降ろし作業開始"}, {16, "荷降ろし作業終了"}, {17, "荷積み＆降ろし作業開始"},
        {18, "荷積み＆降ろし作業終了"}, {19, "積載量0%"}, {20, "積載量25%"}, {21, "積載量50%"},
        {22, "積載量75%"}, {23, "積載量100%"}, {24, "高速道路"}, {25, "一般道"}, {26, "PTO ON"},
        {27, "PTO OFF"}, {28, "荷台ドア閉め"}, {29, "荷台ドア開き"}, {30, "Switch4 ON"},
        {31, "Switch4 OFF"}, {40, "走行開始"}, {41, "走行終了"}, {42, "点検整備開始"},
        {43, "点検整備終了"}, {44, "点呼実施"}, {51, "給油"}, {52, "洗車"}, {53, "検品"},
        {54, "opt4"}, {55, "opt5"}, {56, "opt6"}, {60, "トレーラ切離"}, {61, "トレーラ接続"},
        {62, "ETC:"}, {63, "点検開始"}, {64, "点検終了"}, {65, "急加速"}, {66, "急減速"},
        {67, "急発進"}, {68, "速度超過(一般)"}, {69, "速度超過(高速)"}, {70, "急ハンドル"},
        {72, "トレーラ変更"}, {73, "最高速度(一般)"}, {74, "最高速度(高速)"}, {99, "クオルバ終了"},
        {101, "連続運転警告発生"}, {102, "連続運転警告解除"}, {103, "エンジンON"},
        {104, "エンジンOFF"}, {105, "フルアイドリング開始"}, {106, "フルアイドリング終了"},
        {107, "一時停止OK"}, {108, "一時停止NG"},
    };
    // Kind 1 is needed here: with kinds 0, 90, 100 and 101 the codes 28 to 31 have no name, as the
    // next test shows.
    const EventNameContext trip = CardTrip(1);
    // Runs one code past each end of the table. QMap::value gives an empty QString for an absent
    // key, so -1, 0, 109 and the gaps must all come back empty.
    for (int code = -1; code <= 109; ++code)
        EXPECT_EQ(GetEventName(trip, code, false), named.value(code)) << code;
}

TEST(EventNames, ShortFormsDriversAndDataKind)
{
    const EventNameContext trip = CardTrip(0);
    // The short form drops 開始 from a start event, so 7 turns from 休憩開始 into 休憩. The end event 8
    // and the single event 65 read the same in both forms.
    const QMap<int, QString> shortNames = {
        {7, "休憩"}, {8, "休憩終了"}, {9, "荷待ち"}, {13, "荷積み作業"}, {15, "荷降ろし作業"},
        {17, "荷積み＆降ろし作業"}, {65, "急加速"},
    };
    for (auto it = shortNames.begin(); it != shortNames.end(); ++it)
        EXPECT_EQ(GetEventName(trip, it.key(), true), it.value()) << it.key();

    EventNameContext oneDriver = trip;
    // Code 4 puts the first driver's name before に交代, so a cleared name leaves only the suffix.
    // Code 5 depends on the second driver's ID: with 0 it is empty although Driver2Name is still
    // set.
    oneDriver.Driver1Name.clear();
    oneDriver.Driver2ID = 0;
    EXPECT_EQ(GetEventName(oneDriver, 4, false), QStringLiteral("に交代"));
    EXPECT_EQ(GetEventName(oneDriver, 5, false), QString());

    for (int kind : {0, 90, 100, 101})
        for (int code = 28; code <= 31; ++code)
            EXPECT_EQ(GetEventName(CardTrip(kind), code, false), QString()) << kind << " " << code;
}

TEST(EventNames, TollGates)
{
    struct Gate { int32_t ID; QString Name; };
    // ID 101 appears twice to show that the first match wins: 東京 is returned, not 重複.
    const QVector<Gate> gates = {{0, "placeholder"}, {101, "東京"}, {102, "川崎"}, {101, "重複"}};
    EXPECT_EQ(GetTollGateName(gates, 101), QStringLiteral("東京"));
    EXPECT_EQ(GetTollGateName(gates, 102), QStringLiteral("川崎"));
    EXPECT_EQ(GetTollGateName(gates, 0), QString());   // element 0 is never matched
    EXPECT_EQ(GetTollGateName(QVector<Gate>{{0, "placeholder"}}, 0), QString());
}
