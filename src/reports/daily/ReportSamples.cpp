/*
 * Reads a report's events and speed samples from the database and ties both to the trip rows.
 * Events form one flat list, and the first row of a trip stores the index range of its events;
 * samples go into sets placed at the index of the row with the same trip and driver. The rows must
 * therefore be loaded first and keep their order afterwards. Day pages are appended to one
 * continuous series per set, and only the finished series goes through FixSampleDirections. The
 * evaluation comments come from a text file, independently of the rest.
 */
#include "reports/daily/ReportSamples.h"

#include "core/CommonHelpers.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"
#include "reports/daily/ReportRunState.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>

namespace DailyReport {

namespace {

qint32 Long(const QVariant& v) { return ToLong(NzSingle(v)); }

// Values of a little-endian series, sizeof(T) bytes each.
template <class T>
std::vector<T> Unpack(const QByteArray& bytes)
{
    // Bytes that do not fill a whole value are dropped: 7 bytes give three 16-bit values.
    const int n = int(bytes.size() / sizeof(T));
    std::vector<T> values(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        values[size_t(i)] = qFromLittleEndian<T>(bytes.constData() + i * int(sizeof(T)));
    return values;
}

// Appends one page's series stretched to one value per second: a series stored per 10 s
// (card data) gives second j the value of slot (j - 1) / 10; a missing series gives `none`.
template <class T>
void AppendPerSecond(std::vector<T>& target, const std::vector<T>& page, int seconds, T none)
{
    const size_t base = target.size();
    // Grows the target before looking at the page, so that it stays as long as Speed even when the
    // page has no such series.
    target.resize(base + size_t(seconds), none);
    if (page.empty())
        return;
    // With fewer values than seconds, each value serves ten seconds: j = 25 takes slot 2. The last
    // value is repeated when the slots run out, and values beyond the page's seconds are ignored.
    const bool perSecond = int(page.size()) >= seconds;
    for (int j = 0; j < seconds; ++j) {
        const size_t slot = perSecond ? size_t(j) : std::min(size_t(j / 10), page.size() - 1);
        target[base + size_t(j)] = page[slot];
    }
}

void ShowSampleError(const QString& description)
{
    Dialogs().message(DialogIcon::Critical, QString::fromUtf8(kReadErrorTitle),
                      QStringLiteral("[OpData]データ読込エラー：0\n") + description);
}

} // namespace

SampleReadOptions SampleReadOptions::FromProgram()
{
    // Taken from the run state at the moment of the call, so the ideal-speed switches must be set
    // before the samples are read.
    const IdealSpeedReportSettings& s = TheReportRun().IdealSpeedReport;
    return {s.IdealSpeedReportMode, s.IdealGraphWanted, s.Address};
}

QString ReportEventSql(const QList<qint32>& ids, bool useTemporarilyStop)
{
    // ReadReportEvents reads these columns by position, so the order here and there must change
    // together.
    QString sql = QStringLiteral("SELECT GeneralID,Date,EventNo,Latitude,Longitude,PlaceID,OperationID"
                                 " FROM EventLog WITH (READPAST) WHERE GeneralID IN(") +
                  ReportIdListText(ids) + QStringLiteral(") AND REC_DelFlag=0 AND EventNo<>40 AND EventNo<>41");
    if (!useTemporarilyStop)
        sql += QStringLiteral(" AND EventNo<>107 AND EventNo<>108");
    // Keeps the events of a trip next to each other; FirstEvent to LastEvent is a gapless range
    // only because of this order.
    return sql + QStringLiteral(" ORDER BY GeneralID,SeqNo");
}

bool FindReportTrip(qint32 tripId, const std::vector<ReportTrip>& trips, int* index)
{
    // With two drivers a trip has two rows, and the lower one is found. The index is left as it
    // was when nothing matches.
    for (size_t i = 1; i < trips.size(); ++i) {
        if (trips[i].ID == tripId) {
            if (index)
                *index = int(i);
            return true;
        }
    }
    return false;
}

void ReadReportEvents(DbConnection& db, const QList<qint32>& ids, std::vector<ReportTrip>& trips,
                      std::vector<ReportEvent>& events, bool useTemporarilyStop)
{
    // The placeholder makes real indexes start at 1, so a FirstEvent of 0 means no event.
    events.assign(1, ReportEvent{});
    DbReader r = db.query(ReportEventSql(ids, useTemporarilyStop));
    bool ok = r.ok();
    while (ok && r.next()) {
        ReportEvent e;
        e.GeneralID = Long(r.value(0));
        e.Date = NzDate(r.value(1));
        e.EventNo = Long(r.value(2));
        e.Latitude = Long(r.value(3));
        e.Longitude = Long(r.value(4));
        e.PlaceID = Long(r.value(5));
        e.OperationID = Long(r.value(6));
        events.push_back(e);
        const int index = int(events.size()) - 1;
        int row = 0;
        if (FindReportTrip(e.GeneralID, trips, &row)) {
            ReportTrip& t = trips[size_t(row)];
            // Counts on from the row's present value, so rows must come in with EventCount 0 or
            // FirstEvent is not set. Events 4, 5 and 6 of a trip give count 3, first 4 and last 6.
            // An event without a row stays in the list uncounted.
            if (++t.EventCount == 1)
                t.FirstEvent = index;
            t.LastEvent = index;
        }
    }
    // The loop also ends when fetching fails, so the reader's state is asked again before the list
    // is accepted.
    ok = ok && r.ok();
    r.close();
    if (!ok) {
        // No row may point into the emptied list.
        events.assign(1, ReportEvent{});
        for (ReportTrip& t : trips) {
            t.EventCount = 0;
            t.FirstEvent = 0;
            t.LastEvent = 0;
        }
    }
}

QString ReportSampleSql(const QList<qint32>& ids, const SampleReadOptions& o)
{
    QString sql = QStringLiteral("SELECT O.GeneralID,DOF.DriverID,O.RecStart,O.RecEnd,O.Speed,O.Direction");
    if (o.IdealGraphWanted && o.Address)
        sql += QStringLiteral(",O.Latitude,O.Longitude");
    if (o.IdealSpeedReportMode)
        sql += QStringLiteral(" ,G.TruckID");
    // The join yields each page once per driver of the trip, which gives both drivers of a shared
    // trip a full series.
    sql += QStringLiteral(" FROM OpData AS O WITH (READPAST)"
                          " INNER JOIN DriversOfOp AS DOF WITH (READPAST)"
                          " ON DOF.GeneralID=O.GeneralID AND DOF.REC_DelFlag=0");
    // A left join keeps pages without a General row; their TruckID is then null, and
    // ReadReportSamples stops with a message.
    if (o.IdealSpeedReportMode)
        sql += QStringLiteral(" LEFT JOIN General AS G WITH (READPAST) ON O.GeneralID = G.ID");
    return sql + QStringLiteral(" WHERE O.GeneralID IN(") + ReportIdListText(ids) +
           QStringLiteral(") ORDER BY DOF.DriverID,O.GeneralID,O.Page");
}

bool ReadReportSamples(DbConnection& db, const QList<qint32>& ids, const std::vector<ReportTrip>& trips,
                       std::vector<ReportSampleSet>& sets, const SampleReadOptions& o)
{
    DbReader r = db.query(ReportSampleSql(ids, o));
    if (!r.ok()) {
        ShowSampleError(r.error());
        return false;
    }
    // Each trip and driver has its set at its row's place.
    QHash<QPair<qint32, qint32>, size_t> rowOf;
    // Runs from the last row down because insert replaces an existing entry: if rows 3 and 5 share
    // trip and driver, row 3 wins.
    for (size_t i = trips.size(); i-- > 1;)
        rowOf.insert({trips[i].ID, trips[i].Driver.DriverID}, i);
    std::vector<ReportSampleSet> result(std::max<size_t>(trips.size(), 1));
    int pages = 0;
    while (r.next()) {
        // Counts pages without a matching row too, so the message for no data appears only when
        // the query returned nothing at all.
        ++pages;
        const qint32 trip = Long(r.value(QStringLiteral("GeneralID")));
        const qint32 driver = Long(r.value(QStringLiteral("DriverID")));
        const auto found = rowOf.constFind({trip, driver});
        if (found == rowOf.constEnd())
            continue;
        ReportSampleSet& s = result[*found];
        // True only for the set's first page, which supplies the start time and the placeholders;
        // later pages just append and move RecEnd on.
        if (s.GeneralID < 1) {
            if (o.IdealSpeedReportMode) {
                const QVariant truck = r.value(QStringLiteral("TruckID"));
                if (truck.isNull()) {
                    // The caller gets the sets read so far, with their headings still raw.
                    r.close();
                    sets = std::move(result);
                    ShowSampleError(QStringLiteral("TruckID is NULL"));
                    return false;
                }
                s.TruckID = truck.toInt();
            }
            s.GeneralID = trip;
            s.DriverID = driver;
            s.RecStart = NzDate(r.value(QStringLiteral("RecStart")));
            s.Speed.assign(1, 0);
            s.Direction.assign(1, 0);
            if (o.IdealGraphWanted)
                s.IdealSpeed.assign(1, 0.0);
            if (o.IdealGraphWanted && o.Address) {
                s.Latitude.assign(1, 0);
                s.Longitude.assign(1, 0);
            }
        }
        s.RecEnd = NzDate(r.value(QStringLiteral("RecEnd")));
        const QByteArray speed = r.value(QStringLiteral("Speed")).toByteArray();
        const int seconds = int(speed.size());
        // One byte is one second. Storing it as quint8 restores speeds above 127, which a signed
        // char holds as negative: -106 becomes 150.
        s.Speed.insert(s.Speed.end(), speed.begin(), speed.end());
        if (o.IdealGraphWanted)
            s.IdealSpeed.resize(s.Speed.size(), 0.0);
        if (o.IdealGraphWanted && o.Address) {
            AppendPerSecond<qint32>(s.Latitude, Unpack<qint32>(r.value(QStringLiteral("Latitude")).toByteArray()), seconds, 0);
            AppendPerSecond<qint32>(s.Longitude, Unpack<qint32>(r.value(QStringLiteral("Longitude")).toByteArray()), seconds, 0);
        }
        // Without a heading series every second counts as having a fix.
        AppendPerSecond<qint16>(s.Direction, Unpack<qint16>(r.value(QStringLiteral("Direction")).toByteArray()), seconds, 0);
    }
    const bool ok = r.ok();
    const QString why = r.error();
    r.close();
    sets = std::move(result);
    if (!ok) {
        ShowSampleError(why);
        return false;
    }
    if (pages == 0) {
        ShowSampleError(QString());
        return false;
    }
    // Waits for the complete series because a heading is carried over page boundaries. It must run
    // once only: a second pass would take 10900 for an unknown raw value and make it negative.
    FixSampleDirections(sets);
    return true;
}

void FixSampleDirections(std::vector<ReportSampleSet>& sets)
{
    for (size_t i = 1; i < sets.size(); ++i) {
        ReportSampleSet& s = sets[i];
        if (s.Direction.size() < 2 || s.Speed.size() < s.Direction.size())
            continue;
        // With samples 2 to 5 as no fix, other value, moving and standing, raw 900, 9999, 5000,
        // 1200, 300 becomes 900, 10900, -900, 1200, 1200.
        int last = s.Direction[1];
        for (size_t j = 2; j < s.Direction.size(); ++j) {
            const int value = s.Direction[j];
            if (value == 9999) {
                if (last + 10000 > 32767)
                    return;   // a first heading beyond the coded range: keep what was done
                s.Direction[j] = qint16(10000 + last);
            } else if (s.Speed[j] != 0 && value < 3600) {
                // Only a heading recorded while moving is carried on; at standstill the last one
                // replaces whatever was recorded.
                last = value;
            } else if (value < 3600) {
                s.Direction[j] = qint16(last);
            } else {
                s.Direction[j] = qint16(-last);
            }
        }
    }
}

void ReadEvalComments(QStringList& comments, bool bikeBands)
{
    // Set first, so that every early return leaves this single entry. The list has either 1 or 36
    // entries, and its size must be checked before a higher comment is used.
    comments = QStringList{QStringLiteral("評価コメントが設定されていません。")};
    const QString path = ProgramFolder() + QLatin1Char('/') +
                         (bikeBands ? QStringLiteral("comment_gps_BB.txt") : QStringLiteral("comment_gps.txt"));
    if (!ExistsPath(path, false))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    // The two-character break must be tried first, or each one would count as two breaks and add
    // an empty line.
    QStringList lines = FromCp932(bytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A final line break ends the last line; it does not start another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // A shorter file is filled up with empty texts: with 10 lines, comments 11 to 35 are empty.
    for (int k = 1; k <= 35; ++k)
        comments << (k <= lines.size() ? lines[k - 1].replace(QLatin1Char(','), QStringLiteral("\r\n")) : QString());
}

void ReadEvalComments(QStringList& comments)
{
    ReadEvalComments(comments, TheConfig().BikeBands);
}

} // namespace DailyReport
