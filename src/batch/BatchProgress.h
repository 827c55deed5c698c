#pragma once
// The progress of a batch run as its bar shows it: the worker announces the number of steps
// and then reports each step. The maximum is used as announced, however large; one the bar
// cannot take (0 or less) becomes 100. Steps beyond the maximum stop at it.
#include <QString>

class BatchProgress {
public:
    void SetProgressMax(qint32 maximum);   // the value is left as it is
    void AddProgress(qint32 step);
    void Reset() { value_ = 0; }

    qint32 Maximum() const { return maximum_; }
    qint32 Value() const { return value_; }
    // value / maximum as a whole percent followed by "%" ("#0%").
    QString PercentText() const;

private:
    qint32 maximum_ = 100;
    qint32 value_ = 0;
};
