/*
 * Gives the card readers their shared ground: reporting, finding and reading card files, and
 * turning text fields into numbers and dates. A path found without regard to case can be read
 * whole or split into decoded lines, whose fields then go through the parsers. Failure takes two
 * forms: an optional or empty result where the caller can go on, a thrown ReaderError where the
 * field must be valid. The log sink is the one state kept between calls; the rest works on its
 * arguments and the files they name.
 */
#include "server/readers/ReaderSupport.h"

#include <algorithm>

#include "core/ServerLog.h"
#include "platform/Cp932.h"
#include "server/readers/ServerTrip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Held in a function so that it exists at its first use, even from another file's static
// initialiser. It starts empty, which sends lines to the server log.
ReaderLogSink& Sink()
{
    static ReaderLogSink sink;
    return sink;
}
} // namespace

void SetReaderLogSink(ReaderLogSink sink)
{
    Sink() = std::move(sink);
}

void ReaderLog(int32_t truckId, const QString& proc, int number, const QString& description)
{
    const QString line = proc + QLatin1Char(':') + QString::number(number) + QLatin1Char(':') + description;
    if (Sink())
        Sink()(truckId, line);
    else
        WriteLog(truckId, line);
}

// A ReaderError keeps its own number; any other exception is logged under the Io number. The text
// of what() is read as UTF-8.
void ReaderLog(int32_t truckId, const QString& proc, const std::exception& error)
{
    const auto* re = dynamic_cast<const ReaderError*>(&error);
    ReaderLog(truckId, proc, re ? re->number() : ReaderErr::Io, QString::fromUtf8(error.what()));
}

namespace {
// Depth-first over every entry matching each component without regard to case, the exact
// spelling first, so a folder holding both "events" and "EVENTS" is still searched whole.
QString FindIn(const QString& current, const QStringList& parts, int index)
{
    // Only the last component may be a file and only the earlier ones folders, so a folder named
    // like the wanted file is passed over.
    const bool last = index == parts.size() - 1;
    const QDir::Filters filter = last ? QDir::Files | QDir::Hidden : QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;
    QStringList matches;
    for (const QString& name : QDir(current).entryList(filter))
        if (name.compare(parts[index], Qt::CaseInsensitive) == 0) {
            if (name == parts[index])
                matches.prepend(name);
            else
                matches.append(name);
        }
    for (const QString& name : matches) {
        const QString path = current + QLatin1Char('/') + name;
        if (last)
            return path;
        // An empty result means a dead end under this folder only; the loop goes on with the next
        // spelling.
        const QString found = FindIn(path, parts, index + 1);
        if (!found.isEmpty())
            return found;
    }
    return {};
}
} // namespace

QString FindCardFile(const QString& folder, const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    // The usual case: the names are spelled as asked.
    const QString exact = folder + QLatin1Char('/') + parts.join(QLatin1Char('/'));
    // Spares listing every folder on the way down.
    if (QFileInfo(exact).isFile())
        return exact;
    return FindIn(folder, parts, 0);
}

std::optional<QByteArray> ReadWholeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty array, which callers can tell from the nullopt of a failed
    // open.
    return f.readAll();
}

