// The period rules of the batch dialogs on a fixed today, and the progress the bar shows.
#include "batch/BatchPeriod.h"
#include "batch/BatchProgress.h"

#include <gtest/gtest.h>

namespace {

// Checks the period rules and the progress arithmetic directly, without opening a dialog. The
// period test runs a table of picker inputs through ReadBatchPeriod and looks at three results:
// the verdict, the pickers it may rewrite and the condition it fills only on success. The progress
// test feeds maxima and steps and reads back value and percentage. This fixed today decides the
// future cases: a day range may end on 15 June 2024 but not on the 16th.
const QDate kToday(2024, 6, 15);

// One row of the table. Empty expected dates mean that the pickers are not compared; a refused
// range can still carry dates when it was swapped first.
struct PeriodCase {
    const char* name;
    bool month;
    QDate first;   // dtMonth, or dtpDate(0)
    QDate last;    // dtpDate(1)
    PeriodCheck expected;
    QDate from;    // expected period when accepted; also the pickers after a swap
    QDate to;
};

}   // namespace

TEST(BatchPeriod, RulesOnAFixedToday)
{
    // A day range must end before its first day plus one month. From 15 January the 14th of
    // February passes and the 15th does not. From 31 January 2023 that limit falls on 28 February,
    // the month's last day, so the 27th is the latest end.
    const PeriodCase cases[] = {
        {"swapped range written back", false, QDate(2024, 2, 10), QDate(2024, 2, 1), PeriodCheck::Ok, QDate(2024, 2, 1), QDate(2024, 2, 10)},
        {"ending today", false, QDate(2024, 6, 1), kToday, PeriodCheck::Ok, QDate(2024, 6, 1), kToday},
        {"ending tomorrow", false, QDate(2024, 6, 1), QDate(2024, 6, 16), PeriodCheck::Future, {}, {}},
        {"one day", false, QDate(2024, 3, 3), QDate(2024, 3, 3), PeriodCheck::Ok, QDate(2024, 3, 3), QDate(2024, 3, 3)},
        {"a month less a day", false, QDate(2024, 1, 15), QDate(2024, 2, 14), PeriodCheck::Ok, QDate(2024, 1, 15), QDate(2024, 2, 14)},
        {"a whole month", false, QDate(2024, 1, 15), QDate(2024, 2, 15), PeriodCheck::TooLong, {}, {}},
        {"from the 31st, short February", false, QDate(2023, 1, 31), QDate(2023, 2, 27), PeriodCheck::Ok, QDate(2023, 1, 31), QDate(2023, 2, 27)},
        {"to the last day of February", false, QDate(2023, 1, 31), QDate(2023, 2, 28), PeriodCheck::TooLong, {}, {}},
        {"swapped and too long", false, QDate(2024, 3, 20), QDate(2024, 2, 10), PeriodCheck::TooLong, QDate(2024, 2, 10), QDate(2024, 3, 20)},
        {"a future month", true, QDate(2024, 8, 1), {}, PeriodCheck::Ok, QDate(2024, 8, 1), QDate(2024, 8, 31)},
        {"the current month", true, QDate(2024, 6, 1), {}, PeriodCheck::Ok, QDate(2024, 6, 1), QDate(2024, 6, 30)},
        {"a leap February from any day", true, QDate(2024, 2, 17), {}, PeriodCheck::Ok, QDate(2024, 2, 1), QDate(2024, 2, 29)},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        BatchPeriodInput input;
        input.MonthOption = c.month;
        if (c.month) {
            input.Month = c.first;
            input.DayFrom = input.DayTo = QDate(2000, 1, 1);   // ignored by the month option
        } else {
            input.DayFrom = c.first;
            input.DayTo = c.last;
        }
        BatchCondition condition;
        // Neither of the two values an accepted period sets, so any write to the field shows.
        condition.RangeKind = 7;
        EXPECT_EQ(ReadBatchPeriod(input, kToday, condition), c.expected);
        // For the month option the expected dates are the whole month, not what the pickers hold,
        // so they are not compared.
        if (!c.month && c.from.isValid()) {
            EXPECT_EQ(input.DayFrom, c.from);
            EXPECT_EQ(input.DayTo, c.to);
        }
        if (c.expected != PeriodCheck::Ok) {
            EXPECT_EQ(condition.RangeKind, 7);   // a refused period leaves the record alone
            EXPECT_FALSE(condition.FromDate.isValid());
            continue;
        }
        EXPECT_EQ(condition.RangeKind, c.month ? 0 : 1);
        EXPECT_EQ(condition.FromDate, QDateTime(c.from, QTime(0, 0, 0)));
        // The end is the last second of the last day, so trips on that day are included.
        EXPECT_EQ(condition.ToDate, QDateTime(c.to, QTime(23, 59, 59)));
    }
    EXPECT_EQ(PeriodMessage(PeriodCheck::Future), QStringLiteral("未来日は指定できません。"));
    EXPECT_EQ(PeriodMessage(PeriodCheck::TooLong), QStringLiteral("日付範囲は、1ヶ月以内で指定してください。"));
}

TEST(BatchProgress, MaximumAsAnnouncedAndStepsStopAtIt)
{
    BatchProgress progress;
    progress.SetProgressMax(50000);
    EXPECT_EQ(progress.Maximum(), 50000);   // not cut at 32767
    progress.AddProgress(12500);
    EXPECT_EQ(progress.Value(), 12500);
    EXPECT_EQ(progress.PercentText(), QStringLiteral("25%"));
    // 12500 + 40000 would be 52500; the value is held at the maximum, so the percentage cannot
    // pass 100.
    progress.AddProgress(40000);
    EXPECT_EQ(progress.Value(), 50000);
    EXPECT_EQ(progress.PercentText(), QStringLiteral("100%"));

    for (qint32 refused : {0, -1, -40000}) {
        BatchProgress p;
        p.AddProgress(3);
        p.SetProgressMax(refused);
        // A maximum of zero or less is ignored and the initial 100 stays, which also keeps the
        // percentage from being divided by zero.
        EXPECT_EQ(p.Maximum(), 100) << refused;
        EXPECT_EQ(p.Value(), 3);   // the value is not touched
    }
    BatchProgress third;
    third.SetProgressMax(3);
    third.AddProgress(1);
    EXPECT_EQ(third.PercentText(), QStringLiteral("33%"));
    third.AddProgress(1);
    // Percentages are rounded, not cut: 1 of 3 is 33.3 and gives 33, 2 of 3 is 66.7 and gives 67.
    EXPECT_EQ(third.PercentText(), QStringLiteral("67%"));
}
