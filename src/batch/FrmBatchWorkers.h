#pragma once
// The workers the custom tabulation dialog starts, behind one switch so that tests can record
// what a run hands over. The defaults are the real reports.
#include "core/BatchCondition.h"

#include <QString>
#include <functional>

class clsAlarmLong;

struct FrmBatchWorkers {
    std::function<void(BatchCondition&, const BatchWaveSheetOptions&, clsAlarmLong*, clsAlarmLong*)> RankingSheet;
    std::function<void(BatchCondition&, clsAlarmLong*, clsAlarmLong*)> DriverTripList;
    // The text is the extra argument of the button list's call; the list does not use it.
    std::function<void(BatchCondition&, clsAlarmLong*, clsAlarmLong*, const QString&)> DriverButtonList;
};

// The program's workers (the real ones unless a test installed others).
FrmBatchWorkers& TheFrmBatchWorkers();
// The real workers.
FrmBatchWorkers DefaultFrmBatchWorkers();
