#pragma once
// Conversion between program strings and the CP932 (Windows-31J) bytes of every text
// file, settings value and TCP message the system exchanges. Plain Shift_JIS is not
// enough: "～" and the other Windows mappings must round-trip.
#include <QByteArray>
#include <QString>

// Characters that CP932 cannot hold become '?', as the Windows conversion does.
QByteArray ToCp932(const QString& text);
// Invalid sequences become U+FFFD; a truncated double-byte character at the end is dropped.
QString FromCp932(const QByteArray& bytes);
// Length of the text in CP932 bytes (what Windows calls LenB of the ANSI form).
int Cp932Length(const QString& text);
