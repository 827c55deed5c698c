#include "evaluation/EvaluationWindows.h"

#include "core/WindowRegistry.h"
#include "evaluation/FrmRankSetting.h"
#include "settingspages/AdminMenuNodes.h"

void RegisterEvaluationForms()
{
    WindowRegistry::RegisterFactory(QStringLiteral("frmRankSetting"),
                                    [](QWidget* parent) { return new FrmRankSetting(parent); });
    // The settings window opens it in its page area, right of the administration tree.
    RegisterSettingsPage(QStringLiteral("frmRankSetting"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmRankSetting(parent); });
}
