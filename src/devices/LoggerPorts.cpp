/*
 * Searches the USB devices for a configured logger and reports its kind, port number and port
 * path. FindLoggerPort does the matching and leaves the configuration alone; DetectLoggerPort runs
 * it and copies the outcome into the configuration object it is given.
 */
#include "devices/LoggerPorts.h"

#include "core/GlobalConfig.h"
#include "platform/GpsCom.h"
#include "platform/UsbPorts.h"

#include <QDir>
#include <QFileInfo>

LoggerPortResult FindLoggerPort(const GpsLoggerConfig& config, const QString& sysfsRoot, const QString& deviceFolder)
{
    LoggerPortResult result;
    const QDir devices(deviceFolder.isEmpty() ? SerialDeviceFolder() : deviceFolder);
    // Pairs go only as far as the shorter list: three vendor ids and two product ids give kinds 0
    // and 1.
    const size_t kinds = std::min(config.LoggerVidList.size(), config.LoggerPidList.size());
    for (const UsbDevice& device : ListUsbDevices(sysfsRoot)) {
        int kind = -1;
        for (size_t i = 0; i < kinds && kind < 0; ++i) {
            const QString vid = config.LoggerVidList[i].trimmed();
            const QString pid = config.LoggerPidList[i].trimmed();
            if (!vid.isEmpty() && !pid.isEmpty() && device.vendorId.compare(vid, Qt::CaseInsensitive) == 0
                && device.productId.compare(pid, Qt::CaseInsensitive) == 0)
                kind = int(i);
        }
        if (kind < 0)
            continue;
        // A matching device counts for its kind even when it has no usable port.
        result.Kind = kind;
        // The walk goes on from here, so a later matching device can still replace Kind.
        if (device.serialPort.isEmpty())
            continue;   // no driver bound: not working
        // Only the file name is kept: /dev/ttyUSB0 is looked up as ttyUSB0 inside the chosen
        // device folder.
        const QString path = devices.filePath(QFileInfo(device.serialPort).fileName());
        const int number = SerialPortNumber(device.serialPort);
        if (number <= 0 || !QFileInfo::exists(path))
            continue;
        result.PortNumber = number;
        result.PortPath = path;
        break;
    }
    return result;
}

LoggerPortResult DetectLoggerPort(GpsLoggerConfig& config, const QString& sysfsRoot, const QString& deviceFolder)
{
    const LoggerPortResult result = FindLoggerPort(config, sysfsRoot, deviceFolder);
    config.LoggerComPort = qint16(result.PortNumber);
    if (result.Kind >= 0)
        config.LoggerKind = qint16(result.Kind);
    return result;
}
