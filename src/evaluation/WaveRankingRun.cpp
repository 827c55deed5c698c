/*
 * Runs the whole ranking: fixes the periods, reads the inputs, evaluates each driver per period,
 * ranks the rows and hands them to the workbook. Pass 1 covers the selected period and creates the
 * driver rows; pass 2 covers the period before and only adds a previous index to them. Both passes
 * also feed sums per belong, which are averaged after the last pass. The passes must therefore run
 * in this order, and the trips must stay sorted by start. State carries settings, trace and
 * printed ranges between the steps.
 */
#include "evaluation/WaveRankingRun.h"

#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "evaluation/WaveRankingOrder.h"
#include "evaluation/WaveRankingWorkbook.h"

#include <QDir>
#include <cmath>

namespace WaveRanking {

namespace {

const QString kAppTitle = QStringLiteral("ロダミナ");

QDateTime startOfDay(const QDate& d)
{
    return QDateTime(d, QTime(0, 0, 0));
}

QDateTime endOfDay(const QDate& d)
{
    return QDateTime(d, QTime(23, 59, 59));
}

QString day(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy/MM/dd"));
}

// Both progress objects are optional; a null pointer means no display.
void step(clsAlarmLong* progress, qint32 value)
{
    if (progress)
        progress->setCurrentValue(value);
}

}   // namespace

WaveRankingRun::WaveRankingRun(DbConnection& db, WaveRankingSettings settings, BatchWaveSheetOptions sheetOptions)
    : SheetOptions(sheetOptions), m_db(db)
{
    State.Settings = std::move(settings);
}

bool WaveRankingRun::PrintRankingSheet(BatchCondition& condition, clsAlarmLong* progressMax, clsAlarmLong* progressStep)
{
    const WaveRankingSettings& s = State.Settings;
    // Emptied first, so a run that ends early leaves no rows of an earlier run behind.
    Rows.clear();
    State.Log.start(QDir(GetDesktopPath()).filePath(QStringLiteral("Ranking.log")));
    if (s.OrganisationMode)
        State.Log.write(QStringLiteral("【選択所属】") + s.Org.Names[0] + QLatin1Char('-') + s.Org.Names[1]
                        + QLatin1Char('-') + s.Org.Names[2]);
    const bool dayRange = condition.RangeKind != 0;
    if (dayRange)
        State.Log.write(QStringLiteral("【指定範囲】") + day(condition.FromDate) + QStringLiteral("～")
                        + day(condition.ToDate));
    else
        State.Log.write(QStringLiteral("【指 定 月】") + condition.FromDate.toString(QStringLiteral("yyyy/MM")));
    // Has to be saved before FromDate is moved back below; GetBatchData starts a day-range run
    // from this copy.
    if (dayRange)
        State.SelectedRange = {condition.FromDate, condition.ToDate};

    // The query range: from the same day a month earlier (clipped to that month's end) to the
    // selected end, not later than today.
    condition.FromDate = startOfDay(condition.FromDate.date().addMonths(-1));
    QDate to = condition.ToDate.date();
    if (s.Today.isValid() && to > s.Today)
        to = s.Today;
    condition.ToDate = endOfDay(to);

    qint32 passes = 2;
    if (!dayRange) {
        const QDate f = condition.FromDate.date();
        // Counts the calendar months touched by the widened range. For January 2024 it starts in
        // December 2023: 1 + 12 + (1 - 12) = 2. A selection of several months gives more passes,
        // but AddDriverMonthRow ignores those after the second.
        passes = 1 + (to.year() - f.year()) * 12 + (to.month() - f.month());
    }
    State.Log.write(QStringLiteral("【集計期間】") + day(condition.FromDate) + QStringLiteral("～")
                    + day(condition.ToDate));

    const WaveReadOptions options = s.readOptions();
    QVector<WaveCriterion> criteria;
    QVector<WaveTripRow> trips;
    QVector<WaveDriver> drivers;
    if (!ReadCriterion(m_db, condition, options, criteria))
        return false;
    const WaveQuery query = GetGeneralSql(condition, options);
    if (options.OrganisationMode && condition.BelongID > 0)
        State.Log.write(QStringLiteral("【所属絞込】指定=") + OrgBelongPattern(options.OrgSelectionIds));
    if (!ReadGeneral(m_db, query, options, trips))
        return false;
    if (!GetDriverList(trips, drivers, condition.FromDate, condition.ToDate))
        return false;

    // Element 0 of the driver array is the placeholder and is not counted.
    const qint32 driverCount = qint32(drivers.size()) - 1;
    QVector<WaveRankRow> rows(1);
    // Room for the driver rows and the placeholder. It is only a hint, as belong rows are appended
    // as well.
    rows.reserve(driverCount * passes + 1);
    step(progressMax, driverCount * passes);

    bool shown = false;
    if (GetBatchData(condition, trips, criteria, drivers, passes, rows, progressStep)) {
        // The rows hold all that ranking and output need, so the large inputs can be released
        // before the workbook is built.
        trips.clear();
        criteria.clear();
        if (GetDataRank(State, rows)) {
            drivers.clear();
            shown = OutputRankingWorkbook(State, SheetOptions, condition, rows);
        }
    }
    // Kept even when ranking or output failed, so the caller can still look at the computed rows.
    Rows = std::move(rows);
    return shown;
}

bool WaveRankingRun::GetBatchData(BatchCondition& condition, const QVector<WaveTripRow>& trips,
                                  const QVector<WaveCriterion>& criteria, const QVector<WaveDriver>& drivers,
                                  qint32 passes, QVector<WaveRankRow>& rows, clsAlarmLong* progressStep)
{
    const BatchCondition kept = condition;
    QDateTime from;
    QDateTime to;
    if (condition.RangeKind != 0) {
        from = State.SelectedRange[0];
        to = State.SelectedRange[1];
    } else {
        // Month mode starts with the month of the end date, from its first day up to the possibly
        // shortened end.
        const QDate last = condition.ToDate.date();
        from = startOfDay(QDate(last.year(), last.month(), 1));
        to = condition.ToDate;
    }
    QVector<WaveTripRow> selection;
    for (qint32 pass = 1; pass <= passes; ++pass) {
        for (int d = 1; d < drivers.size(); ++d) {
            if (SelectDriverTrips(drivers[d], trips, selection, from, to))
                AddDriverMonthRow(selection, criteria, drivers[d], rows, pass);
            // Sent for each driver in each pass, with or without a row, so the number of steps
            // equals the maximum set by PrintRankingSheet.
            step(progressStep, 1);
        }
        // Both new limits derive from the old start, so it is saved before from is overwritten. A
        // selection of 10 to 20 May is followed by 10 April 00:00:00 to 9 May 23:59:59: a full
        // month back, not the same number of days.
        const QDate first = from.date();
        from = startOfDay(first.addMonths(-1));
        to = endOfDay(first.addDays(-1));
        if (pass == 1 && condition.RangeKind != 0)
            State.PreviousRange = {from, to};
    }
    // Waits for the last pass, since a belong's sums and counts are complete only then.
    AverageBelongRows(State, rows);
    condition = kept;
    return true;
}

bool WaveRankingRun::SelectDriverTrips(const WaveDriver& driver, const QVector<WaveTripRow>& trips,
                                       QVector<WaveTripRow>& selection, const QDateTime& from, const QDateTime& to)
{
    // Reset for each driver, so no trips of the previous one remain. A size above 1 means that at
    // least one trip was found.
    selection = QVector<WaveTripRow>(1);
    for (int i = 1; i < trips.size(); ++i) {
        const WaveTripRow& t = trips[i];
        // The list is sorted by start: nothing later can fall in the period.
        if (t.StartTime > to)
            break;
        if (t.DriverID == driver.DriverID && t.StartTime >= from)
            selection.append(t);
    }
    return selection.size() > 1;
}

bool WaveRankingRun::AddDriverMonthRow(QVector<WaveTripRow>& selection, const QVector<WaveCriterion>& criteria,
                                       const WaveDriver& driver, QVector<WaveRankRow>& rows, qint32 pass)
{
    // Only the selected period and the one before it are used; later passes just advance the
    // progress.
    if (pass > 2)
        return true;
    const WaveEvalSettings eval = State.Settings.evalSettings();
    WaveMonthAggregate a;
    // A failed evaluation leaves the driver out of the ranking and out of its belong.
    if (!CalcWaveMonth(a, selection, criteria, eval) || a.Bands[0].WaveIndex < 0)
        return false;
    if (pass == 1) {
        WaveRankRow r;
        r.Kind = 1;
        r.BelongID = driver.BelongID;
        r.BelongName = driver.BelongName;
        r.DriverID = driver.DriverID;
        r.DriverName = driver.DriverName;
        r.Rec_DelFlag = driver.Rec_DelFlag;
        r.PrevWave = -1;
        r.TripCount = a.TripCount;
        r.Distance = a.Distance;
        r.Acceleration = a.Acceleration;
        r.Deceleration = a.Deceleration;
        if (State.Settings.RankingOptPrint)
            r.EventCount = a.EventCount;
        for (int k = 0; k < 5; ++k) {
            r.Bands[k].WaveIndex = a.Bands[k].WaveIndex;
            // The grade comes ready from the evaluation. Score is not copied and stays 0 in driver
            // rows; only belong rows need it, to grade their mean.
            r.Bands[k].Rank = a.Bands[k].Rank;
            r.Bands[k].Distance = float(k == 0 ? a.Distance : a.BandDistance[k]);
        }
        rows.append(r);
    } else {
        qint32 found = 0;
        // A driver without a row from pass 1 is not ranked, so there is nothing to update. That
        // driver still enters the belong's previous-period sums below, and the belong's previous
        // mean can thus include people absent from the list.
        if (FindRankRow(State, rows, found, driver.DriverID, false, 1) && a.Distance > 0)
            rows[found].PrevWave = a.Bands[0].WaveIndex;
    }
    AddBelongMonth(a, rows, driver, pass);
    return true;
}

void WaveRankingRun::AddBelongMonth(const WaveMonthAggregate& a, QVector<WaveRankRow>& rows, const WaveDriver& driver,
                                    qint32 pass)
{
    qint32 found = 0;
    if (!FindRankRow(State, rows, found, driver.BelongID, true, pass)) {
        WaveRankRow r;
        r.Kind = pass;
        // Stores the grouped code as a number: 30112 becomes "030100" and then 30100 when no
        // second level is chosen. The name is that of the first driver who opens the row.
        r.BelongID = State.Settings.OrganisationMode ? FormatBelongCode(State, driver.BelongID).toInt()
                                                     : driver.BelongID;
        r.BelongName = driver.BelongName;
        r.DriverID = -1;
        r.PrevWave = -1;
        rows.append(r);
        found = qint32(rows.size()) - 1;
    }
    // Taken after the append, which may move the array and would leave an earlier reference
    // dangling.
    WaveRankRow& row = rows[found];
    const float wave = a.Bands[0].WaveIndex;
    if (State.Log.on())
        State.Log.write(QStringLiteral("【所属加算】配列No=%1,月No=%2, CD = %3 ← %4 , 波状=%5(%6)")
                            .arg(found, 5, 10, QLatin1Char('0'))
                            .arg(row.Kind)
                            .arg(row.BelongID, 6, 10, QLatin1Char('0'))
                            .arg(driver.BelongID, 6, 10, QLatin1Char('0'))
                            .arg(LogNumber(wave))
                            .arg(LogNumber(std::round(double(wave) * 1000) / 1000)));
    WaveBandFigures& all = row.Bands[0];
    all.Score += a.Bands[0].Score;
    all.WaveIndex += wave;
    all.Distance += float(a.Distance);
    // Counts members, not trips: each driver weighs the same in the mean, whatever the distance
    // driven.
    all.Rank += 1;
    for (int k = 1; k < 5; ++k) {
        // Each band has its own count, so members who did not drive in it do not pull its mean
        // down. With indexes 10 and 20 and a third member without distance, the mean is 30 / 2 =
        // 15.
        if (!(a.BandDistance[k] > 0))
            continue;
        WaveBandFigures& b = row.Bands[k];
        b.Distance += float(a.BandDistance[k]);
        b.Score += a.Bands[k].Score;
        b.WaveIndex += a.Bands[k].WaveIndex;
        b.Rank += 1;
    }
}

bool PrintRankingSheet(BatchCondition& condition, const BatchWaveSheetOptions& sheetOptions,
                       clsAlarmLong* progressMax, clsAlarmLong* progressStep)
{
    DbConnection& db = TheDb();
    // Binds the run to the program's shared connection, configuration, thresholds and selection.
    // The run is local, so its rows are gone on return and the caller gets just the result and the
    // changed condition.
    WaveRankingRun run(db,
                       WaveRankingSettings::FromConfig(TheConfig(), TheRankThresholds(), TheOrgSelection(), db.engine()),
                       sheetOptions);
    return run.PrintRankingSheet(condition, progressMax, progressStep);
}

}   // namespace WaveRanking
