/*
 * Turns the loaded trip rows into CSV lines and saves them as CP932 text. One layout is chosen
 * from the options and used for the header and for every row, and it decides which captions and
 * which fields are taken. Header takes its captions from TripListColumns while Line lists its
 * fields by hand, so both must keep the same count and order. TripListCsvLines makes the lines
 * without touching the disk, and WriteTripListCsv then encodes and saves them.
 */
#include "triplist/TripListCsv.h"

#include "core/ValueConverters.h"
#include "platform/Cp932.h"
#include "triplist/TripListColumns.h"

#include <QSaveFile>

// Tests the flags in the order of TripListOptions::layout, with the drivers' time columns slipped
// in before SupplyFuel. A supply fuel list with those columns on is therefore exported as
// DriversTime.
TripCsvLayout TripCsvLayoutFor(const TripListOptions& o)
{
    if (o.HasDeliveryResults)
        return TripCsvLayout::DeliveryResults;
    if (o.HasHighwayDistance)
        return TripCsvLayout::HighwayDistance;
    if (o.DriversTimeColumns)
        return TripCsvLayout::DriversTime;
    if (o.HasSupplyFuel)
        return TripCsvLayout::SupplyFuel;
    // The standard list needs two layouts because its columns 7 and 8 hold counts for SystemModel
    // 1 and fuel figures otherwise.
    return o.SystemModel == 1 ? TripCsvLayout::StandardModel1 : TripCsvLayout::StandardModel0;
}

QString CsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // too: a"b becomes "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

// The captions are joined without CsvField, so they must stay free of commas, quotes and line
// breaks.
QString Header(const TripListOptions& o, TripCsvLayout layout)
{
    const std::vector<TripListColumn> cols = TripListColumns(o);
    QStringList captions;
    switch (layout) {
    case TripCsvLayout::HighwayDistance:
        // Columns 2 to 11 leave out the blank ones at both ends, which gives 10 captions for the
        // 10 fields of Line.
        for (int c = 2; c <= 11; ++c)
            captions << cols[size_t(c - 1)].Caption;
        break;
    case TripCsvLayout::DriversTime:
        // This layout is reached only over a SupplyFuel or Standard list, whose first six columns
        // are the same. The five captions added make 11, as in Line.
        for (int c = 1; c <= 6; ++c)
            captions << cols[size_t(c - 1)].Caption;
        captions << QStringLiteral("出庫") << QStringLiteral("帰庫") << QStringLiteral("運転時間")
                 << QStringLiteral("停止時間") << QStringLiteral("IDL時間");
        break;
    default:
        // The bound stops before the last column, the hidden index. For SupplyFuel 11 columns less
        // the index and the filler leave 9 captions.
        for (size_t c = 0; c + 1 < cols.size(); ++c) {
            if (layout == TripCsvLayout::SupplyFuel && c == 7)
                continue;   // the hidden eighth column
            captions << cols[c].Caption;
        }
        break;
    }
    return captions.join(QLatin1Char(','));
}

QString Line(const TripListRow& r, TripCsvLayout layout)
{
    // The identifier is written with a blank where a sign would stand and one after it.
    const QString id = QLatin1Char(' ') + QString::number(r.ID) + QLatin1Char(' ');
    const QString period = TripPeriodText(r);
    const QString wave = WaveIndexText(r.WaveIndex);
    const QString input = FormatDateText(r.InputDate.date());
    QStringList f;
    // Each case must match the captions of Header one for one; a field added here without its
    // caption shifts everything after it.
    switch (layout) {
    case TripCsvLayout::DeliveryResults:
        f << period << r.RegNumber << r.Name << id << wave << FormatFixed(r.Distance, 1) << FormatFixed(r.AccFlow, 1)
          << FormatFixed(r.Mileage, 3) << FormatFixed(r.Idling, 2) << r.DeliveryInstNo << input;
        break;
    case TripCsvLayout::HighwayDistance:
        f << id << period << r.BelongName << r.Name << r.RegNumber << wave << SecToHms(r.DrvTime)
          << FormatFixed(r.Distance, 1) << DecimalText1(r.DistHigh) << input;
        break;
    case TripCsvLayout::DriversTime:
        f << period << r.RegNumber << r.Name << id << wave << FormatFixed(r.Distance, 1)
          << r.StartTime.toString(QStringLiteral("HH:mm:ss")) << r.EndTime.toString(QStringLiteral("HH:mm:ss"))
          << SecToHms(r.DriveTime) << SecToHms(r.Waiting) << SecToHms(r.IdlingTime);
        break;
    case TripCsvLayout::StandardModel0:
        f << period << r.RegNumber << r.Name << id << wave << FormatFixed(r.Distance, 1) << FormatFixed(r.AccFlow, 1)
          << FormatFixed(r.Mileage, 3) << FormatFixed(r.Idling, 2) << input;
        break;
    case TripCsvLayout::StandardModel1:
        f << period << r.RegNumber << r.Name << id << wave << FormatFixed(r.Distance, 1)
          << QString::number(r.Acceleration) << QString::number(r.Deceleration) << FormatFixed(r.Idling, 2) << input;
        break;
    case TripCsvLayout::SupplyFuel:
        f << period << r.RegNumber << r.Name << id << wave << FormatFixed(r.Distance, 1) << DecimalText1(r.SupplyFuel)
          << FormatFixed(r.Idling, 2) << input;
        break;
    }
    // Quoting is done per field before joining, so the separating commas stay outside the quotes.
    for (QString& field : f)
        field = CsvField(field);
    return f.join(QLatin1Char(','));
}

} // namespace

QStringList TripListCsvLines(const TripRows& rows, const TripListOptions& options)
{
    const TripCsvLayout layout = TripCsvLayoutFor(options);
    QStringList lines;
    lines.reserve(qsizetype(rows.size()));
    lines << Header(options, layout);
    // Trips start at index 1, as LoadTripRows leaves them; element 0 is no trip. That also makes
    // rows.size() the right number of lines, N trips and the header.
    for (size_t i = 1; i < rows.size(); ++i)
        lines << Line(rows[i], layout);
    return lines;
}

bool WriteTripListCsv(const QString& path, const QStringList& lines, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += ToCp932(line);
        bytes += "\r\n";
    }
    // A short write counts as a failure, and commit, which puts the new file in place, runs only
    // after all bytes were taken.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}
