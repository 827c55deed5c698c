// Generated cards of every shape a card can have, intact or damaged, through the readers and the
// statistics: an intact card is read whole without a word and its figures are those of its
// samples; a damaged one names each short or missing file, and its distance, driving time,
// maximum speed and speed bands agree with the samples it registers.
#include "fixtures/CardGenerator.h"
#include "server/calc/CalcData.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ServerConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Driving cycles from 21:00 of the first day to the early morning of day `days`. Day 2 begins
// with the recorder off (its first record at 00:10:00); later days run on over midnight.
cardgen::Script ShapeScript(int kind, int days)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = cardgen::Wall(2024, 5, 6, 21);
    const auto cycle = [&s] {
        s.stop(120).drive(60, 0, 70).event(65).drive(1500, 70, 70).drive(40, 70, 0).stop(300);
    };
    const auto secondsTo = [&s](const QDateTime& t) { return int(s.now().secsTo(t)); };
    if (days == 1) {
        while (s.totalSeconds() < 2 * 3600)
            cycle();
        return s;
    }
    const QDateTime day2 = cardgen::Wall(2024, 5, 7);
    while (secondsTo(day2) > 2100)
        cycle();
    s.stop(secondsTo(day2.addSecs(-120)));
    s.gap(secondsTo(day2.addSecs(600)));
    const QDateTime end = cardgen::Wall(2024, 5, 5 + days, 3);
    while (secondsTo(end) > 0)
        cycle();
    return s;
}

QString ChartFile(int kind, int page, bool tens)
{
    const QString two = QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'));
    if (tens)
        return QStringLiteral("chart/Data10_") + two + QStringLiteral(".dat");
    return QStringLiteral("chart/Data") + (kind == 0 ? QString::number(page) : two) + QStringLiteral(".dat");
}

struct Shape {
    std::string what;
    bool damaged = false;
    QStringList named;                         // files the notice must name
    std::function<void(const QString&)> apply; // changes the card folder
    int cutPage = 0;                           // the page that loses records (0: none)
};

qint64 Size(const QString& path)
{
    return QFileInfo(path).size();
}

void Resize(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.resize(size)) << path.toStdString();
}

void Append(const QString& path, int bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(bytes, '\x7f'));
}

std::vector<Shape> Shapes(int kind, int days)
{
    std::vector<Shape> out;
    out.push_back({"intact", false, {}, [](const QString&) {}});
    const int recSize = kind == 0 ? 20 : 32;
    for (bool tens : {false, true}) {
        if (tens && kind == 0)
            continue;
        const int size = tens ? 16 : recSize;
        for (int page : {1, days}) {
            const QString file = ChartFile(kind, page, tens);
            out.push_back({"stray bytes after " + file.toStdString(), false, {},
                           [file, size](const QString& dir) { Append(dir + u'/' + file, size / 2 + 1); }});
        }
        for (int page = 1; page <= days; ++page) {
            const QString file = ChartFile(kind, page, tens);
            // Ending on a record boundary, a one-second file shows no cut of its own: nothing is
            // told, the seconds after its last record are the recorder off. A 10-second file's
            // records ending before the speeds' are told either way.
            for (bool inside : {false, true})
                out.push_back({(inside ? "cut inside a record of " : "cut on a record boundary of ") + file.toStdString(),
                               true,
                               inside || tens ? QStringList{file} : QStringList{},
                               [file, size, inside](const QString& dir) {
                                   const QString path = dir + u'/' + file;
                                   Resize(path, Size(path) / size / 2 * size + (inside ? size / 2 : 0));
                               },
                               // A 10-second file cut alone keeps the speeds.
                               tens ? 0 : page});
        }
        if (days > 1) {
            const QString file = ChartFile(kind, 2, tens);
            out.push_back({"missing " + file.toStdString(), true, {file},
                           [file](const QString& dir) { QFile::remove(dir + u'/' + file); }, tens ? 0 : 2});
            out.push_back({"empty " + file.toStdString(), true, {file},
                           [file](const QString& dir) { Resize(dir + u'/' + file, 0); }, tens ? 0 : 2});
            // Day files are read by their records' dates: the second day's records under the
            // first day's name are the second day's, and the first day's are what was lost.
            const QString first = ChartFile(kind, 1, tens);
            out.push_back({"the first day's " + first.toStdString() + " lost, the second day's under its name", true,
                           {first + QStringLiteral("は 2024/05/07 の記録で、2024/05/06 の記録がありません")},
                           [file, first](const QString& dir) {
                               QFile::remove(dir + u'/' + first);
                               QFile::rename(dir + u'/' + file, dir + u'/' + first);
                           },
                           tens ? 0 : 1});
        }
    }
    if (kind == 1)
        out.push_back({"no 10-second file of the first day", true, {ChartFile(1, 1, true)},
                       [](const QString& dir) { QFile::remove(dir + u'/' + ChartFile(1, 1, true)); }});
    return out;
}

