/*
 * Builds the ideal-speed report's workbook by taking the daily report's speed layout and replacing
 * one title cell on its first sheet, then registers that builder under the report's file and
 * definition names.
 */
#include "reports/daily/IdealReportTemplate.h"

#include "reports/daily/DailyReportBatch.h"
#include "reports/daily/DailyReportTemplates.h"

namespace DailyReport {

std::unique_ptr<Workbook> BuildIdealReportTemplate()
{
    std::unique_ptr<Workbook> book =
        BuildDailyReportTemplate(DailyReportStyle::Speed, QString::fromUtf8(kIdealReportDefinition));
    book->sheet(1).setValue(1, 1, kIdealReportTitle);
    return book;
}

} // namespace DailyReport

void RegisterIdealReportTemplate()
{
    using namespace DailyReport;
    AddDailyReportTemplate(QString::fromUtf8(kIdealReportFile), QString::fromUtf8(kIdealReportDefinition),
                           [] { return BuildIdealReportTemplate(); });
}
