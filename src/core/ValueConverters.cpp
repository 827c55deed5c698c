/*
 * Turns database values and loosely written text into numbers, dates and display text, giving a
 * neutral result such as 0, empty text or NullDate() where the input cannot be used. The Nz number
 * converters share numberOf(), which wants the whole text to be a number, whereas Val() takes the
 * number a text begins with. Conversions to whole numbers and decimals rest on RoundHalfEven().
 * Date texts go through ParseDateTimeText(), and a time without a date is placed on the
 * serialEpoch() day, from which DateToSerial() also counts.
 */
#include "core/ValueConverters.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isNumericType(int typeId)
{
    switch (typeId) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

const QRegularExpression& numberPattern()
{
    // "5.", ".5" and "1D3" match; a lone "." or "1e" does not.
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][+-]?\d+)?$)"));
    return re;
}

// numberPattern() without running the expression: rows of numbers stored as text go through
// here once per value. Texts with surrogate pairs (digits beyond the basic plane) take the
// expression itself.
bool matchesNumber(QStringView s)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && s[i].isDigit())
            ++i;
        return i - from;
    };
    for (QChar c : s)
        if (c.isSurrogate())
            return numberPattern().match(s).hasMatch();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    const qsizetype whole = digits();
    qsizetype fraction = 0;
    if (i < n && s[i] == u'.') {
        ++i;
        fraction = digits();
    }
    // A point or sign without a digit on either side is not a number.
    if (whole == 0 && fraction == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        // An exponent letter needs digits here, while Val() would drop it and read "1e" as 1.
        if (digits() == 0)
            return false;
    }
    return i == n;
}

// Reads the number of a text already known to match numberPattern(). A plain ASCII number is
// read straight from the characters (correctly rounded, as Qt reads it); anything unusual
// (a sign in front, an exponent written with D, a result that is tiny or out of range)
// goes through Qt's own reading.
double parseNumber(QStringView text)
{
    char buf[64];
    // Longer texts do not fit the buffer and take Qt's reading below.
    if (text.size() < qsizetype(sizeof buf)) {
        bool plain = true;
        for (qsizetype i = 0; i < text.size() && plain; ++i) {
            const char16_t c = text[i].unicode();
            plain = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E';
            buf[i] = char(c);
        }
        double v = 0;
        const char* end = buf + text.size();
        if (plain) {
            const auto [ptr, ec] = std::from_chars(buf, end, v);
            // The whole text must be used up, and a subnormal result is left to Qt.
            if (ec == std::errc() && ptr == end && (v == 0 || std::isnormal(v)))
                return v;
        }
    }
    QString t = text.toString();
    // Qt knows no D exponent, so "1D3" becomes "1e3", which is 1000.
    t.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Returns false, leaving *out untouched, for null, for types that are neither number nor text, and
// for text that is not wholly a number. This lets callers choose their own fallback.
bool numberOf(const QVariant& value, double* out)
{
    if (value.isNull() || !value.isValid())
        return false;
    const int type = value.typeId();
    if (type == QMetaType::Bool) {
        // A bit column holds 0 or 1.
        *out = value.toBool() ? 1.0 : 0.0;
        return true;
    }
    if (type == QMetaType::LongLong) {
        *out = double(value.toLongLong());
        return true;
    }
    if (type == QMetaType::ULongLong) {
        *out = double(value.toULongLong());
        return true;
    }
    if (isNumericType(type)) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return false;
        *out = v;
        return true;
    }
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        const QString whole = value.toString();
        QStringView text(whole);
        // Text ends at the first NUL, as in TrimNull(), but the trimming after it removes all
        // white space and not just blanks.
        if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
            text.truncate(nul);
        text = text.trimmed();
        if (!matchesNumber(text))
            return false;
        *out = parseNumber(text);
        return true;
    }
    return false;
}

const QDate& serialEpoch()
{
    // Day 0 of the serial dates; 1900-01-01 is therefore day 2.
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

} // namespace

