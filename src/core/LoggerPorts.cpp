/*
 * Matches the attached USB devices against the configured id pairs and leaves the outcome in two
 * places: the port number in the caller's config and the device path in one string shared by the
 * whole process. Both are cleared before the walk, so a failed detection does not leave an earlier
 * result behind.
 */
#include "core/LoggerPorts.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "platform/UsbPorts.h"

namespace {

QString& portPath()
{
    static QString path;
    return path;
}

} // namespace

QString LoggerPortPath() { return portPath(); }

void DetectLoggerComPort(GpsLoggerConfig& config, const QString& sysfsRoot)
{
    config.LoggerComPort = 0;
    portPath().clear();
    // Vendor and product ids are paired by index, so the shorter list sets the bound: three vendor
    // ids with two product ids give two kinds.
    const size_t kinds = std::min(config.LoggerVidList.size(), config.LoggerPidList.size());
    for (const UsbDevice& device : ListUsbDevices(sysfsRoot)) {
        bool matched = false;
        for (size_t i = 0; i < kinds; ++i) {
            const QString& vid = config.LoggerVidList[i];
            const QString& pid = config.LoggerPidList[i];
            // A half-filled pair is passed over, so a device reporting blank ids cannot match it.
            if (vid.isEmpty() || pid.isEmpty())
                continue;
            if (device.vendorId.compare(vid, Qt::CaseInsensitive) == 0
                && device.productId.compare(pid, Qt::CaseInsensitive) == 0) {
                // The kind is stored before the port is looked at, so a matching device without a
                // port changes it too; a later match overwrites it.
                config.LoggerKind = qint16(i);
                SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("LoggerSettings"), QStringLiteral("LoggerKind"),
                               QString::number(i));
                matched = true;
                break;
            }
        }
        if (!matched)
            continue;
        const int port = SerialPortNumber(device.serialPort);
        if (port > 0) {
            config.LoggerComPort = qint16(port);
            portPath() = device.serialPort;
            return;
        }
    }
}
