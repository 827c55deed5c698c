// Writes the fuzz targets' seed inputs, made by the project's own generators, into
// OUT/<target>/: small sound cards, track files, flash images, tank dumps, frames, settings,
// master and GIS files, export folders and workbooks. Nothing binary is kept in the tree.
//   fuzz_seeds OUT
#include "FuzzSupport.h"
#include "fixtures/CardGenerator.h"
#include "fixtures/DamagedWorkbook.h"
#include "fixtures/LoggerGenerator.h"
#include "fixtures/ReaderDamageCases.h"
#include "fixtures/TankDumpGenerator.h"
#include "devices/LoggerSentence.h"
#include "devices/MtkLogDecoder.h"
#include "platform/Cp932.h"
#include "platformgui/Workbook.h"
#include "shared/KvxProtocol.h"

#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Set once in main before the first seeder runs; Seed builds its paths from it.
QString g_out;
int g_written = 0;

// Stops the whole program when a file cannot be written, so a run that ends with 0 has stored what
// it counted. A name used twice for one target would overwrite the first file and still count
// twice, so names must differ within a target.
void Seed(const QString& target, const QString& name, const QByteArray& bytes)
{
    const QString path = g_out + u'/' + target + u'/' + name;
    if (!fuzz::WriteFile(path, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    ++g_written;
}

// A file that cannot be opened gives empty bytes, the same as an empty file; callers get no other
// sign of it.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The members of a zip file, as the workbook target's bundle form takes them.
std::vector<fuzz::BundleFile> Unzip(const QString& path)
{
    std::vector<fuzz::BundleFile> members;
    // The deleter frees the reader on the early return as well as at the end.
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), path.toLocal8Bit().constData(), 1 << 16) != ARCHIVE_OK)
        return members;
    archive_entry* e = nullptr;
    // Ends at the first result other than ARCHIVE_OK, be it the end of the archive, a warning or
    // an error; the members read so far are returned. The entry belongs to the reader and is
    // reused for the next header, so its name is copied within the loop.
    while (archive_read_next_header(a.get(), &e) == ARCHIVE_OK) {
        QByteArray content;
        char buffer[1 << 14];
        la_ssize_t n = 0;
        // 0 is the end of the member and a negative value an error; both end the loop, and what
        // was read until then is kept.
        while ((n = archive_read_data(a.get(), buffer, sizeof buffer)) > 0)
            content.append(buffer, qsizetype(n));
        members.emplace_back(QString::fromUtf8(archive_entry_pathname(e)), content);
    }
    return members;
}

