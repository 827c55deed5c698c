// The header and sample-data steps of a GPS-logger import over a generated seven-day 1 Hz track
// (about 600,000 fixes) with every correction and the engine events on, without the database;
// against the floor of one pass of the datum-shifted distance over the same fixes.
#include "core/Coordinates.h"
#include "core/SettingsStore.h"
#include "fixtures/LoggerGenerator.h"
#include "server/readers/CardReaders.h"
#include "server/readers/GpsLoggerHeader.h"
#include "server/readers/ServerConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Input shared by both benchmarks: a folder for the settings, one for the generated track file,
// and that file's fixes already decoded for the floor.
struct SevenDays {
    QTemporaryDir settings;
    QTemporaryDir folder;
    Track track;
};

SevenDays& Fixture()
{
    // The lambda runs on the first call only; later calls return the same object.
    static SevenDays* f = [] {
        auto* s = new SevenDays;
        // The variable is set before InitSettingsLocation() and the first save, so that the
        // switches below go to the temporary folder.
        qputenv("ZZ_SETTINGS_DIR", s->settings.path().toUtf8());
        InitSettingsLocation();
        const QString login = QStringLiteral("Login");
        for (const char* key : {"EngineON_OFF_USE", "UmiHoseiSW", "HaneHoseiSW", "HaneMiHoseiSW", "SaihosokuHoseiSW"})
            SaveIniSetting(QStringLiteral("Vantelo"), login, QString::fromLatin1(key), 1);
        loggergen::Script script;
        script.at(loggergen::JapanTime(2024, 3, 4, 0, 0, 0));
        const int64_t end = script.Now + 7 * 86400;
        // Whole cycles are added until Now reaches the end, so the last one may run past seven
        // days.
        for (int cycle = 0; script.Now < end; ++cycle) {
            // Turns 37 degrees further each cycle and wraps at 360: cycle 10 gives 370 % 360 = 10.
            const double heading = (cycle * 37) % 360;
            script.drive(60, 0, 50, heading).drive(600, 50, 50, heading);
            // Cycles 7, 57, 107 and so on get the faults that the corrections have to deal with.
            if (cycle % 50 == 7)
                script.seaExcursion(3).speedSpike(150).duplicate().gap(40);
            script.drive(60, 50, 0, heading).stop(119).button().stop(1);
        }
        loggergen::WriteTrackFolder(script, s->folder.path());
        // Decodes the written file itself, so the floor runs over the fixes the import reads.
        QFile file(s->folder.filePath(TrackFileName(true)));
        file.open(QIODevice::ReadOnly);
        s->track = DecodeTrackFile(file.readAll(), true);
        return s;
    }();
    return *f;
}

void LoggerHeaderAndSamples(benchmark::State& state)
{
    SevenDays& f = Fixture();
    ServerConfig config;
    for (auto _ : state) {
        // A new trip for each pass, so no pages or events carry over from the one before.
        ServerTrip t;
        t.Request.Folder = f.folder.path();
        t.Request.DataKind = 100;
        t.Request.TruckID = 1;
        t.Request.Drivers[0].DriverID = 1;
        QString message;
        int noData = 0;
        // The header step comes first and works on the same request that ReadOpData then takes; if
        // it fails, the samples are not read.
        if (!ReadMtkHeader(t.Request, config, message, noData) ||
            !ReadOpData(t.Request, config, t.Pages, t.Events, t.Warnings, message, noData)) {
            state.SkipWithError(message.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(t.Pages.data());
    }
    state.counters["points"] = double(f.track.size());
}

void DistanceFloor(benchmark::State& state)
{
    SevenDays& f = Fixture();
    for (auto _ : state) {
        double sum = 0;
        // Each fix is paired with the one before it, so n fixes give n - 1 distances, and a track
        // of one or none gives 0.
        for (size_t i = 1; i < f.track.size(); ++i)
            sum += CalcDistance(f.track[i - 1].Longitude, f.track[i - 1].Latitude, f.track[i].Longitude,
                                f.track[i].Latitude, true);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["points"] = double(f.track.size());
}

}

BENCHMARK(DistanceFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(LoggerHeaderAndSamples)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
