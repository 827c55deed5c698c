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

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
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

    std::string out = "utc,lat,lon,speed_kmh,heading,valid,sats\n";
    auto observer = [&out](const LogPoint& p, quint32 format, bool written) {
        // A millisecond word above 999 is no millisecond: the time stays on its second.
        const qint64 ms = (format & (1u << 18)) && p.Milliseconds >= 0 && p.Milliseconds < 1000 ? p.Milliseconds : 0;
        QString line = QDateTime::fromMSecsSinceEpoch(qint64(p.UtcSeconds) * 1000 + ms, QTimeZone::utc())
                           .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
        line += QLatin1Char(',') + QString::number(p.Latitude, 'f', 6);
        line += QLatin1Char(',') + QString::number(p.Longitude, 'f', 6);
        line += QLatin1Char(',') + QString::number(double(p.Speed), 'f', 2);
        if (format & (1u << 6))
            line += QLatin1Char(',') + QString::number(double(p.LoggedHeading), 'f', 2);
        else
            line += QLatin1Char(',') + (written ? QString::number(p.Heading, 'f', 2) : QString());
        line += QLatin1Char(',');
        if (format & (1u << 1))
            line += (p.ValidFlag & 0xFFFE) != 0 ? QLatin1Char('1') : QLatin1Char('0');
        line += QLatin1Char(',');
        if (format & (1u << 12))
            line += QString::number(p.SatInUse);
        line += QLatin1Char('\n');
        out += line.toStdString();
        if (out.size() > (1 << 20)) {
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