// ---- Null-tolerant converters -------------------------------------------------------------

QDateTime NullDate()
{
    // The one second past midnight keeps this marker apart from a real 1900-01-01 without a time.
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0, 1));
}

QString TrimNull(const QString& text)
{
    QString s = text;
    const qsizetype nul = s.indexOf(QChar(0));
    if (nul >= 0)
        s.truncate(nul);
    // Only blanks are removed at the ends; tabs and line breaks stay.
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && s.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && s.at(end - 1) == QLatin1Char(' '))
        --end;
    return s.mid(start, end - start);
}

double NzNumber(const QVariant& value)
{
    double v = 0;
    return numberOf(value, &v) ? v : 0.0;
}

float NzSingle(const QVariant& value)
{
    double v = 0;
    // A number beyond float's range becomes 0 and not infinity.
    if (!numberOf(value, &v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
        return 0.0f;
    return float(v);
}

qint64 NzInteger(const QVariant& value)
{
    // 64-bit integers skip the way through double, which would lose digits above 2^53.
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    double v = 0;
    if (!numberOf(value, &v))
        return 0;
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = RoundHalfEven(v);
    if (!(r >= -9.2233720368547748e18 && r < 9.2233720368547748e18))
        return 0;
    return qint64(r);
}

QString NzText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return QString();
        // Midnight is taken as "no time given", so only the date is written.
        if (dt.time() == QTime(0, 0))
            return FormatDateText(dt.date());
        return FormatDateTimeText(dt);
    }
    case QMetaType::QDate:
        return FormatDateText(value.toDate());
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
        // 15 digits hide the binary remainder: 0.1 + 0.2 is written "0.3". Upper case turns 1e+20
        // into "1E+20".
        return QString::number(value.toDouble(), 'g', 15).toUpper();
    case QMetaType::Float:
        return QString::number(value.toFloat(), 'g', 7).toUpper();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return TrimNull(value.toString());
    }
}

QDateTime NzDate(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return NullDate();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return NullDate();
        const QTime t = dt.time();
        // Milliseconds are dropped, so the result holds whole seconds.
        return QDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second()));
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : NullDate();
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        // A bare time needs some date and gets day 0, the same as a time read from text.
        return t.isValid() ? QDateTime(serialEpoch(), QTime(t.hour(), t.minute(), t.second())) : NullDate();
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const auto dt = ParseDateTimeText(value.toString());
        return dt ? *dt : NullDate();
    }
    default:
        return NullDate();
    }
}

// ---- Numbers ------------------------------------------------------------------------------

