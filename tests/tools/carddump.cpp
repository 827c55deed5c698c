// Reads a card, verification-data or GPS-logger folder (kind 100) with the import server's
// readers (without the database steps) and prints the request, its days, pages, events and roll
// calls: carddump <folder> [kind] [-v]   (-v adds one line per minute of every page)
#include "core/SettingsStore.h"
#include "server/readers/CardReaders.h"
#include "server/readers/GpsLoggerHeader.h"
#include "server/readers/ServerConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
// An invalid time prints as empty text.
QString T(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}
} // namespace

// Takes one request through the readers in a fixed order: header, events, samples. The first one
// that fails ends the program with its message and code 1; wrong usage gives 2. Printing starts
// only when all three have succeeded.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The readers write back settings they find missing ("OptLimitSpeed" among them); a tool
    // that only looks at data works on a copy of the settings file in a scratch folder, unless
    // ZZ_SETTINGS_DIR already names one.
    QTemporaryDir scratch;
    // This has to happen before the first reader runs. The scratch folder and the settings copy in
    // it are deleted when main returns, so nothing written back there outlasts the run.
    if (qEnvironmentVariableIsEmpty("ZZ_SETTINGS_DIR") && scratch.isValid()) {
        const QString real = DefaultSettingsDir() + QStringLiteral("/ZizodAzuda.int");
        QFile::copy(real, scratch.filePath(QStringLiteral("ZizodAzuda.int")));
        qputenv("ZZ_SETTINGS_DIR", scratch.path().toLocal8Bit());
    }
    QStringList args = app.arguments();
    QTextStream out(stdout);
    // Taken out before the arguments are counted, so -v may stand anywhere and does not shift the
    // folder or the kind.
    const bool verbose = args.removeAll(QStringLiteral("-v")) > 0;
    // The program's own name is argument 0, so fewer than two means that no folder was given.
    if (args.size() < 2) {
        out << "usage: carddump <folder> [kind] [-v]\n";
        return 2;
    }
    ServerConfig config;
    config.BreakTime = 5;   // show the data-check warnings too
    ServerTrip trip;
    ReadRequest& r = trip.Request;
    r.Folder = args[1];
    // A missing kind counts as 0, and so does one that is not a number, since toInt then returns
    // 0.
    r.DataKind = args.size() > 2 ? args[2].toInt() : 0;
    // For these two kinds the truck and the first driver are preset here, so a 1 printed for them
    // need not come from the data.
    if (r.DataKind == 90 || r.DataKind == 100) {
        r.TruckID = 1;
        r.Drivers[0].DriverID = 1;
    }
    QString message;
    int noData = 0;
    CheckOrvane(r);
    // Kinds 90 and 100 have header readers of their own; every other number, 0 and 1 among them,
    // goes to ReadHeader.
    const bool header = r.DataKind == 90 ? ReadKRMVHeader(r, message)
        : r.DataKind == 100            ? ReadMtkHeader(r, config, message, noData)
                                       : ReadHeader(r, message);
    if (!header) {
        out << "header: " << message << "\n";
        return 1;
    }
    // Must come before the samples: ReadOpData is handed the events collected here and the same
    // list of warnings.
    if (!ReadEventData(r, config, trip.Events, trip.Calls, trip.Collections, trip.Disposals, trip.Warnings, message)) {
        out << "events: " << message << "\n";
        return 1;
    }
    if (!ReadOpData(r, config, trip.Pages, trip.Events, trip.Warnings, message, noData)) {
        out << "samples: " << message << "\n";
        return 1;
    }
    out << "request  folder=" << r.Folder << " kind=" << r.DataKind << " truck=" << r.TruckID << " drivers="
        << r.Drivers[0].DriverID << "," << r.Drivers[1].DriverID << " etc=" << r.EtcCount << "/" << r.EtcTotal << "\n";
    for (size_t d = 0; d < r.Ops.size(); ++d) {
        const OperationDay& op = r.Ops[d];
        out << "day " << d << "    " << T(op.StartTime) << " - " << T(op.EndTime) << " pages " << op.FirstPage << ".."
            << op.LastPage << " distance(0.1km)=" << op.Distance << " fuel(ml)=" << op.AccFlow
            << " acc/dec=" << op.Acceleration << "/" << op.Deceleration << "\n";
    }
    // Pages count from 1 and element 0 is not shown, while the days above count from 0. With an
    // empty list the loop does not run at all.
    for (size_t p = 1; p < trip.Pages.size(); ++p) {
        const SamplePage& pg = trip.Pages[p];
        int moving = 0, maxSpeed = 0;
        // Samples count from 1 as well, one for each second, so the last index is seconds()
        // itself.
        for (int i = 1; i <= pg.seconds(); ++i) {
            moving += pg.Speed[size_t(i)] > 0;
            maxSpeed = std::max<int>(maxSpeed, pg.Speed[size_t(i)]);
        }
        out << "page " << p << "   " << T(pg.RecStart) << " - " << T(pg.RecEnd) << " seconds=" << pg.seconds()
            << " moving=" << moving << " max=" << maxSpeed << "\n";
        if (verbose)
            for (int i = 1; i <= pg.seconds(); i += 60) {
                // Positions have their own index: one a second from kind 90 up, one every ten
                // seconds below. Second 61 is slot 61 in the first case and (61 - 1) / 10 + 1 = 7
                // in the second.
                const int slot = r.DataKind >= 90 ? i : (i - 1) / 10 + 1;
                // Sample 1 belongs to the page's start time itself, hence i - 1.
                out << "  " << T(pg.RecStart.addSecs(i - 1)) << " v=" << pg.Speed[size_t(i)]
                    << " rev=" << pg.Revolution[size_t(i)];
                // The position list can be shorter than the samples; a minute beyond its end is
                // printed without position and direction.
                if (slot < int(pg.Latitude.size()))
                    out << " pos=" << pg.Latitude[size_t(slot)] << "," << pg.Longitude[size_t(slot)]
                        << " dir=" << pg.Direction[size_t(slot)];
                out << " load=" << pg.LoadStrip[size_t(i)] << " hw=" << pg.ExpresswayStrip[size_t(i)]
                    << " rest=" << pg.RestStrip[size_t(i)] << "\n";
            }
    }
    // Events, roll calls and warnings are all printed from element 1 on, like the pages.
    for (size_t i = 1; i < trip.Events.size(); ++i) {
        const EventItem& e = trip.Events[i];
        out << "event    " << T(e.Date) << " code=" << e.EventNo << " driver=" << e.DriverID << " pos=" << e.Latitude
            << "," << e.Longitude << " dist=" << e.CurrentDist << " place=" << e.PlaceID << " op=" << e.OperationID
            << "\n";
    }
    for (size_t i = 1; i < trip.Calls.size(); ++i) {
        const CallItem& c = trip.Calls[i];
        // Element 0 of the answers is not counted either, so a list of four elements is shown as
        // 3.
        out << "rollcall " << T(c.RCDate) << " seq=" << c.EventSeqNo << " driver=" << c.DriverID
            << " alcohol=" << c.AlclAns << " answers=" << (c.Answers.size() - 1) << "\n";
    }
    // Holds what the event step and the sample step reported, in one list.
    for (size_t i = 1; i < trip.Warnings.size(); ++i)
        out << "warning  code=" << trip.Warnings[i].Warning << " sensor=" << trip.Warnings[i].Sensor
            << " value=" << trip.Warnings[i].WarnValue << "\n";
    return 0;
}
