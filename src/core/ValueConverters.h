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
// Length in bytes: two per UTF-16 unit of a text, the bytes of a byte array; null gives 0.
int NzLenB(const QVariant& value);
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
// Integer division: both operands rounded to whole numbers first, the quotient truncated
// towards zero. A divisor that rounds to 0 gives 0 and *ok false.
qint64 IntDiv(double a, double b, bool* ok = nullptr);
// Remainder of the same division, with the dividend's sign.
qint64 IntMod(double a, double b, bool* ok = nullptr);
// The value rounded to `decimals` places (ties to even) and written with at least one integer
// digit and exactly that many decimals: 3.14159/2 gives "3.14", 12/1 "12.0", 7.6/0 "8".
QString FormatFixed(double value, int decimals);
// a / b in single precision; 0 when b is 0 or the quotient overflows.
float SafeDivide(float a, float b);
// At least six digits, zero-padded: 42 gives "000042", 1234567 stays "1234567".
QString FormatCode6(qint32 value);
// 1 when bit (0..30) of value is set, else 0.
quint8 IsBitOn(qint32 value, qint32 bit);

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
QDateTime SerialToDate(double serial);
// A date from year, month and day with the overflow rules of the date functions: months
// beyond 12 or below 1 move into neighbouring years, day 0 is the last day of the month
// before. Years 0..29 mean 2000..2029 and 30..99 mean 1930..1999.
QDate DateSerial(int year, int month, int day);
// Seconds since midnight from hours, minutes and seconds, overflowing freely.
qint64 TimeSerial(int hours, int minutes, int seconds);
// Boundaries crossed from a to b: "yyyy" years, "q" quarters, "m" months, "d" or "y" days,
// "ww" weeks (Sundays), "w" whole weeks, "h" hours, "n" minutes, "s" seconds.
// An unknown interval gives 0.
qint64 DateDiff(const QString& interval, const QDateTime& a, const QDateTime& b);
// The date moved by n intervals (same letters as DateDiff); months keep the day, clamped to
// the end of a shorter month.
QDateTime DateAdd(const QString& interval, qint64 n, const QDateTime& value);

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

// ---- Little-endian readers ----------------------------------------------------------------
// Each gives -1 when the array is too short for the index (or the index is negative).
qint32 GetInt16At(const QByteArray& bytes, int index, bool isUnsigned);
double GetInt32At(const QByteArray& bytes, int index, bool isUnsigned);
float GetSingleAt(const QByteArray& bytes, int index);
double GetDoubleAt(const QByteArray& bytes, int index);
