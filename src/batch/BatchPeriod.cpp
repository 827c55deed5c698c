/*
 * Turns the choice in the period controls into the first and last second of a batch run.
 * ReadBatchPeriod orders a day range, has CheckPeriod judge it and writes the condition only once
 * it has passed.
 */
#include "batch/BatchPeriod.h"

#include <QTime>
#include <utility>

PeriodCheck CheckPeriod(const QDate& from, const QDate& to, const QDate& today)
{
    // Tested first, so a range that is both too long and in the future is reported as future. From
    // 2024/03/10, the last end allowed is 2024/04/09.
    if (to > today)
        return PeriodCheck::Future;
    // QDate::addMonths takes a missing day as the month's last day, as the rule wants.
    if (to >= from.addMonths(1))
        return PeriodCheck::TooLong;
    return PeriodCheck::Ok;
}

QString PeriodMessage(PeriodCheck check)
{
    switch (check) {
    case PeriodCheck::Future:
        return QStringLiteral("未来日は指定できません。");
    case PeriodCheck::TooLong:
        return QStringLiteral("日付範囲は、1ヶ月以内で指定してください。");
    case PeriodCheck::Ok:
        break;
    }
    return {};
}

PeriodCheck ReadBatchPeriod(BatchPeriodInput& input, const QDate& today, BatchCondition& condition)
{
    QDate from;
    QDate to;
    qint32 rangeKind = 0;
    if (input.MonthOption) {
        from = QDate(input.Month.year(), input.Month.month(), 1);
        // For February 2024: 03/01 less one day gives 02/29.
        to = from.addMonths(1).addDays(-1);
    } else {
        rangeKind = 1;
        from = input.DayFrom;
        to = input.DayTo;
        // CheckPeriod relies on ordered ends.
        if (from > to) {
            std::swap(from, to);
            input.DayFrom = from;
            input.DayTo = to;
        }
        const PeriodCheck check = CheckPeriod(from, to, today);
        if (check != PeriodCheck::Ok)
            return check;
    }
    condition.RangeKind = rangeKind;
    condition.FromDate = QDateTime(from, QTime(0, 0, 0));
    condition.ToDate = QDateTime(to, QTime(23, 59, 59));
    return PeriodCheck::Ok;
}
