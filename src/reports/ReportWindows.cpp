/*
 * Ties window names to functions that create the forms, so other code can open them by name. The
 * report settings form is registered twice, as a window and as a settings page, where its integer
 * argument is ignored.
 */
#include "reports/ReportWindows.h"

#include "coregui/WindowRegistry.h"
#include "reports/FrmCSV.h"
#include "reports/FrmReportSet.h"
#include "reports/visits/FrmEditRept.h"
#include "settings/AdminMenuNodes.h"

void RegisterReportForms()
{
    WindowRegistry::RegisterFactory(QStringLiteral("frmReportSet"),
                                    [](QWidget* parent) { return new FrmReportSet(parent); });
    WindowRegistry::RegisterFactory(QStringLiteral("frmCSV"), [](QWidget* parent) { return new FrmCSV(parent); });
    WindowRegistry::RegisterFactory(QStringLiteral("frmEditRept"), [](QWidget* parent) { return new FrmEditRept(parent); });
    RegisterSettingsPage(QStringLiteral("frmReportSet"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmReportSet(parent); });
}
