/*
 * Registers four settings pages under their form names, each with a factory that creates the
 * widget only when the page is asked for.
 */
#include "settingspages/CorrectionPages.h"

#include "settings/AdminMenuNodes.h"
#include "settingspages/FrmBusinessBikeSet.h"
#include "settingspages/FrmGpsPreferenceConfig.h"
#include "settingspages/FrmOpCorrectSet.h"
#include "settingspages/FrmPreference.h"

void RegisterCorrectionPages()
{
    // The factory's int argument is ignored by these pages. Each widget is created with the given
    // parent, which by Qt's ownership rules deletes it.
    RegisterSettingsPage(QStringLiteral("frmOpCorrectSet"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmOpCorrectSet(parent); });
    RegisterSettingsPage(QStringLiteral("frmBusinessBikeSet"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmBusinessBikeSet(parent); });
    RegisterSettingsPage(QStringLiteral("Preference"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmPreference(parent); });
    // No tree node opens it; it is offered by its form name.
    RegisterSettingsPage(QStringLiteral("frmGpsPreferenceConfig"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmGpsPreferenceConfig(parent); });
}
