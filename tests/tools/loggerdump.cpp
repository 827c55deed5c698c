// Converts a GPS logger's whole-flash image ("Marugoto.bin") through the analysis program's own
// conversion (into a scratch work folder) and prints every decoded point as CSV:
//   loggerdump <image>
// utc,lat,lon,speed_kmh,heading,valid,sats — UTC as yyyy-mm-ddThh:mm:ss.sss with the
// milliseconds the record carries (format bit 18; .000 without them); WGS 84 degrees as recorded
// (south and west negative); speed in km/h; heading in degrees as the logger recorded it (format
// bit 6), else as the track conversion derives it (empty for a point that gives no track
// record); valid 1 when the validity word names a fix (anything but 0 and 1, "no fix"), empty
// when the format has no validity word; satellites used, empty when the format has none.
// Damaged sectors and formats the decoder cannot read are named on standard error; an image in
// such a format ends with exit status 1.
#include "core/clsMsgString.h"
#include "devices/WholeFlashImage.h"

#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>

namespace {

// Two digits, zero-padded.
char* Write2(char* at, int v)
{
    *at++ = char('0' + v / 10);
    *at++ = char('0' + v % 10);
    return at;
}

// yyyy-mm-ddThh:mm:ss.zzz of the UTC second and millisecond (proleptic Gregorian calendar).
char* WriteUtc(char* at, qint64 seconds, int ms)
{
    qint64 days = seconds / 86400;
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date of a day count from 1970-01-01, counted in 400-year eras from 0000-03-01.
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 doe = days - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, year < 0 ? -year : year).ptr;
    if (year < 0)
        *at++ = '-';
    for (qint64 pad = 4 - (end - digits); pad > 0; --pad)
        *at++ = '0';
    for (char* d = digits; d != end; ++d)
        *at++ = *d;
    *at++ = '-';
    at = Write2(at, month);
    *at++ = '-';
    at = Write2(at, day);
    *at++ = 'T';
    at = Write2(at, int(rest / 3600));
    *at++ = ':';
    at = Write2(at, int(rest / 60 % 60));
    *at++ = ':';
    at = Write2(at, int(rest % 60));
    *at++ = '.';
    *at++ = char('0' + ms / 100);
    return Write2(at, ms % 100);
}

// The value with a fixed count of decimals (at most six), rounded and signed as
// QString::number(v, 'f', decimals) writes it: the nearest, a tie away from zero ("0.13" for
// 0.125), and a minus sign for any negative value that rounds to zero but not for -0. The
// scaled value is rounded directly unless it lies so near a half that the product's own
// rounding could decide it; those few are rounded on their exact decimal expansion.
char* WriteFixed(char* at, double v, int decimals)
{
    static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    static constexpr quint64 kPower[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (v < 0)
        *at++ = '-';
    const double a = std::fabs(v);
    const double x = a * kScale[decimals];
    const double whole = std::floor(x);
    if (x < 1e15 && std::fabs(x - whole - 0.5) > std::max(1e-6, x * 1e-15)) {
        const quint64 n = quint64(whole) + (x - whole > 0.5 ? 1 : 0);
        at = std::to_chars(at, at + 24, n / kPower[decimals]).ptr;
        if (decimals > 0) {
            *at++ = '.';
            quint64 fraction = n % kPower[decimals];
            for (int i = decimals - 1; i >= 0; --i) {
                at[i] = char('0' + fraction % 10);
                fraction /= 10;
            }
            at += decimals;
        }
        return at;
    }
    if (!std::isfinite(a))
        return std::to_chars(at, at + 8, a).ptr;
    // Every double's decimal expansion ends within 1,074 places: this one is exact. A leading
    // '0' takes the carry of a round-up through nines.
    static char exact[1500];
    exact[0] = '0';
    char* end = std::to_chars(exact + 1, exact + sizeof exact, a, std::chars_format::fixed, 1100).ptr;
    char* point = std::find(exact + 1, end, '.');
    char* last = decimals > 0 ? point + decimals : point - 1;   // the last character kept
    if (point[decimals + 1] >= '5') {
        for (char* d = last; d >= exact; --d) {
            if (*d == '.')
                continue;
            if (*d != '9') {
                ++*d;
                break;
            }
            *d = '0';
        }
    }
    const char* first = exact[0] == '0' ? exact + 1 : exact;
    const size_t length = size_t(last + 1 - first);
    std::memcpy(at, first, length);
    return at + length;
}

} // namespace

int main(int argc, char** argv)
{
    // No application object: the conversion needs none, and its set-up is a good part of a
    // short run.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: loggerdump <image>\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "loggerdump: no scratch folder\n");
        return 1;
    }
    clsMsgString messages;
    QObject::connect(&messages, &clsMsgString::InputValue, [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });

    // Lines are formatted straight into one reused byte buffer: with date-time and number
    // objects per field, formatting took longer than decoding the whole image.
    std::string out = "utc,lat,lon,speed_kmh,heading,valid,sats\n";
    out.reserve((1 << 16) + 2048);
    auto observer = [&out](const LogPoint& p, quint32 format, bool written) {
        // A millisecond word above 999 is no millisecond: the time stays on its second.
        const int ms = (format & (1u << 18)) && p.Milliseconds >= 0 && p.Milliseconds < 1000 ? p.Milliseconds : 0;
        char line[2048];   // room for four of the longest fixed-point doubles
        char* at = WriteUtc(line, p.UtcSeconds, ms);
        *at++ = ',';
        at = WriteFixed(at, p.Latitude, 6);
        *at++ = ',';
        at = WriteFixed(at, p.Longitude, 6);
        *at++ = ',';
        at = WriteFixed(at, double(p.Speed), 2);
        *at++ = ',';
        if (format & (1u << 6))
            at = WriteFixed(at, double(p.LoggedHeading), 2);
        else if (written)
            at = WriteFixed(at, p.Heading, 2);
        *at++ = ',';
        if (format & (1u << 1))
            *at++ = (p.ValidFlag & 0xFFFE) != 0 ? '1' : '0';
        *at++ = ',';
        if (format & (1u << 12))
            at = std::to_chars(at, line + sizeof line, int(p.SatInUse)).ptr;
        *at++ = '\n';
        out.append(line, size_t(at - line));
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    };
    const WholeFlashResult r = ConvertWholeFlashImage(args[1], work.path(), &messages, nullptr, observer);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!r.Ok) {
        std::fprintf(stderr, "loggerdump: %s\n", r.Error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
