// Writes a demo GPS-logger track folder ("MtkDataSat", or "MtkData" with --nosat) from the
// scripted drive of the test fixtures, and with --image the logger's whole-flash image of the
// same drive ("Marugoto.bin") beside it: loggergen <folder> [days] [--nosat] [--clean] [--image]
#include "fixtures/LoggerGenerator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QTextStream out(stdout);
    const bool noSat = args.removeAll(QStringLiteral("--nosat")) > 0;
    const bool clean = args.removeAll(QStringLiteral("--clean")) > 0;
    const bool image = args.removeAll(QStringLiteral("--image")) > 0;
    if (args.size() < 2) {
        out << "usage: loggergen <folder> [days] [--nosat] [--clean] [--image]\n";
        return 2;
    }
    const int days = args.size() > 2 ? std::max(args[2].toInt(), 1) : 3;
    loggergen::Script script = loggergen::DemoScript(days, !clean);
    script.Satellites = !noSat;
    const loggergen::Written w = loggergen::WriteTrackFolder(script, args[1]);
    if (w.File.isEmpty()) {
        out << "cannot write " << args[1] << "\n";
        return 1;
    }
    if (image) {
        const loggergen::FlashImage flash = loggergen::WriteFlashImage(script);
        const QString path = args[1] + QStringLiteral("/Marugoto.bin");
        if (!loggergen::SaveFlashImage(flash, path)) {
            out << "cannot write " << path << "\n";
            return 1;
        }
        out << "image    " << path << " (" << flash.Bytes.size() << " bytes, " << flash.RecordCount
            << " records)\n";
    }
    auto local = [](int32_t utc) {
        return QDateTime::fromSecsSinceEpoch(qint64(utc) + 9 * 3600, Qt::UTC)
            .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    };
    out << "file     " << w.File << "\n"
        << "points   " << w.Input.size() << "\n"
        << "records  " << w.Records.size() << "\n";
    if (!w.Input.empty())
        out << "start    " << local(w.Input.front().UtcSeconds) << "\n"
            << "end      " << local(w.Input.back().UtcSeconds) << "\n";
    return 0;
}