std::optional<QStringList> ReadTextLines(const QString& path, std::optional<QString>* unended)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return std::nullopt;
    QStringList lines;
    const QByteArray& b = *bytes;
    qsizetype start = 0;
    const qsizetype n = b.size();
    // Line ends are sought in the raw bytes before decoding: the second byte of a CP932 character
    // is 0x40 or above, so it can't be taken for CR or LF. Blank lines are kept as empty texts,
    // which keeps line positions true.
    for (qsizetype i = 0; i < n; ++i) {
        const char c = b[i];
        if (c == '\r' || c == '\n') {
            lines << FromCp932(b.mid(start, i - start));
            if (c == '\r' && i + 1 < n && b[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (unended)
        unended->reset();
    // NUL padding and an end-of-file mark (0x1A) after the last line end are no cut line.
    const auto padding = [](char c) { return c == '\0' || c == '\x1a'; };
    // Without `unended` such padding is not dropped: it comes back as the last line.
    if (unended && start < n && std::all_of(b.constBegin() + start, b.constEnd(), padding))
        return lines;
    // With `unended`, "a CR LF b" gives the line a and sets b aside; "a CR LF b CR" gives a and b
    // and sets an empty text; "a CR b CR" is complete and leaves it unset.
    if (start < n) {
        if (unended)
            *unended = FromCp932(b.mid(start));
        else
            lines << FromCp932(b.mid(start));
    } else if (unended && n > 0 && b[n - 1] == '\r' && (b.contains("\r\n") || !b.left(n - 1).contains('\r'))) {
        // A file whose lines end in CR LF (not a CR alone) ending in a CR alone was cut between
        // the two: its last line is whole, the file is still cut.
        *unended = QString();
    }
    return lines;
}

double LeadingNumber(const QString& text)
{
    QString s;
    s.reserve(text.size());
    // Blanks go from inside the number too, the full-width one included: "1 234" reads as 1234.
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QChar(0x3000))
            s += c;
    qsizetype i = 0;
    const qsizetype n = s.size();
    QString num;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        num += s[i++];
    bool digits = false;
    while (i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) {
        num += s[i++];
        digits = true;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        num += s[i++];
        while (i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) {
            num += s[i++];
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // An exponent counts only with digits behind it: "1.5e3km" gives 1500, "12e" gives 12.
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        QString exp = QStringLiteral("e");
        if (j < n && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+')))
            exp += s[j++];
        bool expDigits = false;
        while (j < n && s[j] >= QLatin1Char('0') && s[j] <= QLatin1Char('9')) {
            exp += s[j++];
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
    bool ok = false;
    const double v = num.toDouble(&ok);
    // A number too large for a double fails the conversion and so gives 0.
    return ok ? v : 0;
}

int32_t RoundToLong(double value)
{
    const double r = std::nearbyint(value);   // default rounding mode: halves to even
    // Tested after rounding and before the cast, since casting a double outside the range is
    // undefined. 2147483647.4 still fits; NaN and infinity don't.
    if (!std::isfinite(r) || r < double(std::numeric_limits<int32_t>::min()) ||
        r > double(std::numeric_limits<int32_t>::max()))
        throw ReaderError(ReaderErr::Overflow, QStringLiteral("オーバーフローしました。"));
    return int32_t(r);
}

std::optional<int32_t> WholeNumber(double value)
{
    const double r = std::nearbyint(value);
    if (!std::isfinite(r) || r < double(std::numeric_limits<int32_t>::min()) ||
        r > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(r);
}

int16_t RoundToInteger(double value)
{
    const double r = std::nearbyint(value);
    // Halves decide at the edges: 32767.5 rounds to 32768 and throws, while -32768.5 rounds to
    // -32768 and passes.
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0)
        throw ReaderError(ReaderErr::Overflow, QStringLiteral("オーバーフローしました。"));
    return int16_t(r);
}

int32_t StrictLong(const QString& text)
{
    bool ok = false;
    // The whole text must be a number: "12km" and an empty text throw here, where LeadingNumber
    // gives 12 and 0.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw ReaderError(ReaderErr::TypeMismatch, QStringLiteral("型が一致しません。"));
    return RoundToLong(v);
}

namespace {
// Reads up to maxDigits digits at text[i]; -1 when there is none.
int ReadInt(const QString& s, qsizetype& i, int maxDigits)
{
    int v = 0, count = 0;
    // isDigit also accepts full-width digits, for which subtracting '0' would give nonsense; the
    // limit to ASCII keeps them out.
    while (i < s.size() && count < maxDigits && s[i].isDigit() && s[i].unicode() < 128) {
        v = v * 10 + (s[i].unicode() - '0');
        ++i;
        ++count;
    }
    return count ? v : -1;
}
} // namespace

std::optional<QDateTime> ParseCardDate(const QString& raw)
{
    const QString s = raw.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    // A time without a date falls on this day, the zero day of OLE dates.
    QDate date(1899, 12, 30);
    bool hasDate = false;
    // Date part: y/m/d or y-m-d.
    {
        // Read with an index of its own, so that "12:34", whose 12 is no year, is read again from
        // the start as a time.
        qsizetype j = 0;
        const int y = ReadInt(s, j, 4);
        if (y >= 0 && j < s.size() && (s[j] == QLatin1Char('/') || s[j] == QLatin1Char('-'))) {
            const QChar sep = s[j++];
            const int m = ReadInt(s, j, 2);
            if (m < 0 || j >= s.size() || s[j] != sep)
                return std::nullopt;
            ++j;
            const int d = ReadInt(s, j, 2);
            if (d < 0)
                return std::nullopt;
            // Two-digit years turn at 30: 29 is 2029, 30 is 1930.
            const int year = y < 100 ? (y < 30 ? 2000 + y : 1900 + y) : y;
            date = QDate(year, m, d);
            if (!date.isValid())
                return std::nullopt;
            hasDate = true;
            i = j;
        }
    }
    QTime time(0, 0, 0);
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('T')))
        ++i;
    if (i < s.size()) {
        const int h = ReadInt(s, i, 2);
        if (h < 0 || i >= s.size() || s[i] != QLatin1Char(':'))
            return std::nullopt;
        ++i;
        const int mi = ReadInt(s, i, 2);
        if (mi < 0)
            return std::nullopt;
        int sec = 0;
        if (i < s.size() && s[i] == QLatin1Char(':')) {
            ++i;
            sec = ReadInt(s, i, 2);
            if (sec < 0)
                return std::nullopt;
        }
        // Fractions of a second are dropped.
        if (i < s.size() && s[i] == QLatin1Char('.')) {
            ++i;
            while (i < s.size() && s[i].isDigit())
                ++i;
        }
        // Text left over after the time refuses the whole field, as does 24:00.
        if (i != s.size() || h > 23 || mi > 59 || sec > 59)
            return std::nullopt;
        time = QTime(h, mi, sec);
    } else if (!hasDate) {
        // Reached when the text holds nothing but the letter T and blanks.
        return std::nullopt;
    }
    return WallTime(date, time);
}

int64_t MinuteBoundaries(const QDateTime& a, const QDateTime& b)
{
    // Division in C++ cuts toward zero, which would put the seconds -1 and 1 in the same minute.
    // Rounding down gives -1 for -1 and -60, and -2 for -61.
    auto floorDiv = [](int64_t x, int64_t y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    // Counts boundaries, not elapsed minutes: from second 59 to 60 is 1, from 0 to 59 is 0.
    // Negative when b lies in an earlier minute.
    return floorDiv(WallSeconds(b), 60) - floorDiv(WallSeconds(a), 60);
}

QString CutAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    // Trimmed after the cut, so blanks that stood before the NUL go as well.
    return (nul >= 0 ? text.left(nul) : text).trimmed();
}
