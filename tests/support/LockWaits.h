#pragma once
// For tests that hold one program's transaction and let another run into it: how many sessions
// of other programs on the test database wait for a lock, and a bounded wait for a condition.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <QDeadlineTimer>
#include <QThread>

#include <functional>

// Sessions other than `db`'s that wait for a lock; with `commits`, only those held in their COMMIT.
inline qint64 SessionsWaitingForLock(DbConnection& db, bool commits = false)
{
    return NzInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() "
                                              "AND pid<>pg_backend_pid() AND wait_event_type='Lock'") +
                               (commits ? QStringLiteral(" AND query='COMMIT'") : QString())));
}

// Waits until the condition holds; false after a minute without.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(60000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}
