#pragma once
// Small helpers the card readers share: the log hook, finding card files without regard to
// case, reading CP932 text lines, the leading-number and date readings of card text fields,
// little-endian field decoding and the whole-number rounding of the system (halves to even).
#include "shared/RunTimeErrors.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

// Writes one log line "proc:number:description" for the vehicle to the server log (WriteLog),
// or to the sink a test sets.
void ReaderLog(int32_t truckId, const QString& proc, int number, const QString& description);
void ReaderLog(int32_t truckId, const QString& proc, const std::exception& error);
using ReaderLogSink = std::function<void(int32_t truckId, const QString& line)>;
void SetReaderLogSink(ReaderLogSink sink);

// The path of `relative` ("events\header.dat", "chart/Data01.dat") under `folder`, each
// component matched without regard to case as a Windows card would be read. Empty when missing.
QString FindCardFile(const QString& folder, const QString& relative);
inline bool CardFileExists(const QString& folder, const QString& relative)
{
    return !FindCardFile(folder, relative).isEmpty();
}
// The whole file, or nullopt when it cannot be opened.
std::optional<QByteArray> ReadWholeFile(const QString& path);
// The file's lines, decoded from CP932; CR LF, LF or CR end a line. With `unended`, a last line
// that no line end closes (a file cut short while being written) is left out and set there; a
// last line of a file not written with CR line ends that ends in a CR alone (its LF cut off) is
// kept, and `unended` set to an empty text.
std::optional<QStringList> ReadTextLines(const QString& path, std::optional<QString>* unended = nullptr);

// The longest leading decimal number of a text field, blanks ignored; 0 when there is none.
double LeadingNumber(const QString& text);
// Whole number, halves to the even neighbour; throws ReaderError(Overflow) out of range.
int32_t RoundToLong(double value);
int16_t RoundToInteger(double value);
// RoundToLong where the value fits, nothing where it would throw: a field that can cost only its
// own line.
std::optional<int32_t> WholeNumber(double value);
// A card date field, "yyyy/mm/dd hh:nn:ss" and the other forms the Japanese date parser takes.
std::optional<QDateTime> ParseCardDate(const QString& text);
// A whole-number field read without leading-number semantics (the roll-call answers).
int32_t StrictLong(const QString& text);

// Little-endian packed fields.
inline int16_t LeI16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }
inline int32_t LeI32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

// Calendar days from the date of a to the date of b.
inline int64_t DayDiff(const QDateTime& a, const QDateTime& b) { return a.date().daysTo(b.date()); }
// Minute boundaries crossed from a to b (the minute count of a date difference).
int64_t MinuteBoundaries(const QDateTime& a, const QDateTime& b);
// The text cut before its first character 0 and trimmed.
QString CutAtNul(const QString& text);
