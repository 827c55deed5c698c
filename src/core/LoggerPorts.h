#pragma once
// Finds which of the two supported USB loggers is plugged in and the serial port it got.
#include <QString>

struct GpsLoggerConfig;

// Walks the USB devices (sysfs under sysfsRoot) in their order; the first whose vendor and
// product ids match an entry of LoggerVidList/LoggerPidList (without regard to case) sets
// LoggerKind to that entry's index and saves it (Vantelo/LoggerSettings/LoggerKind). When that
// device has a serial port, LoggerComPort becomes its number and LoggerPortPath() its device
// path, and the walk ends; a matching device without a port (no driver bound) is passed over.
// LoggerComPort stays 0 when no logger with a port is found.
void DetectLoggerComPort(GpsLoggerConfig& config, const QString& sysfsRoot = QStringLiteral("/sys"));

// The device path of the logger found by the last detection ("/dev/ttyACM0"), kept beside
// LoggerComPort; empty when none was found.
QString LoggerPortPath();
