#pragma once
// The period of a batch run: a calendar month or a day range of at most one month that does
// not end in the future. "Today" is passed in, so that the rules can be checked on fixed dates.
#include "core/BatchCondition.h"

#include <QDate>
#include <QString>

enum class PeriodCheck {
    Ok,
    Future,    // "未来日は指定できません。"
    TooLong,   // "日付範囲は、1ヶ月以内で指定してください。"
};

// What the period controls hold when OK is pressed.
struct BatchPeriodInput {
    bool MonthOption = true;   // optDate(0) "月単位"; false: optDate(1) "日単位"
    QDate Month;               // dtMonth (any day of the month)
    QDate DayFrom;             // dtpDate(0)
    QDate DayTo;               // dtpDate(1)
};

// A day range [from, to] (from not after to): in the future when to is after today; too long
// when to is on or after from plus one calendar month (a day the next month lacks is taken
// as its last day, so one month after 2023/01/31 is 2023/02/28).
PeriodCheck CheckPeriod(const QDate& from, const QDate& to, const QDate& today);

// The message of a refused period; empty for Ok.
QString PeriodMessage(PeriodCheck check);

// Fills RangeKind, FromDate (00:00:00) and ToDate (23:59:59) of the condition. A month is
// taken whole, a future one too. A day range whose ends are reversed is swapped, also in
// `input`, so that the window can show the swap; then it must pass CheckPeriod. On a refusal
// the condition's dates are left as they were.
PeriodCheck ReadBatchPeriod(BatchPeriodInput& input, const QDate& today, BatchCondition& condition);
