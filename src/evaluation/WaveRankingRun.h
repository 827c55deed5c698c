#pragma once
// The wave-index ranking run ("波状運転指数ランキング"): every driver of the period evaluated
// over the selected period (pass 1) and the period before it (pass 2); pass 1 gives each driver
// a row, both passes add each driver to the row of its belong. Then the order and the workbook.
// A batch dialog starts it with its condition and the values of its wave sheet boxes.
#include "core/BatchCondition.h"
#include "evaluation/WaveRankRows.h"

class clsAlarmLong;

namespace WaveRanking {

class WaveRankingRun {
public:
    WaveRankingRun(DbConnection& db, WaveRankingSettings settings, BatchWaveSheetOptions sheetOptions);

    // Everything; on return the condition holds the query range (the previous period's first
    // day to the selected period's end). True when the workbook was handed to the presenter.
    bool PrintRankingSheet(BatchCondition& condition, clsAlarmLong* progressMax, clsAlarmLong* progressStep);

    bool GetBatchData(BatchCondition& condition, const QVector<WaveTripRow>& trips,
                      const QVector<WaveCriterion>& criteria, const QVector<WaveDriver>& drivers, qint32 passes,
                      QVector<WaveRankRow>& rows, clsAlarmLong* progressStep);
    // The driver's trips of [from, to] from element 1; false when there are none.
    static bool SelectDriverTrips(const WaveDriver& driver, const QVector<WaveTripRow>& trips,
                                  QVector<WaveTripRow>& selection, const QDateTime& from, const QDateTime& to);
    bool AddDriverMonthRow(QVector<WaveTripRow>& selection, const QVector<WaveCriterion>& criteria,
                           const WaveDriver& driver, QVector<WaveRankRow>& rows, qint32 pass);
    void AddBelongMonth(const WaveMonthAggregate& aggregate, QVector<WaveRankRow>& rows, const WaveDriver& driver,
                        qint32 pass);

    WaveRankingState State;
    BatchWaveSheetOptions SheetOptions;
    // The ranked rows of the last run (element 0 unused), kept for a look after it.
    QVector<WaveRankRow> Rows;

private:
    DbConnection& m_db;
};

// The batch dialogs' entry: the program's database, settings, rank thresholds and organisation
// selection.
bool PrintRankingSheet(BatchCondition& condition, const BatchWaveSheetOptions& sheetOptions,
                       clsAlarmLong* progressMax, clsAlarmLong* progressStep);

}   // namespace WaveRanking
