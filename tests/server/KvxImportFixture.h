#pragma once
// Fixture of the tests that send generated cards and logs to the real import server: a fresh
// database with their vehicle (101, truck number 7) and driver (201) and an open connection to
// read the registered rows back.
#include "core/DbConnection.h"
#include "fixtures/CardGenerator.h"
#include "ImportRequest.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <functional>

// A card file's bytes, to damage them (empty when it cannot be read), and the damaged bytes
// written back.
inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// The chart file of a sample's day and the sample's record in it (from 0), with the size of
// the card kind's records.
struct ChartPlace {
    QString File;
    int Record = 0;
    int Size = 0;
};
inline ChartPlace PlaceOf(const cardgen::Written& w, size_t sample)
{
    const QDate day = w.Samples[sample].Time.date();
    const int page = int(w.Start.date().daysTo(day)) + 1;
    int record = 0;
    for (size_t i = 0; i < sample; ++i)
        record += w.Samples[i].Time.date() == day;
    const QString name = w.DataKind == 0 ? QString::number(page) : QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'));
    return {w.Folder + QStringLiteral("/chart/Data") + name + QStringLiteral(".dat"), record, w.DataKind == 0 ? 20 : 32};
}

// The index of the sample recorded at t.
inline size_t SampleAt(const cardgen::Written& w, const QDateTime& t)
{
    for (size_t i = 0; i < w.Samples.size(); ++i)
        if (w.Samples[i].Time == t)
            return i;
    ADD_FAILURE() << "no sample at " << t.toString(Qt::ISODate).toStdString();
    return 0;
}

// Leaves the samples from..to (indexes into Samples, one day) out of their chart file: the twin
// of a card whose records there are damaged.
inline void RemoveSamples(const cardgen::Written& w, size_t from, size_t to)
{
    const ChartPlace p = PlaceOf(w, from);
    QByteArray b = ReadBytes(p.File);
    b.remove(qsizetype(p.Record) * p.Size, qsizetype(to - from + 1) * p.Size);
    WriteBytes(p.File, b);
}

// A drive of `hours` from `start`: idling, a ramp up, a long stretch with a sudden acceleration,
// a ramp down, a stop.
inline cardgen::Script DriveHours(int kind, const QDateTime& start, int hours)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = start;
    while (s.totalSeconds() < hours * 3600)
        s.stop(120).drive(60, 0, 70).event(65).drive(1500, 70, 70, 900).drive(40, 70, 0).stop(300);
    return s;
}

// A steady drive: idling a minute, a ramp to `speed`, `minutes` at it, a ramp down, idling a
// minute.
inline cardgen::Script Steady(int kind, const QDateTime& start, int minutes, int speed)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = start;
    s.stop(60).drive(60, 0, speed).drive(minutes * 60, speed, speed).drive(60, speed, 0).stop(60);
    return s;
}

class KvxImportFixture : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (101, 7, ?)"),
                               {QStringLiteral("品川100あ1")}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")}));
    }

    // Cuts (or lengthens) a file of the card folder to `size` bytes.
    static void Resize(const QString& path, qint64 size)
    {
        QFile f(path);
        ASSERT_TRUE(f.resize(size)) << path.toStdString();
    }

    // Deletes the registered trips and every row they summed into, so that the next card is
    // imported into tables as empty as the first one's.
    void ClearTrips()
    {
        for (const char* table : {"General", "OpData", "OpDataSub", "EventLog", "CruisingSpeed", "DriversTime", "TenkoLog",
                                  "TruckCost", "TruckExpDetails", "TruckCostJisseki", "GeneralCost"})
            ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table))) << table;
    }

    // Clears the trips, writes the script's card into `work`, lets `edit` damage it and has the
    // server read it: the registered trip's ID and, in `told`, the warnings; 0 (and a failure
    // added) when no trip was registered.
    int ImportEditedCard(QTcpSocket& client, const QString& work, const cardgen::Script& script,
                         const std::function<void(const cardgen::Written&)>& edit, QStringList& told)
    {
        ClearTrips();
        const cardgen::Written w = cardgen::WriteCardFolder(script, work);
        edit(w);
        const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        if (records.isEmpty() || records.back().value(0) != QLatin1String("I")) {
            ADD_FAILURE() << (records.isEmpty() ? std::string("no reply") : records.back().join(u' ').toStdString());
            return 0;
        }
        told = ImportWarnings(records);
        return RegisteredTripId(records.back());
    }
};
