#include "reports/ReportWindows.h"

#include "core/WindowRegistry.h"
#include "reports/FrmReportSet.h"
#include "settingspages/AdminMenuNodes.h"

void RegisterReportForms()
{
    WindowRegistry::RegisterFactory(QStringLiteral("frmReportSet"),
                                    [](QWidget* parent) { return new FrmReportSet(parent); });
    RegisterSettingsPage(QStringLiteral("frmReportSet"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmReportSet(parent); });
}
