/*
 * Binds each report entry to its real printing function and keeps one shared set for the program.
 */
#include "batch/FrmBatchWorkers.h"

#include "evaluation/WaveRankingRun.h"
#include "reports/DriverTripList.h"
#include "reports/lists/ButtonList.h"

FrmBatchWorkers DefaultFrmBatchWorkers()
{
    FrmBatchWorkers w;
    w.RankingSheet = [](BatchCondition& c, const BatchWaveSheetOptions& options, clsAlarmLong* max, clsAlarmLong* step) {
        WaveRanking::PrintRankingSheet(c, options, max, step);
    };
    w.DriverTripList = [](BatchCondition& c, clsAlarmLong* max, clsAlarmLong* step) {
        mdlPrintJyomuList::PrintDriverTripList(c, max, step);
    };
    // The text argument is left unnamed and dropped, as the button list takes none.
    w.DriverButtonList = [](BatchCondition& c, clsAlarmLong* max, clsAlarmLong* step, const QString&) {
        mdlPrintButtonList::PrintDriverButtonList(c, max, step);
    };
    return w;
}

FrmBatchWorkers& TheFrmBatchWorkers()
{
    // Filled with the defaults once, on the first call; changes made through the returned
    // reference stay for later runs.
    static FrmBatchWorkers workers = DefaultFrmBatchWorkers();
    return workers;
}
