/*
 * Offers the template names and stores the chosen one as the new default. ChooseDefaultTemplate
 * hands over the current default and runs the dialog; the first show fills the combo and selects
 * that default, and ChangeDefault asks for confirmation before it writes. result_ receives a name
 * only when the update succeeded.
 */
#include "masters/FrmSelectTemplate.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "masters/TemplateAssignment.h"
#include "masters/TemplateStore.h"
#include "ui_FrmSelectTemplate.h"

#include <QDateTime>
#include <QPushButton>

FrmSelectTemplate::FrmSelectTemplate(QWidget* parent, DbConnection* db)
    : QDialog(parent), ui(std::make_unique<Ui::FrmSelectTemplate>()), db_(db)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui->cmdExec_1, &QPushButton::clicked, this, &FrmSelectTemplate::ChangeDefault);
    connect(ui->cmdExec_0, &QPushButton::clicked, this, &QDialog::reject);
    // Without a chosen template there is nothing to make the default.
    connect(ui->cmbCriterionID, &QComboBox::currentIndexChanged, this,
            [this](int index) { ui->cmdExec_1->setEnabled(ui->cmbCriterionID->isEnabled() && index >= 0); });
}

FrmSelectTemplate::~FrmSelectTemplate() = default;

DbConnection& FrmSelectTemplate::db()
{
    return db_ ? *db_ : TheDb();
}

void FrmSelectTemplate::SetDefaultCriterionID(const QString& name)
{
    preset_ = name;
}

void FrmSelectTemplate::showEvent(QShowEvent* event)
{
    // Filling waits for the first show so that a name given to SetDefaultCriterionID after
    // construction is used; filled_ keeps a later show from resetting the selection.
    if (!filled_) {
        filled_ = true;
        result_.clear();
        FillTemplateCombo();
    }
    QDialog::showEvent(event);
}

void FrmSelectTemplate::FillTemplateCombo()
{
    QComboBox* list = ui->cmbCriterionID;
    list->clear();
    bool ok = false;
    const QStringList names = ListTemplateNames(db(), &ok);
    if (!ok) {
        list->setEnabled(false);
        ui->cmdExec_1->setEnabled(false);
        return;
    }
    list->addItems(names);
    list->setCurrentIndex(int(names.indexOf(preset_)));
    // Set explicitly because an empty name list causes no index change, so the connected handler
    // would not run.
    ui->cmdExec_1->setEnabled(list->currentIndex() >= 0);
}

void FrmSelectTemplate::ChangeDefault()
{
    const QString name = ui->cmbCriterionID->currentText().trimmed().toUpper();
    if (name.isEmpty())
        return;
    // The update runs only after a yes. The dialog is accepted whatever the outcome, so the exec
    // code does not tell whether the default changed.
    if (Dialogs().askYesNo(QStringLiteral("変更確認"), QStringLiteral("デフォルトテンプレートを変更します。よろしいですか？")) &&
        UpdateDefaultCriterion(db(), name, QDateTime::currentDateTime()))
        result_ = name;
    accept();
}

QString ChooseDefaultTemplate(QWidget* owner, const QString& currentDefault)
{
    FrmSelectTemplate dialog(owner);
    dialog.SetDefaultCriterionID(currentDefault);
    dialog.exec();
    return dialog.GetCriterionID();
}
