/*
 * Shows one stored yes/no choice as two radio buttons and writes it back through ReportSettings.
 * The constructor reads the choice from the configuration, and StoreValues overrides the
 * SettingsPage hook that saves it, reporting a failure through its error text.
 */
#include "reports/FrmReportSet.h"

#include "ui_FrmReportSet.h"

#include "core/GlobalConfig.h"
#include "reports/ReportSettings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

FrmReportSet::FrmReportSet(QWidget* parent)
    : SettingsPage(QStringLiteral("frmReportSet"), SaveForm::AlwaysSave, parent),
      ui(std::make_unique<Ui::FrmReportSet>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmReportSet"));
    InitCommandBar(ui->cmdExec_1, ui->cmdExec_0);
    BoxRule rule;
    rule.MaxLength = 20;
    AddBox(ui->txtEdit_1, rule);
    // textEdited follows typing only, so text set by code does not mark the page as changed.
    connect(ui->txtEdit_1, &QLineEdit::textEdited, this, [this] { SetChanged(true); });
    const ReportSettings s = ReportSettings::FromConfig(TheConfig());
    option(s.RankingOptPrint ? 0 : 1)->setChecked(true);
}

FrmReportSet::~FrmReportSet() = default;

QRadioButton* FrmReportSet::option(int index) const
{
    return index == 0 ? ui->optRankingOptPrint_0 : ui->optRankingOptPrint_1;
}

QPushButton* FrmReportSet::okButton() const
{
    return ui->cmdExec_1;
}

QPushButton* FrmReportSet::cancelButton() const
{
    return ui->cmdExec_0;
}

bool FrmReportSet::StoreValues(QString& error)
{
    ReportSettings s;
    // Only the first button is read; unchecked means false whatever the second one shows.
    s.RankingOptPrint = option(0)->isChecked();
    if (!s.Save(TheConfig())) {
        // The flag holds for this run; only the file could not keep it.
        error = QStringLiteral("設定ファイルに書き込めませんでした。");
        return false;
    }
    return true;
}
