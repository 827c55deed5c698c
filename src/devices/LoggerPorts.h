#pragma once
// Finds the serial port of a connected logger for the logger import window: the USB devices
// (sysfs) are walked in their order; the first whose vendor and product ids match a pair of
// LoggerVidList/LoggerPidList (without regard to case) gives the logger kind, and when its
// driver gave it a port that stands in the device folder, the port too. The search ends at the
// first matching device that has its port. Nothing is written to the settings file.
#include <QString>

struct GpsLoggerConfig;

struct LoggerPortResult {
    int Kind = -1;         // index of the matching pair; -1 when no device matched
    int PortNumber = 0;    // 0 when no matching device has a port
    QString PortPath;      // the port in the device folder ("/dev/ttyUSB0"); empty with 0
};

// The root and the folder are parameters so that tests lay out trees of their own; the device
// folder defaults to the one the serial link opens ports in (SerialDeviceFolder()).
LoggerPortResult FindLoggerPort(const GpsLoggerConfig& config, const QString& sysfsRoot = QStringLiteral("/sys"),
                                const QString& deviceFolder = QString());

// Sets LoggerComPort (0 when none) and, when a device matched, LoggerKind.
LoggerPortResult DetectLoggerPort(GpsLoggerConfig& config, const QString& sysfsRoot = QStringLiteral("/sys"),
                                  const QString& deviceFolder = QString());
