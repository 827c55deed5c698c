// The logger dump tool against GPSBabel (Debian's gpsbabel, "-i mtk-bin,csv=FILE", which writes
// its own CSV of the same records) on the same 16 MB whole-flash image: the seven-day demo log
// (the rest of the flash unwritten), and a flash written full. The two programs run in turns,
// each writing its CSV to a file, so that a load that comes and goes falls on both; the figure
// is the dump tool's median wall time, the floor GPSBabel's, and the ratio their speed ratio
// (GPSBabel's time over the tool's: above 1, the tool is the quicker). Child CPU times (user +
// system, from wait4) are printed beside them, as the load of the machine cannot touch them.
#include "BenchSupport.h"
#include "FullFlash.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct Images {
    QTemporaryDir folder;
    QString sevenDays;
    QString full;
    int sevenDayPoints = 0;
    int fullPoints = 0;
};

Images& Fixture()
{
    static Images* f = [] {
        auto* s = new Images;
        loggergen::FlashOptions flash;
        flash.FlashSectors = kFullFlashSectors;
        const loggergen::FlashImage week = loggergen::WriteFlashImage(loggergen::DemoScript(7), flash);
        s->sevenDays = s->folder.filePath(QStringLiteral("week.bin"));
        loggergen::SaveFlashImage(week, s->sevenDays);
        s->sevenDayPoints = int(week.Points.size());

        const loggergen::FlashImage full = FullFlashImage();
        s->full = s->folder.filePath(QStringLiteral("full.bin"));
        loggergen::SaveFlashImage(full, s->full);
        s->fullPoints = int(full.Points.size());
        return s;
    }();
    return *f;
}

struct Run {
    double WallMs = -1;
    double CpuMs = -1;
};

// Runs argv with standard output to `out` (or discarded), and returns its wall and CPU time;
// -1 when it cannot start or ends with a failure.
Run Spawn(const std::vector<std::string>& argv, const char* out)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out ? out : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    Run r;
    r.WallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    r.CpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return r;
}

void DumpAgainstGpsbabel(benchmark::State& state, const QString& image, int points)
{
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (gpsbabel.isEmpty()) {
        state.SkipWithError("gpsbabel is not installed (apt-get install gpsbabel)");
        return;
    }
    Images& f = Fixture();
    const std::string tool = (QCoreApplication::applicationDirPath() + QStringLiteral("/loggerdump")).toStdString();
    const std::string toolCsv = f.folder.filePath(QStringLiteral("tool.csv")).toStdString();
    const QString babelCsv = f.folder.filePath(QStringLiteral("babel.csv"));
    const std::vector<std::string> babelArgs = {gpsbabel.toStdString(), "-i", "mtk-bin,csv=" + babelCsv.toStdString(),
                                                "-f", image.toStdString(), "-o", "unicsv", "-F", "/dev/null"};
    std::vector<double> toolWall, toolCpu, babelWall, babelCpu;
    for (auto _ : state) {
        QFile::remove(babelCsv);   // it refuses to overwrite its CSV
        const Run b = Spawn(babelArgs, nullptr);
        const Run t = Spawn({tool, image.toStdString()}, toolCsv.c_str());
        if (b.WallMs < 0 || t.WallMs < 0) {
            state.SkipWithError(t.WallMs < 0 ? "loggerdump failed" : "gpsbabel failed");
            return;
        }
        state.SetIterationTime(t.WallMs / 1e3);
        toolWall.push_back(t.WallMs);
        toolCpu.push_back(t.CpuMs);
        babelWall.push_back(b.WallMs);
        babelCpu.push_back(b.CpuMs);
    }
    const double figure = Median(toolWall), floor = Median(babelWall);
    state.counters["points"] = points;
    state.counters["figure_ms"] = figure;
    state.counters["floor_gpsbabel_ms"] = floor;
    state.counters["speed_ratio"] = floor / figure;
    state.counters["cpu_ms"] = Median(toolCpu);
    state.counters["floor_cpu_ms"] = Median(babelCpu);
    state.counters["cpu_speed_ratio"] = Median(babelCpu) / Median(toolCpu);
}

void BM_LoggerDumpSevenDaysIn16MB(benchmark::State& state)
{
    DumpAgainstGpsbabel(state, Fixture().sevenDays, Fixture().sevenDayPoints);
}

void BM_LoggerDumpFull16MB(benchmark::State& state)
{
    DumpAgainstGpsbabel(state, Fixture().full, Fixture().fullPoints);
}

} // namespace

BENCHMARK(BM_LoggerDumpSevenDaysIn16MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_LoggerDumpFull16MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
