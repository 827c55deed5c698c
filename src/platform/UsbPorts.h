#pragma once
// USB devices and the serial ports their drivers gave them, read from sysfs: a device folder
// under <root>/bus/usb/devices carries idVendor and idProduct, and a serial interface of it
// holds a ttyUSB<n> (usb-serial bridges) or tty/ttyACM<n> (modem-class devices) entry.
// The root is a parameter so that tests can lay out a tree of their own.
#include <QList>
#include <QString>

struct UsbDevice {
    QString name;         // sysfs name, e.g. "1-1.2"
    QString vendorId;     // four hexadecimal digits as sysfs writes them (lower case)
    QString productId;
    QString serialPort;   // "/dev/ttyUSB0"; empty when no driver gave the device a port
};

// The USB devices in sysfs order (by name); interfaces are not listed.
QList<UsbDevice> ListUsbDevices(const QString& sysfsRoot = QStringLiteral("/sys"));

// Serial ports carry numbers, as the windows always showed and stored them: /dev/ttyUSB<n> is
// n + 1, /dev/ttyACM<n> is n + 101. 0 for any other name.
int SerialPortNumber(const QString& devicePath);
// The device path of a port number; empty for 0 and numbers outside both ranges.
QString SerialPortPath(int portNumber);