double Val(const QString& text)
{
    // Blanks, tabs and line breaks go first, even between digits: "1 234" is read as 1234.
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s += c;
    // &H and &O start hexadecimal and octal numbers: "&HFF" is 255, "&HFFFF" is -1 and "&H10000"
    // is 65536. Any other letter after the & gives 0.
    if (s.size() >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar kind = s.at(1).toUpper();
        const int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
        if (base == 0)
            return 0;
        quint64 v = 0;
        int digits = 0;
        for (qsizetype i = 2; i < s.size(); ++i) {
            const int d = s.at(i).isDigit() ? s.at(i).digitValue()
                : (base == 16 && s.at(i).toUpper() >= QLatin1Char('A') && s.at(i).toUpper() <= QLatin1Char('F'))
                ? s.at(i).toUpper().unicode() - 'A' + 10
                : -1;
            if (d < 0 || d >= base)
                break;
            v = v * quint64(base) + quint64(d);
            if (++digits > 16)
                break;
        }
        // Short hexadecimal and octal literals are 16-bit or 32-bit signed values.
        if (v <= 0xFFFF)
            return double(qint16(quint16(v)));
        if (v <= 0xFFFFFFFFu)
            return double(qint32(quint32(v)));
        return double(v);
    }
    qsizetype i = 0;
    const qsizetype n = s.size();
    QString number;
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        number += s.at(i++);
    // Without a digit before or after the point the result is 0; what follows the number is
    // ignored, so "12abc" is 12.
    bool digits = false;
    while (i < n && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9')) {
        number += s.at(i++);
        digits = true;
    }
    if (i < n && s.at(i) == QLatin1Char('.')) {
        number += s.at(i++);
        while (i < n && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9')) {
            number += s.at(i++);
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < n && QStringLiteral("eEdD").contains(s.at(i))) {
        qsizetype j = i + 1;
        QString exp = QStringLiteral("e");
        if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            exp += s.at(j++);
        bool expDigits = false;
        while (j < n && s.at(j) >= QLatin1Char('0') && s.at(j) <= QLatin1Char('9')) {
            exp += s.at(j++);
            expDigits = true;
        }
        if (expDigits)
            number += exp;
    }
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    bool ok = false;
    const double v = number.toDouble(&ok);
    // A number too large for a double ends as 0.
    return ok && std::isfinite(v) ? v : 0.0;
}

bool IsNumericText(const QString& text)
{
    // Stricter than Val(): "12abc" and "1,234" are refused.
    return numberPattern().match(text.trimmed()).hasMatch();
}

double RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    return std::nearbyint(value);   // the default rounding mode sends ties to even
}

double RoundTo(double value, int decimals)
{
    // Zero or negative decimals round to a whole number.
    if (decimals <= 0 || !std::isfinite(value))
        return RoundHalfEven(value);
    // For 0.125 and two decimals the scaled 12.5 rounds to 12, which gives 0.12.
    const double scale = std::pow(10.0, qMin(decimals, 15));
    const double scaled = value * scale;
    // If scaling overflows, the value is too large to have decimals and is returned as it is.
    if (!std::isfinite(scaled))
        return value;
    return RoundHalfEven(scaled) / scale;
}

qint32 ToLong(double value, bool* ok)
{
    // Rounding comes before the range check: 2147483647.4 still fits, 2147483647.5 does not. NaN
    // fails both comparisons and also gives 0 with *ok false.
    const double r = RoundHalfEven(value);
    const bool inRange = r >= -2147483648.0 && r <= 2147483647.0;
    if (ok)
        *ok = inRange;
    return inRange ? qint32(r) : 0;
}

qint16 ToInteger(double value, bool* ok)
{
    // The same order as in ToLong(): 32767.4 fits, 32767.5 rounds to 32768 and gives 0.
    const double r = RoundHalfEven(value);
    const bool inRange = r >= -32768.0 && r <= 32767.0;
    if (ok)
        *ok = inRange;
    return inRange ? qint16(r) : 0;
}

QString FormatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const int places = qMax(0, decimals);
    // More than 15 places are cut to 15, the limit RoundTo() scales to.
    QString s = QString::number(RoundTo(value, places), 'f', qMin(places, 15));
    // A small negative number can round to "-0.00"; the sign is dropped when no other digit is
    // left, but "-0.01" keeps it.
    if (s.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (qsizetype i = 1; i < s.size(); ++i)
            if (s.at(i) != QLatin1Char('0') && s.at(i) != QLatin1Char('.'))
                allZero = false;
        if (allZero)
            s.remove(0, 1);
    }
    return s;
}

float SafeDivide(float a, float b)
{
    if (b == 0.0f)
        return 0.0f;
    // A tiny divisor can push the quotient past float's range, and that too gives 0.
    const float q = a / b;
    return std::isfinite(q) ? q : 0.0f;
}

