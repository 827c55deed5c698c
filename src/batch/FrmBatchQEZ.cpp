/*
 * Offers the wave ranking with three organisation lists. InitOwn fills them from the database,
 * FillOwnFields passes the three choices on through OrgLevels::ApplyOrgChoice, and RunWorker
 * starts the ranking with default sheet options.
 */
#include "batch/FrmBatchQEZ.h"

#include "batch/FrmBatchWorkers.h"
#include "batch/OrgLevels.h"
#include "core/DbConnection.h"
#include "ui_FrmBatchQEZ.h"

FrmBatchQEZ::FrmBatchQEZ(QWidget* parent) : BatchDialogFrame(parent), ui(std::make_unique<Ui::FrmBatchQEZ>())
{
    ui->setupUi(this);
    levels_ = {ui->cmbBelong_0, ui->cmbBelong_1, ui->cmbBelong_2};
    const QString name = QStringLiteral("波状運転指数ランキング");
    InitDialog(name + QStringLiteral("印刷"), name + QStringLiteral("を印刷します"));
    // When the initialisation failed, the first level is closed to input.
    if (!InitOk())
        ui->cmbBelong_0->setEnabled(false);
    adjustSize();
}

FrmBatchQEZ::~FrmBatchQEZ() = default;

void FrmBatchQEZ::InitOwn()
{
    for (int level = 1; level <= 3; ++level) {
        // Levels count from 1 and the array from 0, so level 3 sits in levels_[2].
        QComboBox* list = levels_[static_cast<size_t>(level - 1)];
        list->clear();
        for (const BatchListItem& item : OrgLevels::FillOrgLevelCombo(TheDb(), level))
            list->addItem(item.Text, item.Value);
        list->setCurrentIndex(0);
    }
}

void FrmBatchQEZ::FillOwnFields(BatchCondition& condition)
{
    std::array<BatchListItem, 3> chosen;
    for (size_t i = 0; i < levels_.size(); ++i)
        chosen[i] = {levels_[i]->currentText(), levels_[i]->currentData().toInt()};
    // Receives both the condition and the program-wide selection, so a run also changes state that
    // outlives this dialog.
    OrgLevels::ApplyOrgChoice(chosen, condition, TheOrgSelection());
}

void FrmBatchQEZ::RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue)
{
    // Only the wave ranking is offered here; another kind leaves the dialog as it was.
    if (Mode() != 1)
        return;
    TheFrmBatchWorkers().RankingSheet(condition, BatchWaveSheetOptions{}, progMax, progValue);
}
