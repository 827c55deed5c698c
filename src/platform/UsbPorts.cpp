/*
 * Walks the device folders under a sysfs root and turns them into a list of USB devices with their
 * serial ports, and converts between port paths and port numbers. Listing reads the two id
 * attributes of a folder and then searches its interface folders for a tty entry; no state is kept
 * between calls apart from compiled patterns. The number conversions work on text alone and do not
 * check that a port exists.
 */
#include "platform/UsbPorts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

QString ReadAttribute(const QString& path)
{
    // An attribute that cannot be opened gives an empty string, which the device listing takes as
    // a missing id. Trimming drops the newline that sysfs puts after a value.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll()).trimmed();
}

const QRegularExpression& TtyName()
{
    static const QRegularExpression re(QStringLiteral("^tty(USB|ACM)\\d+$"));
    return re;
}

// The first serial port below the device's interfaces ("<name>:<config>.<interface>").
QString FindSerialPort(const QDir& device, const QString& name)
{
    const QStringList interfaces = device.entryList({name + QStringLiteral(":*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& i : interfaces) {
        const QDir dir(device.filePath(i));
        // A usb-serial port lies directly in the interface folder, while a modem-class port lies
        // one level deeper in a "tty" folder, so both depths are searched.
        for (const QString& child : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (TtyName().match(child).hasMatch())
                return QStringLiteral("/dev/") + child;
            if (child == QLatin1String("tty"))
                for (const QString& tty : QDir(dir.filePath(child)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                    if (TtyName().match(tty).hasMatch())
                        return QStringLiteral("/dev/") + tty;
        }
    }
    return QString();
}

} // namespace

QList<UsbDevice> ListUsbDevices(const QString& sysfsRoot)
{
    QList<UsbDevice> list;
    const QDir devices(sysfsRoot + QStringLiteral("/bus/usb/devices"));
    for (const QString& name : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.contains(QLatin1Char(':')))
            continue;   // an interface, not a device
        const QDir device(devices.filePath(name));
        UsbDevice d;
        d.name = name;
        d.vendorId = ReadAttribute(device.filePath(QStringLiteral("idVendor")));
        d.productId = ReadAttribute(device.filePath(QStringLiteral("idProduct")));
        // Without both ids the entry cannot be identified, so it is left out before its ports are
        // searched.
        if (d.vendorId.isEmpty() || d.productId.isEmpty())
            continue;
        d.serialPort = FindSerialPort(device, name);
        list.append(d);
    }
    return list;
}

int SerialPortNumber(const QString& devicePath)
{
    static const QRegularExpression re(QStringLiteral("^/dev/tty(USB|ACM)(\\d{1,2})$"));
    const QRegularExpressionMatch m = re.match(devicePath);
    if (!m.hasMatch())
        return 0;
    // /dev/ttyUSB0 gives 0 + 1 = 1 and /dev/ttyACM3 gives 3 + 101 = 104. The pattern allows two
    // digits at most, which keeps USB numbers within 1..100 and clear of the ACM range.
    return m.captured(2).toInt() + (m.captured(1) == QLatin1String("USB") ? 1 : 101);
}

QString SerialPortPath(int portNumber)
{
    if (portNumber >= 1 && portNumber <= 100)
        return QStringLiteral("/dev/ttyUSB%1").arg(portNumber - 1);
    if (portNumber >= 101 && portNumber <= 200)
        return QStringLiteral("/dev/ttyACM%1").arg(portNumber - 101);
    return QString();
}