QString FormatCode6(qint32 value)
{
    // Widened first, because the lowest 32-bit number has no positive counterpart. The sign comes
    // on top of the six digits: -42 gives "-000042".
    const qint64 v = value;
    const QString digits = QString::number(v < 0 ? -v : v).rightJustified(6, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

// ---- Dates and times ----------------------------------------------------------------------

QString FormatDateTimeText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString FormatDateText(const QDate& value)
{
    return value.toString(QStringLiteral("yyyy/MM/dd"));
}

std::optional<QDateTime> ParseDateTimeText(const QString& text)
{
    // The year comes first with four digits, and a time is optional. A fraction of a second is
    // accepted and dropped here, but not in the time-only form.
    static const QRegularExpression full(QStringLiteral(
        R"(^\s*(\d{4})[/-](\d{1,2})[/-](\d{1,2})(?:(?:\s+|T)(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.\d+)?)?)?\s*$)"));
    static const QRegularExpression timeOnly(QStringLiteral(R"(^\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*$)"));
    // Parts left out, such as the seconds, count as 0.
    auto num = [](const QRegularExpressionMatch& m, int i) { return m.captured(i).isEmpty() ? 0 : m.captured(i).toInt(); };
    const QString t = TrimNull(text);
    auto m = full.match(t);
    if (m.hasMatch()) {
        const QDate d(num(m, 1), num(m, 2), num(m, 3));
        const QTime tm(num(m, 4), num(m, 5), num(m, 6));
        // The pattern lets 2024/02/30 or 24:00 through; the validity check turns them away.
        if (!d.isValid() || !tm.isValid())
            return std::nullopt;
        return QDateTime(d, tm);
    }
    m = timeOnly.match(t);
    if (m.hasMatch()) {
        const QTime tm(num(m, 1), num(m, 2), num(m, 3));
        if (!tm.isValid())
            return std::nullopt;
        return QDateTime(serialEpoch(), tm);
    }
    return std::nullopt;
}

double DateToSerial(const QDateTime& value)
{
    const qint64 days = serialEpoch().daysTo(value.date());
    const double frac = value.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day 0 the time of day is still counted away from zero: 1899-12-29 06:00 is -1.25,
    // while 1900-01-01 06:00 is 2.25.
    return days < 0 ? double(days) - frac : double(days) + frac;
}

QString SecToHms(qint64 seconds)
{
    if (seconds < 0)
        return QStringLiteral("00:00:00");
    auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    // Hours do not wrap at a day: 90061 seconds give "25:01:01".
    return two(seconds / 3600) + QLatin1Char(':') + two((seconds % 3600) / 60) + QLatin1Char(':') + two(seconds % 60);
}

qint32 HmsToSec(const QString& text)
{
    const qsizetype len = text.size();
    if (len < 6)
        return 0;
    bool ok1 = false, ok2 = false, ok3 = false;
    // Fields are found from the right end, so the hours may have any length: "25:01:01" gives
    // 90000 + 60 + 1 = 90061. The separators themselves are not checked.
    const qint32 h = ToLong(Val(text.left(len - 6)) * 3600, &ok1);
    const qint32 hm = ToLong(double(h) + Val(text.mid(len - 5, 2)) * 60, &ok2);
    const qint32 all = ToLong(double(hm) + Val(text.right(2)), &ok3);
    // One step beyond 32 bits makes the whole result 0.
    return ok1 && ok2 && ok3 ? all : 0;
}

float SecondsToHourMin(qint64 seconds)
{
    if (seconds <= 0)
        return 0.0f;
    // The decimals are minutes and not a fraction of an hour: 5400 seconds give 1.30. Left-over
    // seconds are dropped.
    return float(double(seconds / 3600) + double((seconds % 3600) / 60) / 100.0);
}

int SpanToIndex(int span)
{
    // Spans are in descending order of index, from 60 as 9 to 43200 as 1; a span not listed, such
    // as 90, gives 0.
    switch (span) {
    case 60: return 9;
    case 300: return 8;
    case 600: return 7;
    case 1800: return 6;
    case 3600: return 5;
    case 7200: return 4;
    case 14400: return 3;
    case 28800: return 2;
    case 43200: return 1;
    default: return 0;
    }
}
