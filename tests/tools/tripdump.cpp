// Prints a stored trip as the analysis program loads it: the header and one line per day page.
// Usage: tripdump <GeneralID> <connection string> [--miles] [--model1]
//        tripdump --synthetic <kind> <days> [--older] <connection string> ...
// The connection string is the system's ODBC form, e.g. "DSN=zizodazuda;UID=zz;PWD=;Database=x;".
// --synthetic first writes a generated trip of that data kind and length (as the fixtures do)
// into the database and dumps it, for looking at a trip before the import server exists.
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "fixtures/StoredTrip.h"
#include "trip/DistanceTotal.h"
#include "trip/TripLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

namespace {

// Results go to stdout as UTF-8 whatever the locale, while failures go to stderr, so a dump can be
// redirected without mixing the two.
void Print(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// An invalid date-time prints as an empty string, which is how Qt formats it.
QString Time(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// Lowest and highest sample of a column. Element 0 is a filler, so the scan starts at 1, and a
// column holding nothing else gives "-". {0, 12, 7, 30} gives "7..30"; counting the filler would
// give 0 as the low.
template <class T>
QString Range(const std::vector<T>& v)
{
    if (v.size() < 2)
        return QStringLiteral("-");
    T lo = v[1], hi = v[1];
    for (size_t i = 2; i < v.size(); ++i) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    // Going through double lets byte, word and float columns all print as numbers.
    return QStringLiteral("%1..%2").arg(double(lo)).arg(double(hi));
}

// Counts the marked elements, skipping the filler at 0. The strips hold one element per second, so
// the page lines print the count as seconds.
int Count(const std::vector<quint8>& strip)
{
    int n = 0;
    for (size_t i = 1; i < strip.size(); ++i)
        n += strip[i] != 0;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    int synthKind = -1, synthDays = 0;
    bool synthOlder = false;
    // Rewrites the synthetic form into the ordinary one, so the rest of main needs a single
    // argument layout. "--synthetic 1 2 --older DSN" becomes "0 DSN": the "0" holds the place of
    // the identifier until the trip is written, and the connection string lands at index 2. A day
    // count below 1, or one that is no number, becomes 1.
    if (args.size() >= 4 && args[1] == QLatin1String("--synthetic")) {
        synthKind = args[2].toInt();
        synthDays = std::max(1, args[3].toInt());
        args.remove(1, 3);
        synthOlder = args.removeAll(QStringLiteral("--older")) > 0;
        args.insert(1, QStringLiteral("0"));
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: tripdump <GeneralID> <connection string> [--miles] [--model1]\n"
                             "       tripdump --synthetic <kind> <days> [--older] <connection string> ...\n");
        // Exit code 2 means wrong usage; a failed connection, write or load returns 1.
        return 2;
    }
    DbConnection db;
    if (!db.open(args[2], DbEngine::PostgreSql)) {
        std::fprintf(stderr, "cannot connect: %s\n", db.lastError().toUtf8().constData());
        return 1;
    }
    if (synthKind >= 0) {
        QString error;
        // The start time is fixed, so repeated runs with the same kind and length begin at the
        // same moment.
        const qint32 id = WriteStoredTrip(
            db, SyntheticTrip(synthKind, synthDays, synthOlder, QDateTime(QDate(2026, 4, 6), QTime(7, 30))), &error);
        if (id <= 0) {
            std::fprintf(stderr, "cannot write the trip: %s\n", error.toUtf8().constData());
            return 1;
        }
        // From here the generated trip is read back from the database like any stored one.
        args[1] = QString::number(id);
    }
    TripLoadSettings settings;
    settings.HasMileage = true;
    settings.HasTenko = true;
    settings.MileConvert = args.contains(QStringLiteral("--miles")) ? 1 : 0;
    settings.SystemModel = args.contains(QStringLiteral("--model1")) ? 1 : 0;

    TripRecords trip;
    ClearOpData(trip);
    // Set after the clear and before the load: the header's ID is what tells LoadOpData which trip
    // to read.
    trip.General.ID = args[1].toInt();
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!LoadOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords, &error)) {
        std::fprintf(stderr, "load failed: %s\n", error.toUtf8().constData());
        return 1;
    }
    // Taken before the distance totals are filled, so the printed time covers the load alone.
    const qint64 ms = timer.elapsed();
    // Unwraps the 16-bit distance counter across pages; the page lines below take their distance
    // from the result.
    FillDistanceTotal(trip.OpDataPages);

