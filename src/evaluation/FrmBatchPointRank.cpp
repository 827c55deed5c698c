/*
 * Takes a belonging and a month from the user and runs the overall ranking for them. FormLoad
 * prepares the controls once, then ConditionChanged rebuilds the driver list after each change of
 * the inputs. cmdPrint_Click checks that list and the ticked items, fills a request and runs it
 * while SetRunning holds the window locked. The query condition and the evaluation switches live
 * in the shared configuration, so both the list and the run write to state outside this window.
 */
#include "evaluation/FrmBatchPointRank.h"

#include "ui_FrmBatchPointRank.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "evaluation/PointRanking.h"

#include <QApplication>
#include <QDate>
#include <algorithm>
#include <exception>

FrmBatchPointRank::FrmBatchPointRank(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::FrmBatchPointRank>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->cmdPrint, &QPushButton::clicked, this, &FrmBatchPointRank::cmdPrint_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &FrmBatchPointRank::cmdCancel_Click);
    // FormLoad sets the month and fills the belonging list before the change signals are
    // connected, so neither starts a driver query. The single ConditionChanged call at the end
    // does that once for the finished state.
    FormLoad();
    connect(ui->cboBelong, &QComboBox::currentIndexChanged, this, &FrmBatchPointRank::ConditionChanged);
    connect(ui->dtMonth, &QDateEdit::dateChanged, this, &FrmBatchPointRank::ConditionChanged);
    connect(ui->optKijyunbi_0, &QRadioButton::clicked, this, &FrmBatchPointRank::ConditionChanged);
    connect(ui->optKijyunbi_1, &QRadioButton::clicked, this, &FrmBatchPointRank::ConditionChanged);
    ConditionChanged();
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
FrmBatchPointRank::~FrmBatchPointRank() = default;

void FrmBatchPointRank::FormLoad()
{
    GlobalConfig& config = TheConfig();
    try {
        const QDate today = QDate::currentDate();
        ui->dtMonth->setDate(QDate(today.year(), today.month(), 1));
        ui->pbBar->hide();
        ui->lblPercent->hide();

        // 0 ticks the first two items and 1 ticks all four. Any other value disables printing,
        // unless BBMode is 1.
        reportType_ = GetReportEvalType(config.ExcelAvailable);
        config.EvalReportType = static_cast<qint16>(reportType_);
        ui->repTypeBB->setVisible(config.BBMode != 0);
        if (config.BBMode == 1)
            ui->repType->hide();   // the BB label takes its place
        if (reportType_ == 0) {
            ui->repType->setText(QStringLiteral("標準"));
            ui->chkCheck_1->setChecked(true);
            ui->chkCheck_2->setChecked(true);
        } else if (reportType_ == 1) {
            ui->repType->setText(QStringLiteral("ＥＸ"));
            for (QCheckBox* box : {ui->chkCheck_1, ui->chkCheck_2, ui->chkCheck_3, ui->chkCheck_4})
                box->setChecked(true);
        } else if (config.BBMode != 1) {
            ui->repTypeMsg->setText(QStringLiteral("運転レポートを設定してください。"));
            ui->repTypeMsg->setStyleSheet(QStringLiteral("color: #ff0000; font-weight: bold;"));
            ui->repType->hide();
            ui->repTypeBB->hide();
            ui->cmdPrint->setEnabled(false);
        }

        // The configuration and the radio button must agree: optKijyunbi_1 stands for the end
        // time, optKijyunbi_0 for the start time.
        config.EvalMonCalc = true;
        config.RefDateIsStart = false;
        ui->optKijyunbi_1->setChecked(true);

        const QSignalBlocker block(ui->cboBelong);
        for (const PickItem& item : FillBelongCombo(TheDb()))
            ui->cboBelong->addItem(item.Text, item.Data);
        ui->cboBelong->setCurrentIndex(0);
    } catch (const std::exception&) {
        // A failure while loading still opens the window, with the error as its title and the
        // inputs and printing disabled; Cancel stays usable.
        setWindowTitle(QStringLiteral("帳票指定エラー"));
        ui->lblTitle->setText(QStringLiteral("帳票指定エラー"));
        ui->cboBelong->setEnabled(false);
        ui->dtMonth->setEnabled(false);
        ui->cmdPrint->setEnabled(false);
    }
}

