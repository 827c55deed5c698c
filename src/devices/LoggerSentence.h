#pragma once
// The NMEA-style sentences exchanged with the loggers: "$" body "*" two upper-case
// hexadecimal digits CR LF, the digits being the XOR of the body's one-byte codes.
#include <QString>

// The two checksum digits of a body (a leading "$" is dropped; "*" and what follows must
// not be part of it). Empty for an empty text, and for a text holding a character without a
// one-byte code, so that such a body never matches a received checksum.
QString GetLoggerCheckSum(const QString& text);

// body & "*" & checksum & CR LF, ready for sending.
QString FrameLoggerSentence(const QString& body);

// The download's check of one received line without its CR LF. The line is cut at its first
// NUL and trimmed whatever the outcome; when it verifies it becomes the "$" and the body in
// upper case, without "*" and checksum. Checksum digits are compared without regard to case.
bool VerifyMtkSentence(QString& line);

// The configuration window's check: the line ends in "*" and two digits equal, in the same
// case, to the checksum of what stands before them.
bool CheckCheckSum(const QString& line);
