/*
 * Counts steps between 0 and a maximum that stays above 0, so the percentage can divide by it: 10
 * of 40 gives "25%".
 */
#include "batch/BatchProgress.h"

#include <algorithm>
#include <cmath>

void BatchProgress::SetProgressMax(qint32 maximum)
{
    maximum_ = maximum > 0 ? maximum : 100;
}

void BatchProgress::AddProgress(qint32 step)
{
    // Added in 64 bits, so a huge step cannot overflow before the clamp.
    const qint64 next = static_cast<qint64>(value_) + step;
    value_ = static_cast<qint32>(std::clamp<qint64>(next, 0, maximum_));
}

QString BatchProgress::PercentText() const
{
    const double ratio = static_cast<double>(value_) / maximum_;
    return QStringLiteral("%1%").arg(static_cast<qint64>(std::llround(ratio * 100.0)));
}
