// A GPS logger's whole 16 MB flash (256 sectors, about 465,000 records with satellite counts)
// converted into its track file, against the floor of reading the image file once.
#include "FullFlash.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Saves one generated flash image to a temporary folder and times two passes over that file, a
// plain read and the conversion. Both report throughput against the same image size, so their
// rates compare directly.
struct FullFlash {
    QTemporaryDir folder;
    QString image;
    qint64 bytes = 0;
};

FullFlash& Fixture()
{
    // The lambda runs on the first call only, before any timed loop, so generating and saving the
    // image is never measured.
    static FullFlash* f = [] {
        auto* s = new FullFlash;
        const loggergen::FlashImage image = FullFlashImage();
        s->image = s->folder.filePath(QStringLiteral("Marugoto.bin"));
        loggergen::SaveFlashImage(image, s->image);
        s->bytes = image.Bytes.size();
        return s;
    }();
    return *f;
}

void ReadImageFloor(benchmark::State& state)
{
    FullFlash& f = Fixture();
    for (auto _ : state) {
        QFile file(f.image);
        file.open(QIODevice::ReadOnly);
        qint64 sum = 0;
        while (!file.atEnd()) {
            // Reads sector by sector, so the whole image is never held in memory at once.
            const QByteArray block = file.read(kMtkSectorSize);
            sum += block.size();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void ConvertWholeFlash(benchmark::State& state)
{
    FullFlash& f = Fixture();
    int records = 0;
    for (auto _ : state) {
        const WholeFlashResult r = ConvertWholeFlashImage(f.image, f.folder.filePath(QStringLiteral("WorkPath")));
        if (!r.Ok) {
            state.SkipWithError(r.Error.toStdString().c_str());
            break;
        }
        // Overwritten, not added up, so the counter shows the records of a single conversion.
        records = r.Records;
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["records"] = records;
}

}

BENCHMARK(ReadImageFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertWholeFlash)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
