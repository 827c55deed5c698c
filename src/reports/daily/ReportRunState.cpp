#include "reports/daily/ReportRunState.h"

#include "core/ValueConverters.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace DailyReport {

ReportRunState& TheReportRun()
{
    static ReportRunState state;
    return state;
}

void ClearIdealSpeedSwitches(IdealSpeedReportSettings& settings)
{
    settings.IdealSpeedReportMode = false;
    settings.GraphChoice = 0;
    settings.IdealGraphWanted = false;
    settings.WorstTotalFlg = false;
}

qint32 ReportKindFromText(const QString& a1)
{
    // Only a text that starts with a number (after blanks) has a kind; "&H" prefixes and the
    // like are not template kinds.
    static const QRegularExpression start(QStringLiteral("^\\s*[+-]?(\\d|\\.\\d)"));
    if (!start.match(a1).hasMatch())
        return 0;
    bool ok = false;
    const qint32 kind = ToLong(Val(a1), &ok);
    return ok ? kind : 0;
}

bool IsDrivingCoachTemplatePath(const QString& path)
{
    return QFileInfo(path).completeBaseName() == QStringLiteral("RUZORED UZAVO");
}

} // namespace DailyReport
