#pragma once
// The serial link to a logger unit (GPS logger or tank logger) on its USB serial port.
// One back end only: the port is driven through QSerialPort. The serial DLL the windows
// may still ask for through clCOMDLL_sw does not exist here, so the switch changes nothing.
#include <QByteArray>
#include <QString>
#include <memory>

class QSerialPort;

// The one-byte code of a character in the system's code page (CP932 single-byte
// characters: ASCII and half-width katakana); -1 for a character without one.
int LoggerByteOf(QChar c);
// Received bytes as text, one character per byte; a byte that is no single-byte character
// becomes U+FFFD, which has no one-byte code and so never passes a checksum.
QString LoggerTextOf(const QByteArray& bytes);

// Folder holding the serial devices ("/dev"); tests point it at a folder of their own
// where ttyUSB<n> links to a simulated unit.
QString SerialDeviceFolder();
void SetSerialDeviceFolder(const QString& folder);

class clsGpsCom {
public:
    clsGpsCom();
    ~clsGpsCom();
    clsGpsCom(const clsGpsCom&) = delete;
    clsGpsCom& operator=(const clsGpsCom&) = delete;

    bool clCOMDLL_sw = false;   // kept for the callers; no DLL back end exists
    qint16 clLoggerKind = 0;    // 0 GPS logger (115,200 baud), 1 tank logger (230,400 baud)

    // 1 while the port is open, else 0.
    int Status() const;
    // Opens port number n (ttyUSB<n-1> or ttyACM<n-101>, see SerialPortPath) under
    // SerialDeviceFolder() at 8N1, leaving flow control as the driver has it.
    bool OpenSerial(int portNumber);
    // Received bytes waiting. Takes what the driver already holds first, so that polling
    // works without returning to the event loop.
    int InBufferCount();
    // At most 256 one-byte characters, sent whole or not at all.
    bool SendData(const QString& text);
    // Moves up to 65,536 waiting bytes into `data` (emptied first); the count moved.
    int ReceiveData(QByteArray& data);
    // Closes the port and restores its settings; nothing when already closed.
    void CloseSerial();

    static constexpr int kSendBufferSize = 256;
    static constexpr int kReceiveBufferSize = 65536;

private:
    int PortNumber = 0;
    std::unique_ptr<QSerialPort> port_;
};
