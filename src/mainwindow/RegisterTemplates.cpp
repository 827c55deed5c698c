/*
 * Gathers the template registration of nine report groups behind one call, which
 * RegisterMainWindowForms makes as its last step but one.
 */
#include "mainwindow/RegisterTemplates.h"

#include "batch/TSRanking.h"
#include "evaluation/PointRankingTemplate.h"
#include "evaluation/WaveRankingSheet.h"
#include "reports/IdlingList.h"
#include "reports/ListReports.h"
#include "reports/daily/DailyReportTemplates.h"
#include "reports/daily/IdealReportTemplate.h"
#include "reports/lists/ButtonList.h"
#include "reports/lists/FuelList.h"

// Each subsystem offers one function that registers its templates; one line per subsystem.
void RegisterAllReportTemplates()
{
    // The program and the template writer both come through this list, so a group missing here
    // would be missing for both.
    RegisterPointRankingTemplates();
    RegisterWaveRankingTemplates();
    RegisterListReportTemplates();
    RegisterTSRankTemplates();
    RegisterIdlingListTemplates();
    RegisterButtonListTemplates();
    RegisterFuelListTemplates();
    RegisterDailyReportTemplates();
    RegisterIdealReportTemplate();
}