void FrmBatchPointRank::ConditionChanged()
{
    QueryCondition& condition = TheConfig().QueryCondition;
    // Cleared first, so that nothing from an earlier selection narrows the driver query. With no
    // belonging selected, currentData() is invalid and toInt() gives 0.
    ClearQueryCondition(condition);
    condition.BelongID = ui->cboBelong->currentData().toInt();
    SetRankingPeriod(condition, ui->dtMonth->date(), QDate::currentDate());
    drivers_ = FillDriverCombo(TheDb(), condition, ui->optKijyunbi_0->isChecked());
    ui->cboDriver->clear();
    for (const PickItem& item : std::as_const(drivers_))
        ui->cboDriver->addItem(item.Text, item.Data);
}

void FrmBatchPointRank::SetRunning(bool running)
{
    // The run works on its own copy of the condition; the inputs are locked all the same, so
    // that what the sheet says is what was chosen.
    ui->cmdPrint->setEnabled(!running);
    // The enabled state of cmdCancel doubles as the mark of a run in progress, which reject()
    // reads.
    ui->cmdCancel->setEnabled(!running);
    ui->cboBelong->setEnabled(!running);
    ui->dtMonth->setEnabled(!running);
    ui->pbBar->setVisible(running);
    ui->lblPercent->setVisible(running);
    ui->pbBar->setValue(0);
}

void FrmBatchPointRank::cmdPrint_Click()
{
    GlobalConfig& config = TheConfig();
    if (!config.ExcelAvailable) {
        Dialogs().message(DialogIcon::Warning, kEvalProgramTitle, QStringLiteral("Excelを起動できません。"));
        return;
    }
    RankingChoice choice;
    // Element 0 is a filler, so that the index equals the number in the check box's name:
    // Ticked[3] is chkCheck_3.
    choice.Ticked = {false, ui->chkCheck_1->isChecked(), ui->chkCheck_2->isChecked(), ui->chkCheck_3->isChecked(),
                     ui->chkCheck_4->isChecked()};
    choice.RefDateIsStart = ui->optKijyunbi_0->isChecked();
    const QString templatePath = ValidateRankingCondition(drivers_, choice, config);
    // An empty path means the choice was refused. Returning here leaves the window unlocked and
    // the shared condition as ConditionChanged set it.
    if (templatePath.isEmpty())
        return;

    SetRunning(true);
    PointRankingRequest request;
    // Built anew from the controls before it is copied into the request. A belonging of 0 or less
    // leaves the field as ClearQueryCondition set it.
    ClearQueryCondition(config.QueryCondition);
    SetRankingPeriod(config.QueryCondition, ui->dtMonth->date(), QDate::currentDate());
    const int belong = ui->cboBelong->currentData().toInt();
    if (belong > 0)
        config.QueryCondition.BelongID = belong;
    request.Condition = config.QueryCondition;
    request.RefDateIsStart = config.RefDateIsStart;
    request.TemplatePath = templatePath;
    request.Heading.ReportType = ui->repType->text();
    request.Heading.BelongData = belong;
    request.Heading.BelongName = ui->cboBelong->currentText();
    request.Heading.BBMode = config.BBMode;
    request.Heading.Today = QDate::currentDate();

    EvaluationContext& ctx = TheEvaluationContext();
    // The context takes its settings from the configuration before the run, and StoreSwitches
    // writes its switches back afterwards, so both calls must enclose RunPointRanking.
    ctx.LoadConfig(config, TheRankThresholds());
    RankingProgress progress;
    progress.SetMaximum = [this](int maximum) {
        // A range of 0 to 0 would turn the bar into Qt's busy indicator, so an empty run gets 100
        // as its maximum.
        ui->pbBar->setRange(0, maximum > 0 ? maximum : 100);
        ui->pbBar->setValue(0);
    };
    progress.Step = [this](int step) {
        // QProgressBar ignores a value beyond its maximum, so the sum is capped to let the last
        // step reach the end. At 45 of 60 the label shows 75%.
        ui->pbBar->setValue(std::min(ui->pbBar->value() + step, ui->pbBar->maximum()));
        ui->lblPercent->setText(QStringLiteral("%1%").arg(ui->pbBar->value() * 100 / std::max(1, ui->pbBar->maximum())));
        // Repaints the bar during the run, but also delivers clicks and close requests, which is
        // why the controls are locked and reject() refuses.
        QApplication::processEvents();
    };
    RunPointRanking(TheDb(), ctx, request, progress);
    ctx.StoreSwitches(config);
    SetRunning(false);
}

void FrmBatchPointRank::cmdCancel_Click()
{
    reject();
}

// Cancel, Esc and the close box all end up here, so the item exclusions are cleared however the
// user dismisses the window.
void FrmBatchPointRank::reject()
{
    // A run in progress keeps the window (its buttons are disabled, the close box is not).
    if (!ui->cmdCancel->isEnabled())
        return;
    TheConfig().ItemExcludeFlags.fill(false);
    QDialog::reject();
}