QByteArray Crlf(const QStringList& lines)
{
    // join puts the break between lines, so the second CRLF ends the last one. The conversion
    // comes last, so callers pass ordinary Unicode text.
    return ToCp932(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Short drives: a fuzzer mutates small inputs far faster than day-long ones.
loggergen::Script ShortTrack(bool satellites)
{
    loggergen::Script s;
    s.Satellites = satellites;
    s.at(loggergen::JapanTime(2024, 5, 20, 8, 0));
    s.drive(40, 0, 50).stop(20).button().drive(40, 50, 0).gap(4000).drive(30, 0, 30).duplicate();
    return s;
}

// Three days in a few minutes of records, with the counter near its wrap: over midnight into
// day 2, the recorder off for an hour within it, and day 3 starting at 00:10.
cardgen::Script ThreeDayCard(int kind)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = cardgen::Wall(2024, 5, 20, 23, 58);
    // The counter has 16 bits: six units after 65530 it passes 65535 and starts again at 0.
    s.StartDistance = 65530;
    s.drive(60, 0, 40).event(24).stop(30).toll(1, 2, 800).drive(60, 40, 0).event(25);
    s.gap(3600).drive(30, 0, 20).event(7).stop(20).event(8);
    // The gap is computed from the script's current time, so day 3 starts at 00:10 even if the
    // steps before it change length. It is a statement of its own because now() must already
    // include the steps above.
    s.gap(int(s.now().secsTo(cardgen::Wall(2024, 5, 22, 0, 10))));
    s.drive(40, 0, 30).rollCall(0, {{1, 1}}).drive(20, 30, 0);
    return s;
}

// Swaps the records i and j (from 0) of a file of fixed-size records.
void SwapRecords(const QString& path, int size, int i, int j)
{
    // A file that cannot be opened or is too short is left as it is, without a message; the seed
    // then equals the intact card.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return;
    QByteArray b = f.readAll();
    // The later record must be whole: swapping 10 and 60 at 20 bytes each needs (60 + 1) * 20 =
    // 1220 bytes.
    if (b.size() < (std::max(i, j) + 1) * size)
        return;
    // Record i is copied first, since the next line overwrites it.
    const QByteArray a = b.mid(i * size, size);
    b.replace(i * size, size, b.mid(j * size, size));
    b.replace(j * size, size, a);
    // Reading left the position at the end; without the seek the file would be appended to itself.
    // The size is unchanged, so nothing has to be cut off.
    f.seek(0);
    f.write(b);
}

// Writes a 16-bit little-endian value at `offset` of the file.
void PutCounter(const QString& path, qint64 offset, uint16_t value)
{
    // ReadWrite keeps the contents, where WriteOnly alone would empty the file. The low byte goes
    // first: 0x8000 is written as 00 80.
    QFile f(path);
    if (f.open(QIODevice::ReadWrite) && f.seek(offset)) {
        const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
        f.write(bytes, 2);
    }
}

// The shapes of cards users have, intact and damaged, so that the replay and the fuzzer start
// from every path of the chart readers: stray bytes, a later file missing or empty, a cut on
// and inside a record, a 10-second file cut or missing, records out of order, a counter spike,
// a fuel value no engine burns, a stuck counter, a gap while moving, tolls no gate charges, a
// header end far past the records.
void CardShapeSeeds()
{
    for (int kind : {0, 1}) {
        // Record size of the first chart file. The offsets below are multiples of it, so the same
        // damage hits the same record number in both kinds.
        const int rec = kind == 0 ? 20 : 32;
        const QString one1 = kind == 0 ? QStringLiteral("chart/Data1.dat") : QStringLiteral("chart/Data01.dat");
        const QString one2 = kind == 0 ? QStringLiteral("chart/Data2.dat") : QStringLiteral("chart/Data02.dat");
        // Works on the path without opening the file; a size below the present one cuts the tail
        // off.
        const auto resize = [](const QString& path, qint64 size) { QFile(path).resize(size); };
        struct Shape {
            const char* name;
            std::function<void(const QDir&)> damage;
        };
        // The functions hold references to the locals of this pass (one1, one2, rec, counted), so
        // they have to run before the pass ends, as the loop at its foot does. "days" changes
        // nothing and gives the intact card.
        std::vector<Shape> shapes = {
            {"days", [](const QDir&) {}},
            {"stray-bytes", [&](const QDir& d) {
                 QFile f(d.filePath(one1));
                 if (f.open(QIODevice::Append))
                     f.write("1234567", 7);
             }},
            {"later-missing", [&](const QDir& d) { QFile::remove(d.filePath(one2)); }},
            {"later-empty", [&](const QDir& d) { resize(d.filePath(one2), 0); }},
            {"cut-on-record", [&](const QDir& d) { resize(d.filePath(one1), 100 * rec); }},
            {"cut-in-record", [&](const QDir& d) { resize(d.filePath(one1), 100 * rec + 9); }},
        };
        // The file that holds the distance counter: for kind 0 it is at byte 2 of the 20-byte
        // chart record, for kind 1 at byte 0 of the 16-byte record of the 10-second file.
        const QString counted = kind == 0 ? one1 : QStringLiteral("chart/Data10_01.dat");
        // Kind 1 has two chart files for the same time, so both get records out of order, each
        // with its own record size.
        shapes.push_back({"out-of-order", [&](const QDir& d) {
                              SwapRecords(d.filePath(one1), rec, 10, 60);
                              if (kind == 1)
                                  SwapRecords(d.filePath(QStringLiteral("chart/Data10_01.dat")), 16, 2, 5);
                          }});
        // Hits the fourth record: 20 * 3 + 2 = byte 62 for kind 0, 16 * 3 + 0 = byte 48 for kind
        // 1. The records around it keep their values, so the counter jumps to 32896 and back.
        shapes.push_back({"counter-spike", [&](const QDir& d) { PutCounter(d.filePath(counted), (kind == 0 ? rec : 16) * 3 + (kind == 0 ? 2 : 0), 0x8080); }});
        // A fuel value no engine burns, a distance counter stuck while driving, and five records
        // missing while moving up to midnight.
        shapes.push_back({"fuel-top", [&](const QDir& d) {
                              // The field lies at byte 8 of the record for kind 0 and byte 4 for
                              // kind 1, so the write goes to 30 * 20 + 8 = 608 or 30 * 32 + 4 =
                              // 964. As a little-endian signed number the four bytes are
                              // 2147483647.
                              QFile f(d.filePath(one1));
                              if (f.open(QIODevice::ReadWrite) && f.seek(30 * rec + (kind == 0 ? 8 : 4)))
                                  f.write("\xff\xff\xff\x7f", 4);
                          }});
        shapes.push_back({"stuck-counter", [&](const QDir& d) {
                              // Gives the same value to records 3 to 39 for kind 0 and 3 to 8 for
                              // kind 1, whose records stand for ten seconds instead of one; the
                              // upper bound differs so that the run stays within the first day's
                              // file.
                              for (int r = 3; r < (kind == 0 ? 40 : 9); ++r)
                                  PutCounter(d.filePath(counted), (kind == 0 ? rec : 16) * r + (kind == 0 ? 2 : 0), 0x8000);
                          }});
        shapes.push_back({"moving-gap-at-midnight", [&](const QDir& d) {
                              QFile f(d.filePath(one1));
                              // With a record a second, 23:58 to midnight makes 120 records.
                              // Smaller files are left alone, since the block to remove would not
                              // be there.
                              if (f.open(QIODevice::ReadWrite) && f.size() >= 120 * rec) {
                                  QByteArray b = f.readAll();
                                  // Takes out records 115 to 119, the seconds 23:59:55 to
                                  // 23:59:59; for kind 0 these are bytes 2300 to 2399.
                                  b.remove(115 * rec, 5 * rec);
                                  // The file gets shorter, so it is emptied first. resize leaves
                                  // the position where reading ended, and a write there would put
                                  // a run of zero bytes in front; hence the seek.
                                  f.resize(0);
                                  f.seek(0);
                                  f.write(b);
                              }
                          }});
        // One amount of a thousand million and one below zero, dated within the first minute of
        // day 2 so that they fall inside the drive. Append keeps the card's own toll in front of
        // them.
        shapes.push_back({"huge-tolls", [](const QDir& d) {
                              QFile f(d.filePath(QStringLiteral("events/etcevent.dat")));
                              if (f.open(QIODevice::Append))
                                  f.write("101,0,2024/05/21 00:00:30,1,3,0,0,0,1000000000,0\r\n"
                                          "101,0,2024/05/21 00:00:40,1,4,0,0,0,-1200,0\r\n");
                          }});
        // Replaces the whole header. The first line repeats the Start of ThreeDayCard, so the end
        // date alone is out of line; change both together.
        shapes.push_back({"far-header-end", [](const QDir& d) {
                              QFile f(d.filePath(QStringLiteral("events/header.dat")));
                              if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                                  f.write("2024/05/20 23:58:00,101,201,0\r\n2099/01/01 00:00:00,101,201,0\r\n");
                          }});
        shapes.push_back({"stray-bytes-before", [&](const QDir& d) {
                              QFile f(d.filePath(one1));
                              QByteArray bytes;
                              if (f.open(QIODevice::ReadOnly))
                                  bytes = f.readAll();
                              // An open QFile refuses a second open, so it is closed before being
                              // opened again for writing.
                              f.close();
                              // Three bytes are less than a record, so every record behind them
                              // starts off its boundary. The length is given because the bytes are
                              // data, not text.
                              if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                                  f.write(QByteArray("\x55\xaa\x01", 3) + bytes);
                          }});
        // QFile::rename does not replace an existing file, so the swap needs a third name. That
        // name is gone after the last step; a file left under it would end up in the bundle.
        shapes.push_back({"days-swapped", [&](const QDir& d) {
                              const QString a = d.filePath(one1), b = d.filePath(one2), t = a + QStringLiteral(".swap");
                              QFile::rename(a, t);
                              QFile::rename(b, a);
                              QFile::rename(t, b);
                          }});
        // "inf" is not a finite number, and 1e999 is beyond the range of a double, which ends near
        // 1.8e308.
        shapes.push_back({"unreadable-tolls", [](const QDir& d) {
                              QFile f(d.filePath(QStringLiteral("events/etcevent.dat")));
                              if (f.open(QIODevice::Append))
                                  f.write("101,0,2024/05/21 00:00:30,1,3,0,0,0,inf,0\r\n"
                                          "101,0,2024/05/21 00:00:40,1,4,0,0,0,1e999,0\r\n");
                          }});
        // Every line file written again after itself, the route's first records again after its
        // last, and a toll line whose gate and driver are beyond their fields.
        shapes.push_back({"written-twice", [](const QDir& d) {
                              for (const char* name : {"events/event.dat", "events/etcevent.dat", "events/callevent.dat", "route1.dat"}) {
                                  QFile f(d.filePath(QLatin1String(name)));
                                  if (!f.open(QIODevice::ReadWrite))
                                      continue;
                                  const QByteArray bytes = f.readAll();
                                  // Reading left the position at the end, so this appends.
                                  // "route1.dat" is the one name here that begins with 'r': it
                                  // gets its first five 16-byte records again, 80 bytes, while the
                                  // line files are doubled whole.
                                  f.write(name[0] == 'r' ? bytes.left(5 * 16) : bytes);
                              }
                              QFile f(d.filePath(QStringLiteral("events/etcevent.dat")));
                              // Added after the loop has doubled the file, so this line stands
                              // once. 12345678901 does not fit in 32 bits, whose largest unsigned
                              // value is 4294967295.
                              if (f.open(QIODevice::Append))
                                  f.write("101,0,2024/05/21 00:00:30,99999999,3,0,0,0,800,12345678901\r\n");
                          }});
        // Kind 1 alone, as these shapes damage its 10-second file. 16 + 5 bytes leave one whole
        // record and a piece of the second.
        if (kind == 1) {
            shapes.push_back({"ten-cut", [&](const QDir& d) { resize(d.filePath(QStringLiteral("chart/Data10_01.dat")), 16 + 5); }});
            shapes.push_back({"ten-missing", [](const QDir& d) { QFile::remove(d.filePath(QStringLiteral("chart/Data10_01.dat"))); }});
        }
        for (const Shape& shape : shapes) {
            // A new folder for each shape, so no damage carries over into the next. It is removed
            // at the end of the pass, after the bundle has been read from it.
            QTemporaryDir dir;
            cardgen::WriteCardFolder(ThreeDayCard(kind), dir.path());
            shape.damage(QDir(dir.path()));
            Seed(QStringLiteral("card_folder"), QStringLiteral("kind%1-%2").arg(kind).arg(QLatin1String(shape.name)),
                 fuzz::JoinBundle(fuzz::ReadFolder(dir.path())));
        }
    }
}

void CardSeeds()
{
    // One drive written as each kind: first the intact folder, then damaged forms made in that
    // same folder, so the intact seed has to be taken before any damage.
    for (int kind : {0, 1, 90}) {
        cardgen::Script s;
        s.DataKind = kind;
        s.Start = cardgen::Wall(2024, 5, 20, 23, 58);
        s.drive(60, 0, 40).event(51).stop(30).toll(1, 2, 800).drive(60, 40, 0).gap(120).rollCall(0, {{1, 1}});
        s.drive(30, 0, 20);
        QTemporaryDir dir;
        cardgen::WriteCardFolder(s, dir.path());
        Seed(QStringLiteral("card_folder"), QStringLiteral("kind%1").arg(kind), fuzz::JoinBundle(fuzz::ReadFolder(dir.path())));
        if (kind == 90) {
            // A header distance beyond any drive.
            for (const char* distance : {"1e20", "inf", "4294967296"}) {
                // The header's times match the script: 60 + 30 + 60 + 120 + 30 seconds are five
                // minutes from 23:58:00, so the last second is 00:02:59. The distances are out of
                // range in different ways: 1e20 exceeds a 64-bit integer, 4294967296 is one more
                // than 32 bits hold, and inf is no finite number.
                QFile f(dir.filePath(QStringLiteral("DataHeader.txt")));
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    f.write(Crlf({QStringLiteral("2024/05/20 23:58:00"), QStringLiteral("2024/05/21 00:02:59"),
                                  QLatin1String(distance)}));
                // Writes out what QFile still buffers; ReadFolder opens the file anew and could
                // otherwise find it empty.
                f.close();
                Seed(QStringLiteral("card_folder"), QStringLiteral("kind90-distance-%1").arg(QLatin1String(distance)),
                     fuzz::JoinBundle(fuzz::ReadFolder(dir.path())));
            }
            // Kind 90 is done here; the cut below is for the event and route files of the other
            // kinds.
            continue;
        }
        // Pulled out while being written: the last event line without its end, the route at half.
        for (const char* name : {"events/event.dat", "route1.dat"}) {
            QFile f(dir.filePath(QLatin1String(name)));
            // The -1 keeps the cut off a record boundary in the route's 16-byte records: 160 bytes
            // become 79, which is four records and 15 bytes.
            f.resize(f.size() / 2 - 1);
        }
        Seed(QStringLiteral("card_folder"), QStringLiteral("kind%1-cut").arg(kind), fuzz::JoinBundle(fuzz::ReadFolder(dir.path())));
    }
    CardShapeSeeds();
}

// Every damaged card and track the readers' property tests found, as those tests write them.
void FoundCardSeeds()
{
    // The number comes from the place in the list, so inserting a case renames the seeds after it.
    // It starts again for the tracks, which go to another target.
    int n = 0;
    for (const carddamage::FoundCase& f : carddamage::FoundCases()) {
        QTemporaryDir dir;
        carddamage::WriteCase(f.Case, dir.path());
        Seed(QStringLiteral("card_folder"), QStringLiteral("found-%1-%2").arg(++n).arg(QLatin1String(f.Property)),
             fuzz::JoinBundle(fuzz::ReadFolder(dir.path())));
    }
    n = 0;
    for (const loggerdamage::FoundCase& f : loggerdamage::FoundCases()) {
        QTemporaryDir dir;
        loggerdamage::WriteCase(f.Case, dir.path());
        // The leading 1 marks records with satellites, as in TrackSeeds, and has to agree with the
        // `true` given to TrackFileName.
        Seed(QStringLiteral("track_file"), QStringLiteral("found-%1-%2").arg(++n).arg(QLatin1String(f.Property)),
             QByteArray(1, '\1') + ReadAll(dir.filePath(TrackFileName(true))));
    }
}

void TrackSeeds()
{
    // The first byte tells the target which record form follows: 1 with satellites, 0 without. It
    // must match the form ShortTrack was asked for.
    for (bool sat : {false, true}) {
        QTemporaryDir dir;
        const loggergen::Written w = loggergen::WriteTrackFolder(ShortTrack(sat), dir.path());
        Seed(QStringLiteral("track_file"), sat ? QStringLiteral("sat") : QStringLiteral("plain"),
             QByteArray(1, sat ? '\1' : '\0') + ReadAll(w.File));
    }
    // Fixes out of time order: pairs swapped, a block reversed, one misdated either way, and a
    // wrapped log (the later drive written first).
    QTemporaryDir dir;
    const std::vector<TrackPoint> drive = loggergen::WriteTrackFolder(ShortTrack(true), dir.path()).Records;
    // The edits below index records up to 60 without a check, so ShortTrack must keep giving more
    // than 60 of them.
    const size_t n = drive.size();
    // Encodes the records in the order given, without sorting, behind the byte that marks the
    // satellite form; that is how the disorder reaches the file.
    auto bytes = [](const std::vector<TrackPoint>& records) {
        QByteArray b(1, '\1');
        for (const TrackPoint& p : records) {
            char r[kTrackRecordSizeSat];
            EncodeTrackRecord(p, true, r);
            b.append(r, kTrackRecordSizeSat);
        }
        return b;
    };
    // Each edit starts again from the untouched drive, so a seed shows one kind of disorder.
    std::vector<TrackPoint> r = drive;
    // Swaps 10 with 11, 25 with 26, 40 with 41 and so on; the i + 1 < n test keeps the partner
    // inside the list.
    for (size_t i = 10; i + 1 < n; i += 15)
        std::swap(r[i], r[i + 1]);
    Seed(QStringLiteral("track_file"), QStringLiteral("swapped-pairs"), bytes(r));
    r = drive;
    // The end is exclusive: records 20 to 24 are turned round and 22 stays in place.
    std::reverse(r.begin() + 20, r.begin() + 25);
    Seed(QStringLiteral("track_file"), QStringLiteral("reversed-five"), bytes(r));
    r = drive;
    // Time counts days, so 2.0 / 24 is two hours: record 30 goes back and record 60 forward, while
    // their neighbours keep their times.
    r[30].Time -= 2.0 / 24;
    r[60].Time += 2.0 / 24;
    Seed(QStringLiteral("track_file"), QStringLiteral("misdated"), bytes(r));
    // With 101 records, 50 to 100 come first and 0 to 49 after them, so time falls back once, at
    // the join.
    r.assign(drive.begin() + long(n / 2), drive.end());
    r.insert(r.end(), drive.begin(), drive.begin() + long(n / 2));
    Seed(QStringLiteral("track_file"), QStringLiteral("wrapped"), bytes(r));
}

void FlashSeeds()
{
    loggergen::FlashOptions plain;
    Seed(QStringLiteral("flash_image"), QStringLiteral("one-sector"), loggergen::WriteFlashImage(ShortTrack(true), plain).Bytes);
    // Starts in the basic format and changes to the one with satellites at 60, so a decoder has to
    // switch record layout within the log. The script has no satellites to match the starting
    // format.
    loggergen::FlashOptions change;
    change.Format = kMtkFormatBasic;
    change.UnitMarkerEvery = 25;
    change.FormatChangeAt = 60;
    change.NewFormat = kMtkFormatSatellites;
    Seed(QStringLiteral("flash_image"), QStringLiteral("format-change"), loggergen::WriteFlashImage(ShortTrack(false), change).Bytes);
    // The image is built afresh because TruncateImage changes the one it is given.
    loggergen::FlashImage cut = loggergen::WriteFlashImage(ShortTrack(true), plain);
    loggergen::TruncateImage(cut, 3000);
    Seed(QStringLiteral("flash_image"), QStringLiteral("truncated"), cut.Bytes);

    // The log going on in a second sector in another format; and the same image with a first
    // header no logger writes, so that the format is taken from the second sector's header.
    const std::vector<LogPoint> points = ShortTrack(true).Points;
    loggergen::FlashBuilder two(kMtkFormatSatellites);
    // Both loops split at the same index, so each point is recorded once; with an odd count the
    // second sector gets the extra one.
    const size_t half = points.size() / 2;
    for (size_t i = 0; i < half; ++i)
        two.record(points[i]);
    // The order matters: the format is changed before the sector is, so the points after this line
    // are written in the basic format in the new sector.
    two.changeFormat(kMtkFormatBasic).nextSector().unitMarker();
    for (size_t i = half; i < points.size(); ++i)
        two.record(points[i]);
    QByteArray image = two.build().Bytes;
    Seed(QStringLiteral("flash_image"), QStringLiteral("two-sectors"), image);
    // Sets one bit and leaves the others of byte 5 as they were. It changes the image in place, so
    // the undamaged one is seeded first.
    image[5] = char(image[5] | 0x40);   // a field bit no logger has
    Seed(QStringLiteral("flash_image"), QStringLiteral("damaged-first-header"), image);
}

void ReplySeeds()
{
    const QString t = QStringLiteral("logger_replies");
    Seed(t, QStringLiteral("tank-dump"), QByteArray(1, '\0') + tankgen::WriteTankDump(ShortTrack(false)).Bytes);
    Seed(t, QStringLiteral("tank-dump-open"), QByteArray(1, '\0') + tankgen::WriteTankDump(ShortTrack(false), false).Bytes);
    // Takes sentence bodies and lets FrameLoggerSentence complete them, so a body can be changed
    // here without working out its framing by hand. The sentences follow each other in one input.
    auto lines = [](const QStringList& bodies) {
        QByteArray out;
        for (const QString& b : bodies)
            out += FrameLoggerSentence(b).toLatin1();
        return out;
    };
    // Selector byte: odd, the step in bits 1..6 (its fields are the reply's), address sector in bit 7.
    Seed(t, QStringLiteral("ack-step1"), QByteArray(1, char(1 | 1 << 1)) + lines({QStringLiteral("$PMTK001,182,2,3")}));
    // << binds before |, so this is 39 * 2 + 1 = 79. In the same way step 1 gives 3 and step 8
    // gives 17. Six bits hold steps up to 63, and bit 7 stays 0 in all three.
    Seed(t, QStringLiteral("query-step39"), QByteArray(1, char(1 | 39 << 1)) + lines({QStringLiteral("$PMTK182,3,3,10")}));
    Seed(t, QStringLiteral("memory-step8"), QByteArray(1, char(1 | 8 << 1)) +
         lines({QStringLiteral("$PMTK182,8,00000000,FFFFabcd0102"), QStringLiteral("$PMTK182,8,00000800,AAAAAAAA"),
                QStringLiteral("$PMTK001,182,7,3")}));
}

void FrameSeeds()
{
    const QString t = QStringLiteral("kvx_frame");
    Seed(t, QStringLiteral("read"),
         kvx::BuildRequestFrame({QStringLiteral("read"), QStringLiteral("C:\\Work\\1"), QStringLiteral("101"),
                                 QStringLiteral("201"), QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("1")}));
    // The byte 0xFF goes in after the first seven bytes of the frame, so the frame is broken
    // inside and not at its edge. A whole "end" frame follows directly, giving one input with two
    // frames.
    Seed(t, QStringLiteral("split-end"),
         kvx::BuildRequestFrame({QStringLiteral("read"), QStringLiteral("D:\\カード")}).insert(7, char(0xFF))
             + kvx::BuildRequestFrame({QStringLiteral("end")}));
    // Two reply records of different types back to back, the first with Japanese text.
    Seed(t, QStringLiteral("replies"),
         kvx::BuildJRecord(QStringLiteral("C:\\Work\\1"), 101, 1, 91, QStringLiteral("GPSデータが空です"), true)
             + kvx::BuildIRecord({11, 12}, 101));
}

void SettingsSeeds()
{
    const QString t = QStringLiteral("settings_file");
    // Shapes a line reader can trip over: a quoted value, a second "=" inside a value, spaces
    // around key and value, Japanese text in a path, and sections with backslashes in their names.
    Seed(t, QStringLiteral("settings"),
         Crlf({QStringLiteral("[Config]"), QStringLiteral("DBPort=5432"), QStringLiteral("DBEngine=1"),
               QStringLiteral("[other\\zizodazuda\\Login]"), QStringLiteral("DBN=\"zz\""), QStringLiteral("UID=office"),
               QStringLiteral("[other\\zizodazuda\\Path]"), QStringLiteral("WorkPath=C:\\作業"), QStringLiteral("x=1=2"),
               QStringLiteral("[other\\KVX\\Setting]"), QStringLiteral("DataSep=3600"), QStringLiteral("  DayMode = 0 ")}));
    // The same section twice in different case with the same key, a heading without its closing
    // bracket, and a key without "=".
    Seed(t, QStringLiteral("related-product"),
         Crlf({QStringLiteral("; comment"), QStringLiteral("[MAP]"), QStringLiteral("MapDir=C:\\Map"),
               QStringLiteral("[map]"), QStringLiteral("MapDir=second"), QStringLiteral("[Adr"), QStringLiteral("AdrDir")}));
}

void MasterSeeds()
{
    const QString t = QStringLiteral("master_csv");
    // The quoted fields carry what plain splitting gets wrong: a comma, a doubled quote and a line
    // break inside a field. Other rows have empty fields or an ID written as &H10.
    const QStringList rows[6] = {
        {QStringLiteral("1,大型"), QStringLiteral("2,\"小型,冷凍\"")},
        {QStringLiteral("1,本社"), QStringLiteral("2,営業所")},
        {QStringLiteral("1,5,品川500あ1234,1,1,1,標準,0"), QStringLiteral("&H10,6,品川500あ1235,2,1,2,,1")},
        {QStringLiteral("1,山田,1"), QStringLiteral("2,\"佐藤\"\"次郎\",1")},
        {QStringLiteral("1,本社,ホンシャ,東京都千代田区,N35.404032,E139.461429,1"),
         QStringLiteral("2,\"倉庫\r\n北\",ソウコ,東京都港区,N35.393000,E139.443000,0")},
        {QStringLiteral("1,A,B,C,D"), QStringLiteral("2,荷積み,荷卸し,,")},
    };
    // The heading lines the master export writes.
    const QString headings[6] = {
        QStringLiteral("車種ID,車種名"), QStringLiteral("所属ID,所属名"),
        QStringLiteral("車両ID,車両No,登録番号,車種ID,所属ID,乗務員ID,評価テンプレートID,BBフラグ"),
        QStringLiteral("乗務員ID,乗務員名,所属ID"), QStringLiteral("場所ID,場所名,フリガナ,住所,緯度,経度,交差点情報"),
        QStringLiteral("乗務員ID,ボタン名称"),
    };
    // The rows and headings are paired by index, so the two arrays must keep the same order. The
    // selector byte is i while the name carries 84 + i: the vehicle file, i = 2, is "type86" and
    // starts with byte 2.
    for (int i = 0; i < 6; ++i) {
        QStringList lines{headings[i]};
        lines << rows[i];
        Seed(t, QStringLiteral("type%1").arg(84 + i), QByteArray(1, char(i)) + Crlf(lines));
    }
    const QString gis = QStringLiteral("gis_file");
    // The selector is 0 for the block file and 1 for the district file. One row is quoted and the
    // other is not, so both ways of writing a field are covered.
    Seed(gis, QStringLiteral("block"), QByteArray(1, '\0') +
         Crlf({QStringLiteral("都道府県名,市区町村名,大字・丁目名,街区符号・地番,座標系番号,Ｘ座標,Ｙ座標,緯度,経度,住居表示フラグ,代表フラグ,更新前履歴フラグ,更新後履歴フラグ"),
               QStringLiteral("\"東京都\",\"千代田区\",\"丸の内一丁目\",\"1\",\"9\",\"-35000.0\",\"-8000.0\",\"35.681\",\"139.767\",\"1\",\"1\",\"0\",\"0\""),
               QStringLiteral("東京都,千代田区,丸の内一丁目,2,9,-35001.0,-8001.0,35.682,139.768,1,0,0,0")}));
    Seed(gis, QStringLiteral("district"), QByteArray(1, '\1') +
         Crlf({QStringLiteral("都道府県コード,都道府県名,市区町村コード,市区町村名,大字町丁目コード,大字町丁目名,緯度,経度,原典資料コード,大字・字・丁目区分コード"),
               QStringLiteral("13,東京都,13101,千代田区,131010001,丸の内一丁目,35.681,139.767,1,1")}));
}

void ExportSeeds()
{
    const QString t = QStringLiteral("export_folder");
    // The head of PostgreSQL's binary COPY format: an 11-byte signature, then flags and extension
    // length, both zero, 19 bytes in all. Lengths are given because a zero byte would end a plain
    // C string.
    const QByteArray copyHead = QByteArray("PGCOPY\n\xff\r\n\0", 11) + QByteArray(8, '\0');
    // Big-endian: a field count of 1 in two bytes, a length of 4 in four, and the value 7 in four,
    // which makes 10 bytes.
    const QByteArray copyRow = QByteArray("\0\x01\0\0\0\x04\0\0\0\x07", 10);
    // A field count of -1 ends the data.
    const QByteArray trailer("\xff\xff", 2);
    // A well-formed folder, with one row in Places and none in Trucks. The file names match the
    // tables the export target asks for.
    Seed(t, QStringLiteral("loose"),
         fuzz::JoinBundle({{QStringLiteral("BackupInfo.txt"), ToCp932(QStringLiteral("2024/05/20 10:00:00,zz,エクスポート\r\n"))},
                           {QStringLiteral("Places.data"), copyHead + copyRow + trailer},
                           {QStringLiteral("Trucks.data"), copyHead + trailer}}));
    // A description that stops after the date, and a table file cut at byte 15, after the flags
    // and before the extension length, so the head itself is incomplete.
    Seed(t, QStringLiteral("damaged"),
         fuzz::JoinBundle({{QStringLiteral("BackupInfo.txt"), QByteArray("2024/05/20")},
                           {QStringLiteral("Places.data"), copyHead.left(15)}}));
}

void WorkbookSeeds()
{
    QTemporaryDir dir;
    Workbook book;
    Worksheet& first = book.addSheet(QStringLiteral("日報"));
    first.setValue(1, 1, QStringLiteral("乗務員"));
    first.setValue(2, 1, 12.5);
    first.setValue(QStringLiteral("C3"), QStringLiteral("=A2*2"));
    // The empty QVariant puts a cell without a value inside a block of filled ones.
    first.setValues(4, 1, {{1, 2, 3}, {QStringLiteral("a"), QStringLiteral("b"), QVariant()}});
    Worksheet& second = book.addSheet(QStringLiteral("Sheet2"));
    // The last cell an xlsx sheet can have: column 16384, row 1048576. A reader that sizes a sheet
    // by its last used cell gets the largest one here.
    second.setValue(QStringLiteral("XFD1048576"), 1);
    book.setDefinition(QStringLiteral("DailyReport"));
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QString error;
    // A book that cannot be saved ends the run, as a failed Seed does; otherwise an empty file
    // would be stored as a seed.
    if (!book.save(path, &error)) {
        std::fprintf(stderr, "workbook: %s\n", qPrintable(error));
        std::exit(1);
    }
    Seed(QStringLiteral("workbook"), QStringLiteral("two-sheets"), QByteArray(1, '\0') + ReadAll(path));
    // First byte 0 means a whole file, 1 its members as a bundle. In the second form a changed
    // byte lands in a member's own content instead of in the zip's packed data.
    Seed(QStringLiteral("workbook"), QStringLiteral("two-sheets-members"), QByteArray(1, '\1') + fuzz::JoinBundle(Unzip(path)));

    // A sheet of 100,000 merged pairs (a file of some hundred kilobytes): each block is checked
    // against those stored before it, which must not grow by the square.
    Workbook merged;
    Worksheet& pairs = merged.addSheet(QStringLiteral("Sheet1"));
    // Two blocks a row, none overlapping: row 1 has columns 1 to 2 and 3 to 4. Checking each block
    // against all earlier ones would take 100000 * 99999 / 2, about five thousand million
    // comparisons.
    for (int row = 1; row <= 50000; ++row) {
        pairs.merge({row, 1, row, 2});
        pairs.merge({row, 3, row, 4});
    }
    const QString mergedPath = dir.filePath(QStringLiteral("merged.xlsx"));
    if (!merged.save(mergedPath, &error)) {
        std::fprintf(stderr, "workbook: %s\n", qPrintable(error));
        std::exit(1);
    }
    Seed(QStringLiteral("workbook"), QStringLiteral("many-merges"), QByteArray(1, '\0') + ReadAll(mergedPath));

    // A sheet with a drawing part: a text box and a picture, as an office places them.
    Workbook drawn;
    Worksheet& drawnSheet = drawn.addSheet(QStringLiteral("Sheet1"));
    drawnSheet.setValue(1, 1, QStringLiteral("見出し"));
    // Declared again in both fragments below, because each is handed over as a piece of XML of its
    // own and has to name its prefixes itself.
    const QByteArray namespaces = "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                                  "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    SheetDrawing box;
    box.Type = SheetDrawing::Kind::TextBox;
    box.FromRow = 2, box.FromColumn = 2, box.ToRow = 4, box.ToColumn = 4, box.ToX = 12.5;
    box.EditAs = QStringLiteral("absolute");
    // Sizes are in EMU, 360000 to the centimetre and 12700 to the point: the box is 4 by 1.2 cm
    // with a line of 1 point. The font size counts hundredths, so 1200 is 12 points. The text is
    // spelled out as UTF-8 bytes.
    box.Xml = "<xdr:sp " + namespaces + "><xdr:nvSpPr><xdr:cNvPr id=\"0\" name=\"box\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr>"
              "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1440000\" cy=\"432000\"/></a:xfrm>"
              "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"ffff00\"/></a:solidFill>"
              "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"ff0000\"/></a:solidFill></a:ln></xdr:spPr>"
              "<xdr:txBody><a:bodyPr anchor=\"ctr\"/><a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr sz=\"1200\" b=\"1\"/>"
              "<a:t>\xe7\xa4\xbe\xe5\xa4\x96\xe7\xa7\x98</a:t></a:r></a:p></xdr:txBody></xdr:sp>";
    drawnSheet.addDrawing(box);
    SheetDrawing logo;
    logo.Type = SheetDrawing::Kind::Picture;
    logo.FromRow = 6, logo.FromColumn = 1, logo.ToRow = 8, logo.ToColumn = 2;
    logo.EditAs = QStringLiteral("oneCell");
    // The XML names its image through kDrawingMediaId, while the image bytes travel separately in
    // Media.
    logo.Xml = "<xdr:pic " + namespaces + "><xdr:nvPicPr><xdr:cNvPr id=\"1\" name=\"logo\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
               "<xdr:blipFill><a:blip r:embed=\"" + QByteArray(kDrawingMediaId) + "\"/><a:stretch/></xdr:blipFill>"
               "<xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>";
    {
        // The buffer writes straight into logo.Media. The braces end its life before the drawing
        // is added, so the bytes are complete and no longer in use by it.
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QBuffer buffer(&logo.Media);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    logo.MediaExtension = QStringLiteral("png");
    drawnSheet.addDrawing(logo);
    const QString drawnPath = dir.filePath(QStringLiteral("drawn.xlsx"));
    if (!drawn.save(drawnPath, &error)) {
        std::fprintf(stderr, "workbook: %s\n", qPrintable(error));
        std::exit(1);
    }
    Seed(QStringLiteral("workbook"), QStringLiteral("drawings"), QByteArray(1, '\0') + ReadAll(drawnPath));
    Seed(QStringLiteral("workbook"), QStringLiteral("drawings-members"), QByteArray(1, '\1') + fuzz::JoinBundle(Unzip(drawnPath)));

    // A small book whose directory states a huge size for its sheet (its own header states the
    // true one).
    const QString statedPath = dir.filePath(QStringLiteral("stated.xlsx"));
    // The edit runs only once the book is saved. 0xFFFFFFF0 is 4294967280, just under 4 GiB, and
    // stays short of 0xFFFFFFFF, which zip uses to say that the size is stored in a 64-bit field.
    if (!book.save(statedPath, &error) || !StateMemberSize(statedPath, QStringLiteral("xl/worksheets/sheet1.xml"), 0xFFFFFFF0u)) {
        std::fprintf(stderr, "workbook: cannot write the book whose directory states a huge size for its sheet\n");
        std::exit(1);
    }
    Seed(QStringLiteral("workbook"), QStringLiteral("stated-huge-size"), QByteArray(1, '\0') + ReadAll(statedPath));
}
} // namespace

// Returns 2 for wrong arguments and 0 when the seeds are written; a failure in between exits with
// 1 from the place where it happens.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // Deletes everything under OUT, so seeds that are no longer made do not linger. OUT must
    // therefore be a folder that holds nothing else, and this has to come before the first seeder.
    QDir(g_out).removeRecursively();
    CardSeeds();
    FoundCardSeeds();
    TrackSeeds();
    FlashSeeds();
    ReplySeeds();
    FrameSeeds();
    SettingsSeeds();
    MasterSeeds();
    ExportSeeds();
    WorkbookSeeds();
    std::printf("%d seeds in %s\n", g_written, qPrintable(g_out));
    return 0;
}
