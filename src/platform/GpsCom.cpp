/*
 * Drives a logger's serial port synchronously, and maps between text and the unit's one-byte
 * codes. An open port_ is the whole connection state: sending and receiving check it and fail or
 * return nothing without it. The logger kind is read only while opening, so it must be set before
 * OpenSerial. Received data is polled through InBufferCount, which ReceiveData calls itself.
 */
#include "platform/GpsCom.h"

#include "platform/Cp932.h"
#include "platform/UsbPorts.h"

#include <QFileInfo>
#include <QSerialPort>

#include <climits>

namespace {

QString& deviceFolder()
{
    static QString folder = QStringLiteral("/dev");
    return folder;
}

} // namespace

int LoggerByteOf(QChar c)
{
    if (c.unicode() < 0x80)
        return c.unicode();
    // A real '?' is ASCII and has returned above, so one seen here is always the replacement.
    // Double-byte characters fail the size test.
    const QByteArray b = ToCp932(QString(c));
    // The conversion writes '?' for a character CP932 lacks.
    if (b.size() != 1 || b.at(0) == '?')
        return -1;
    return quint8(b.at(0));
}

QString LoggerTextOf(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        // Example: 0xB1 is 0x10 past 0xA1 and becomes U+FF71.
        const quint8 b = quint8(ch);
        if (b < 0x80)
            text.append(QChar(b));
        else if (b >= 0xA1 && b <= 0xDF) // half-width katakana U+FF61..U+FF9F
            text.append(QChar(0xFF61 + (b - 0xA1)));
        else
            text.append(QChar(QChar::ReplacementCharacter));
    }
    return text;
}

QString SerialDeviceFolder() { return deviceFolder(); }
void SetSerialDeviceFolder(const QString& folder) { deviceFolder() = folder; }

clsGpsCom::clsGpsCom() = default;

clsGpsCom::~clsGpsCom() { CloseSerial(); }

int clsGpsCom::Status() const { return port_ ? 1 : 0; }

bool clsGpsCom::OpenSerial(int portNumber)
{
    // Closing first means a failed open leaves the object closed, with port number 0.
    CloseSerial();
    const QString systemPath = SerialPortPath(portNumber);
    if (systemPath.isEmpty())
        return false;
    auto port = std::make_unique<QSerialPort>();
    // Only the device's file name is kept from the system path, so a folder set by
    // SetSerialDeviceFolder takes effect.
    port->setPortName(SerialDeviceFolder() + QLatin1Char('/') + QFileInfo(systemPath).fileName());
    if (!port->open(QIODevice::ReadWrite))
        return false;
    const qint32 baud = clLoggerKind == 1 ? 230400 : 115200;
    if (!port->setBaudRate(baud) || !port->setDataBits(QSerialPort::Data8) || !port->setParity(QSerialPort::NoParity)
        || !port->setStopBits(QSerialPort::OneStop)) {
        port->close();
        return false;
    }
    // Stored only once fully configured, so Status never reports 1 for a half-set port.
    port_ = std::move(port);
    PortNumber = portNumber;
    return true;
}

int clsGpsCom::InBufferCount()
{
    if (!port_)
        return 0;
    // A zero wait moves what the driver holds into the port's buffer without the event loop.
    port_->waitForReadyRead(0);
    const qint64 n = port_->bytesAvailable();
    return n > 0 ? int(qMin<qint64>(n, INT_MAX)) : 0;
}

bool clsGpsCom::SendData(const QString& text)
{
    // Each UTF-16 unit becomes exactly one byte, so the text length is also the byte count.
    if (!port_ || text.size() > kSendBufferSize)
        return false;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int code = LoggerByteOf(c);
        // Encoding finishes before the write, so one character without a code means nothing is
        // sent.
        if (code < 0)
            return false;
        bytes.append(char(code));
    }
    if (port_->write(bytes) != bytes.size())
        return false;
    // Synchronous, as the unit expects a sentence whole before the next poll; bounded like
    // the write time-out of a serial port.
    while (port_->bytesToWrite() > 0) {
        // The limit of 1000 ms applies to each wait, not to the whole sentence.
        if (!port_->waitForBytesWritten(1000))
            return false;
    }
    return true;
}

int clsGpsCom::ReceiveData(QByteArray& data)
{
    data.clear();
    const int waiting = InBufferCount();
    if (waiting <= 0)
        return 0;
    // Bytes beyond the limit stay in the port's buffer for the next call.
    data = port_->read(qMin(waiting, kReceiveBufferSize));
    return int(data.size());
}

void clsGpsCom::CloseSerial()
{
    if (port_) {
        port_->close(); // QSerialPort puts back the settings it found at opening
        port_.reset();
    }
    PortNumber = 0;
}
