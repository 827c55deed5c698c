#pragma once
// The fixed pauses of the logger conversations (after a send, the drains), all through one
// service so that tests can shorten them. Time-outs are not pauses: they count ticks.
#include <functional>

// Pauses the calling thread for `ms` milliseconds through the installed service.
void LoggerPause(int ms);

// Replaces the service (an empty function restores the real sleep); the old one is returned.
using LoggerPauseService = std::function<void(int ms)>;
LoggerPauseService SetLoggerPauseService(LoggerPauseService service);

// Installs a service for one scope and puts the old one back at its end.
class ScopedLoggerPause {
public:
    explicit ScopedLoggerPause(LoggerPauseService service) : old_(SetLoggerPauseService(std::move(service))) {}
    ~ScopedLoggerPause() { SetLoggerPauseService(std::move(old_)); }
    ScopedLoggerPause(const ScopedLoggerPause&) = delete;
    ScopedLoggerPause& operator=(const ScopedLoggerPause&) = delete;

private:
    LoggerPauseService old_;
};
