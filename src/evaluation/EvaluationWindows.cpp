#include "evaluation/EvaluationWindows.h"

#include "coregui/WindowRegistry.h"
#include "evaluation/FrmBatchPointRank.h"
#include "evaluation/FrmRankSetting.h"
#include "settings/AdminMenuNodes.h"

void RegisterEvaluationForms()
{
    // The main menu's 総合評価ランキング印刷 shows it modally.
    WindowRegistry::RegisterFactory(QStringLiteral("frmBatchPointRank"),
                                    [](QWidget* parent) { return new FrmBatchPointRank(parent); });
    WindowRegistry::RegisterFactory(QStringLiteral("frmRankSetting"),
                                    [](QWidget* parent) { return new FrmRankSetting(parent); });
    // The settings window opens it in its page area, right of the administration tree.
    RegisterSettingsPage(QStringLiteral("frmRankSetting"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmRankSetting(parent); });
}