    const GeneralData& h = trip.General;
    Print(QStringLiteral("General %1  loaded in %2 ms").arg(h.ID).arg(ms));
    Print(QStringLiteral("  vehicle %1 (No %2, %3)  kind %4  LockFlag %5  MileageFlg %6")
              .arg(h.TruckID).arg(h.TruckNo).arg(h.RegNumber).arg(h.flgOrvane).arg(h.LockFlag).arg(h.MileageFlg));
    Print(QStringLiteral("  %1 - %2  distance %3  fuel %4  max speed %5  drive %6 s")
              .arg(Time(h.StartTime), Time(h.EndTime)).arg(h.Distance).arg(h.AccFlow).arg(h.MaxSpeed).arg(h.DrvTime));
    for (size_t s = 0; s < 2; ++s)
        Print(QStringLiteral("  driver %1: %2 %3 (%4)")
                  .arg(s + 1).arg(h.Drivers[s].DriverID).arg(h.Drivers[s].DriverName, h.Drivers[s].BelongName));
    QStringList wave, dist;
    for (double v : h.BandWaveIndex)
        wave << QString::number(v, 'f', 3);
    for (double v : h.WaveDistance)
        dist << QString::number(v, 'f', 2);
    Print(QStringLiteral("  wave index %1  band km %2").arg(wave.join(QLatin1Char(' ')), dist.join(QLatin1Char(' '))));
    // Six fixed decimals, because the default format keeps only six significant digits: 139.767125
    // would print as 139.767.
    Print(QStringLiteral("  route lat %1 (%2..%3)  lon %4 (%5..%6)  mean mileage %7")
              .arg(h.LatitudeRange[0], 0, 'f', 6).arg(h.LatitudeRange[1], 0, 'f', 6).arg(h.LatitudeRange[2], 0, 'f', 6)
              .arg(h.LongitudeRange[0], 0, 'f', 6).arg(h.LongitudeRange[1], 0, 'f', 6).arg(h.LongitudeRange[2], 0, 'f', 6)
              .arg(h.VehicleMeanMileage));
    QStringList options;
    for (const QString& o : h.OptionNames)
        options << o;
    Print(QStringLiteral("  options: ") + options.join(QStringLiteral(", ")));
    Print(QStringLiteral("  events %1  roll calls %2").arg(Ubound(trip.TripEvents)).arg(Ubound(trip.TenkoRecords)));

    for (qsizetype p = 1; p <= Ubound(trip.OpDataPages); ++p) {
        const OpDataPage& page = trip.OpDataPages[size_t(p)];
        // Distance within the page, last running count less the first. The count carries on from
        // the page before, so {0, 65536, 65537, 65541} gives 5; subtracting element 0 would give
        // 65541. A page without distance samples gives 0.
        const qint32 distance = Ubound(page.DistanceTotal) >= 1
            ? page.DistanceTotal.back() - page.DistanceTotal[1] : 0;
        Print(QStringLiteral("page %1  %2 - %3  seconds %4  speed %5  ideal %6  rev %7  distance units %8  fuel %9")
                  .arg(p).arg(Time(page.PageStart), Time(page.PageEnd)).arg(Ubound(page.Speed))
                  .arg(Range(page.Speed), Range(page.IdealSpeed), Range(page.Revolution)).arg(distance)
                  .arg(Range(page.AccFlow)));
        // Rest, wait and road are shown as marked seconds, but load as a range, because that strip
        // holds levels such as 0 and 4.
        Print(QStringLiteral("        positions %1  temp1 %2  G x %3  mileage %4  rest %5 s  wait %6 s  road %7 s  load %8")
                  .arg(Ubound(page.Latitude)).arg(Range(page.Temp1), Range(page.GSenX), Range(page.Mileage))
                  .arg(Count(page.RestStrip)).arg(Count(page.WaitStrip)).arg(Count(page.RoadStrip))
                  .arg(Range(page.LoadRateStrip)));
    }
    for (qsizetype i = 1; i <= Ubound(trip.TripEvents); ++i) {
        const EventData& e = trip.TripEvents[size_t(i)];
        Print(QStringLiteral("event %1  %2  code %3  driver %4").arg(e.SeqNo).arg(Time(e.Date)).arg(e.EventNo).arg(e.DriverID));
    }
    return 0;
}
