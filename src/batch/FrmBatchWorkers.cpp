#include "batch/FrmBatchWorkers.h"

#include "core/DialogService.h"
#include "evaluation/WaveRankingRun.h"
#include "reports/DriverTripList.h"

FrmBatchWorkers DefaultFrmBatchWorkers()
{
    FrmBatchWorkers w;
    w.RankingSheet = [](BatchCondition& c, const BatchWaveSheetOptions& options, clsAlarmLong* max, clsAlarmLong* step) {
        WaveRanking::PrintRankingSheet(c, options, max, step);
    };
    w.DriverTripList = [](BatchCondition& c, clsAlarmLong* max, clsAlarmLong* step) {
        mdlPrintJyomuList::PrintDriverTripList(c, max, step);
    };
    // The per-driver button list is not written yet: say so instead of pretending to have run.
    w.DriverButtonList = [](BatchCondition&, clsAlarmLong*, clsAlarmLong*, const QString&) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("乗務員別ボタン一覧印刷"),
                          QStringLiteral("乗務員別ボタン一覧は、この版では出力できません。"));
    };
    return w;
}

FrmBatchWorkers& TheFrmBatchWorkers()
{
    static FrmBatchWorkers workers = DefaultFrmBatchWorkers();
    return workers;
}
