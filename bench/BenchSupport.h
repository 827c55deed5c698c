// Set-up shared by the benchmarks: the test database a fixture opens, the OpData rows a stored
// trip is saved as, one fixture per benchmark program made on first use and dropped before the
// application object goes, and the psql floor (a statement run by psql, timed by its \timing).
#pragma once

#include "core/DbConnection.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"
#include "trip/DayPages.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <memory>
#include <vector>

// A fresh test database and db opened on it; false, with the reason in error, without the cluster.
inline bool OpenBenchDatabase(std::unique_ptr<TestDb>& tdb, DbConnection& db, QString& error)
{
    tdb = std::make_unique<TestDb>();
    if (!tdb->ok() || !db.open(tdb->connectionString(), DbEngine::PostgreSql)) {
        error = QStringLiteral("no test cluster (scripts/dev-db.sh)");
        return false;
    }
    return true;
}

// The statement as psql receives it: rewritten for PostgreSQL, the bound values written in as
// literals. Date-times are written in ISO form with their milliseconds, which PostgreSQL reads
// the same under every DateStyle; text is quoted. The search for the next marker starts after
// the last value written, so a '?' inside a text value is left alone.
inline QString LiteralSql(const QString& statement, const QVariantList& params)
{
    QString sql = RewriteSql(statement, DbEngine::PostgreSql);
    qsizetype from = 0;
    for (const QVariant& v : params) {
        QString lit;
        if (v.isNull())
            lit = QStringLiteral("NULL");
        else if (v.typeId() == QMetaType::QDateTime)
            lit = QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('\'');
        else if (v.typeId() == QMetaType::QDate)
            lit = QLatin1Char('\'') + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
        else if (v.typeId() == QMetaType::QString)
            lit = QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        else
            lit = v.toString();
        const qsizetype at = sql.indexOf(QLatin1Char('?'), from);
        if (at < 0)
            break;
        sql.replace(at, 1, lit);
        from = at + lit.size();
    }
    return sql;
}

// The same for any statement type carrying Sql and Params.
template <class Statement>
QString LiteralSql(const Statement& s)
{
    return LiteralSql(s.Sql, s.Params);
}

// How a psql floor is run.
struct PsqlRun {
    QString Setup;          // sent before timing starts (e.g. a SET)
    int Statements = 0;     // the times psql must report; 0: at least one
    int TimeoutMs = 60000;
};

// psql's own times (\timing) of the script's statements in the database, summed, their output
// discarded; -1 when psql fails, times out or reports too few times.
inline double PsqlMilliseconds(const QString& database, const QString& script, const PsqlRun& run = {})
{
    QProcess p;
    p.start(QStringLiteral("psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), qEnvironmentVariable("ZZ_PGHOST"),
             QStringLiteral("-p"), qEnvironmentVariable("ZZ_PGPORT"), QStringLiteral("-U"),
             qEnvironmentVariable("ZZ_PGUSER"), QStringLiteral("-d"), database});
    QString input;
    if (!run.Setup.isEmpty())
        input += run.Setup + u'\n';
    input += QStringLiteral("\\timing on\n\\o /dev/null\n") + script + u'\n';
    p.write(input.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(run.TimeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    double total = 0;
    int found = 0;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("Time: ([0-9.]+) ms")).globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        total += it.next().captured(1).toDouble();
        ++found;
    }
    const bool enough = run.Statements > 0 ? found == run.Statements : found > 0;
    return enough ? total : -1;
}

// The statements as one psql script, each ended by a semicolon.
inline QString PsqlScript(const QStringList& statements)
{
    QString script;
    for (const QString& s : statements)
        script += s + QStringLiteral(";\n");
    return script;
}

// The rows the loader reads back for a trip written by WriteStoredTrip (newer layout).
inline std::vector<OpDataRow> StoredTripRows(const StoredTrip& stored)
{
    std::vector<OpDataRow> rows;
    for (const StoredTripPage& p : stored.Pages) {
        OpDataRow r;
        r.RecDate = QDateTime(p.Start.date(), QTime(0, 0));
        r.RecStart = QDateTime(DayZero().date(), p.Start.time());
        r.RecEnd = QDateTime(DayZero().date(), p.End.time());
        r.Speed = PackSeries8(p.Speed);
        r.Revolution = PackSeries8(p.Revolution);
        r.Distance = PackSeries16(p.Distance, false);
        r.AccFlow = PackSeries32(p.AccFlow, false);
        r.Latitude = PackSeries32(p.Latitude, false);
        r.Longitude = PackSeries32(p.Longitude, false);
        r.Direction = PackSeries16(p.Direction, false);
        r.Temp1 = PackSeries16(p.Temp1, false);
        r.Temp2 = PackSeries16(p.Temp2, false);
        r.Temp3 = PackSeries16(p.Temp3, false);
        r.Temp4 = PackSeries16(p.Temp4, false);
        r.GSenX = PackSeries16(p.GSenX, false);
        r.GSenY = PackSeries16(p.GSenY, false);
        r.GSenZ = PackSeries16(p.GSenZ, false);
        rows.push_back(r);
    }
    return rows;
}

// The holder of the program's one fixture; reset() it at the end of main so the database (and
// any server) goes while the application object still lives.
template <class Fixture>
std::unique_ptr<Fixture>& FixtureHolder()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

// The program's fixture, made on first use.
template <class Fixture>
Fixture& SharedFixture()
{
    std::unique_ptr<Fixture>& f = FixtureHolder<Fixture>();
    if (!f)
        f = std::make_unique<Fixture>();
    return *f;
}

// The middle value of the runs (the upper middle of an even count); 0 with none.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
