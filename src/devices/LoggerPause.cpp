/*
 * Keeps one process-wide pause function that callers can swap, and puts the calling thread to
 * sleep itself while that function is empty.
 */
#include "devices/LoggerPause.h"

#include <QThread>

namespace {

LoggerPauseService& service()
{
    static LoggerPauseService s;
    return s;
}

} // namespace

void LoggerPause(int ms)
{
    if (ms <= 0)
        return;
    if (service())
        service()(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

LoggerPauseService SetLoggerPauseService(LoggerPauseService s)
{
    LoggerPauseService old = std::move(service());
    service() = std::move(s);
    return old;
}