bool CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + fi.fileName();
        if (fi.isDir() ? !CopyFolder(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}

// Figures of the speeds a trip registered.
struct SpeedFigures {
    int drvTime = 0;
    int maxSpeed = 0;
    double km = 0;
};

void CheckShape(const cardgen::Written& w, const Shape& shape, const QString& folder)
{
    ServerConfig config;
    ServerTrip trip;
    ReadRequest& r = trip.Request;
    r.Folder = folder;
    QString message;
    int noData = 0;
    CheckOrvane(r);
    ASSERT_TRUE(ReadHeader(r, message)) << message.toStdString();
    ASSERT_TRUE(ReadEventData(r, config, trip.Events, trip.Calls, trip.Collections, trip.Disposals, trip.Warnings,
                              message))
        << message.toStdString();
    ASSERT_TRUE(ReadOpData(r, config, trip.Pages, trip.Events, trip.Warnings, message, noData)) << message.toStdString();
    ASSERT_TRUE(CalcData(config, r, trip.Pages, trip.Events, message)) << message.toStdString();
    const OperationDay& op = r.Ops[0];
    ASSERT_EQ(int(trip.Pages.size()) - 1, w.Pages);

    // What was registered: never a speed the card does not hold; every page but the damaged one whole.
    SpeedFigures reg;
    size_t k = 0;
    for (int p = 1; p <= w.Pages; ++p) {
        const SamplePage& pg = trip.Pages[size_t(p)];
        bool whole = true;
        for (int i = 1; i < int(pg.Speed.size()); ++i) {
            const QDateTime t = pg.RecStart.addSecs(i - 1);
            while (k < w.Samples.size() && w.Samples[k].Time < t)
                ++k;
            const bool sampled = k < w.Samples.size() && w.Samples[k].Time == t;
            const int speed = pg.Speed[size_t(i)];
            if (sampled && speed != w.Samples[k].Speed) {
                ASSERT_EQ(speed, 0) << "no made-up speed at " << t.toString(Qt::ISODate).toStdString();
                whole = false;
            }
            reg.drvTime += speed > 0;
            reg.maxSpeed = std::max(reg.maxSpeed, speed);
            reg.km += speed / 3600.0;
        }
        if (p != shape.cutPage)
            EXPECT_TRUE(whole) << "page " << p << " lost sound records";
        else
            EXPECT_FALSE(whole) << "page " << p << " kept records after its cut";
    }

    if (!shape.damaged) {
        EXPECT_TRUE(r.ReaderNotice.isEmpty()) << r.ReaderNotice.toStdString();
        SpeedFigures card;
        for (const cardgen::Sample& s : w.Samples) {
            card.drvTime += s.Speed > 0;
            card.maxSpeed = std::max(card.maxSpeed, s.Speed);
        }
        EXPECT_EQ(reg.drvTime, card.drvTime);
        EXPECT_EQ(reg.maxSpeed, card.maxSpeed);
        EXPECT_NEAR(op.Distance, w.Samples.back().Distance / 10.0, 0.05);
    } else {
        for (const QString& file : shape.named)
            EXPECT_TRUE(r.ReaderNotice.contains(file)) << r.ReaderNotice.toStdString();
    }
    EXPECT_EQ(op.DrvTime, reg.drvTime);
    EXPECT_EQ(op.MaxSpeed, reg.maxSpeed);
    const double bands = op.Dist0 + op.Dist20 + op.Dist40 + op.Dist60 + op.Dist80;
    EXPECT_NEAR(bands, reg.km, 0.01);
    // The counter starts at 0: the distance is what the registered speeds drive (the counter
    // counts whole tenths; kind 1 keeps it per 10 seconds).
    EXPECT_NEAR(op.Distance, reg.km, 0.35);

    // The event file is a channel of its own: every sudden acceleration it holds is registered
    // and counted, whatever the chart files lost.
    int acc = 0;
    for (size_t i = 1; i < trip.Events.size(); ++i)
        acc += trip.Events[i].EventNo == 65;
    EXPECT_EQ(op.Acceleration, acc);
    EXPECT_EQ(acc, std::count_if(w.Events.begin(), w.Events.end(), [](const cardgen::EventLine& e) { return e.Code == 65; }));
}

} // namespace

TEST(CardShapes, IntactCardsWholeDamagedOnesToldFiguresAgree)
{
    for (int kind : {0, 1}) {
        for (int days = 1; days <= 5; ++days) {
            QTemporaryDir base;
            const cardgen::Written w = cardgen::WriteCardFolder(ShapeScript(kind, days), base.path());
            ASSERT_EQ(w.Pages, days);
            for (const Shape& shape : Shapes(kind, days)) {
                SCOPED_TRACE("kind " + std::to_string(kind) + ", " + std::to_string(days) + " days, " + shape.what);
                QTemporaryDir work;
                ASSERT_TRUE(CopyFolder(base.path(), work.path()));
                shape.apply(work.path());
                CheckShape(w, shape, work.path());
            }
        }
    }
}
