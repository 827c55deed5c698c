#pragma once
// What the administration jobs (export, import, deletions, purge, backup file) report to the
// window that runs them.
#include <QString>
#include <functional>

// Progress of a job: the message the spinner repeats, and the bar (step of total).
struct JobProgress {
    std::function<void(const QString& message)> Message;
    std::function<void(int step, int total)> Bar;
    void message(const QString& m) const
    {
        if (Message)
            Message(m);
    }
    void bar(int step, int total) const
    {
        if (Bar)
            Bar(step, total);
    }
};

// The outcome of a job: its message box text (the system's wording) and whether it completed.
struct JobResult {
    bool Ok = false;
    QString Message;
    QString Reason;   // what failed, for the log and the message's second line
};
