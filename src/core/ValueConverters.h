#pragma once
// The common value routines both programs read the database and their files through: the
// null-tolerant converters, the leading-number reading, whole-number rounding (halves to
// even), integer division, date serials and date arithmetic, the "yyyy/mm/dd hh:nn:ss"
// texts, time-of-day texts and little-endian readers of the GPS logger's records.
// None of them fails outward: each answers with its stated default.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// ---- Null-tolerant converters -------------------------------------------------------------

// A number read exactly (64-bit integers and doubles keep every digit); null or a value that is
// not numeric gives 0. Text holding a number is accepted (some drivers return real as text).
double NzNumber(const QVariant& value);
// The same narrowed to single precision, for the record members that are single by design.
float NzSingle(const QVariant& value);
// 64-bit integer of a numeric value, halves to even; 0 when null, not numeric or out of range.
qint64 NzInteger(const QVariant& value);
// Text form of the value through TrimNull; null gives an empty text. Date-times read as
// "yyyy/mm/dd hh:nn:ss" (a time of exactly midnight as the date alone).
QString NzText(const QVariant& value);
// Date-time to the second; null or a value that is not a date gives NullDate().
QDateTime NzDate(const QVariant& value);
// 1900-01-01 00:00:01, the date that stands for "none".
QDateTime NullDate();

// The text cut before its first NUL, blanks (U+0020 only) trimmed at both ends.
QString TrimNull(const QString& text);

// ---- Numbers ------------------------------------------------------------------------------

// The longest leading number of a text: blanks, tabs and line feeds are skipped anywhere,
// a sign, digits, one decimal point and an exponent (E or D) are read, "&H"/"&O" prefixes
// give hexadecimal and octal; nothing numeric gives 0.
double Val(const QString& text);
// True when the whole text (blanks around it allowed) is one number.
bool IsNumericText(const QString& text);
// Whole number nearest the value, a tie going to the even neighbour.
double RoundHalfEven(double value);
// Rounded to the given number of decimals, ties to even.
double RoundTo(double value, int decimals);
// Rounded to a 32-bit or 16-bit integer (ties to even); *ok false and 0 when out of range.
qint32 ToLong(double value, bool* ok = nullptr);
qint16 ToInteger(double value, bool* ok = nullptr);
// The value rounded to `decimals` places (ties to even) and written with at least one integer
// digit and exactly that many decimals: 3.14159/2 gives "3.14", 12/1 "12.0", 7.6/0 "8".
QString FormatFixed(double value, int decimals);
// a / b in single precision; 0 when b is 0 or the quotient overflows.
float SafeDivide(float a, float b);
// At least six digits, zero-padded: 42 gives "000042", 1234567 stays "1234567".
QString FormatCode6(qint32 value);

// ---- Dates and times ----------------------------------------------------------------------

// "yyyy/mm/dd hh:nn:ss" (24-hour clock) and "yyyy/mm/dd".
QString FormatDateTimeText(const QDateTime& value);
QString FormatDateText(const QDate& value);
// Reads the date and time texts the system writes and the database returns: "yyyy/m/d",
// "yyyy-m-d", either followed by " h:n[:s[.fff]]" (or 'T'), and "h:n[:s]" alone (on
// 1899-12-30). Fractions of a second are dropped. nullopt when it is not a date.
std::optional<QDateTime> ParseDateTimeText(const QString& text);
// Date serials: days since 1899-12-30 with the time of day as the fraction; before that day
// the whole part counts back and the fraction still counts forward.
double DateToSerial(const QDateTime& value);

// "hh:mm:ss" of a second count; hours are not wrapped (360000 gives "100:00:00"); negative
// gives "00:00:00".
QString SecToHms(qint64 seconds);
inline QString SecondsToHms(qint64 seconds) { return SecToHms(seconds); }
// Reads "h…h:mm:ss" by position from the right; shorter than six characters gives 0.
qint32 HmsToSec(const QString& text);
// Hours plus minutes / 100: 3725 seconds give 1.02; 0 or below gives 0.
float SecondsToHourMin(qint64 seconds);
// Index of a chart time span in the span pick lists (60 s → 9 … 43200 s → 1, others 0).
int SpanToIndex(int span);
