/*
 * Assigns one template name to the ticked vehicles. The search text decides which vehicles are
 * listed, the tick buttons and row clicks mark them, and ApplyTemplate gathers the marked IDs and
 * passes them to ApplyTemplateToTrucks in one call. After a success the shown rows are updated in
 * place instead of being read again. A failed or empty read leaves the list and the apply button
 * disabled.
 */
#include "masters/FrmSaveTemplateTrucks.h"

#include "core/CommonHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "masters/TemplateAssignment.h"
#include "masters/TemplateStore.h"
#include "coregui/SettingsPage.h"
#include "ui_FrmSaveTemplateTrucks.h"

#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeWidgetItem>

namespace {
constexpr int kTwipsPerPixel = 15;
constexpr int kIdRole = Qt::UserRole;

} // namespace

FrmSaveTemplateTrucks::FrmSaveTemplateTrucks(QWidget* parent, DbConnection* db)
    : QWidget(parent), ui(std::make_unique<Ui::FrmSaveTemplateTrucks>()), db_(db)
{
    ui->setupUi(this);
    QTreeWidget* list = ui->lstTruck;
    // 3000 / 15 gives 200 pixels for the first column; the second is the last section and
    // stretches over the remaining width.
    list->setColumnWidth(0, 3000 / kTwipsPerPixel);
    list->setColumnWidth(1, 4120 / kTwipsPerPixel);
    list->header()->setStretchLastSection(true);

    connect(ui->cmdExec_0, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->cmdExec_1, &QPushButton::clicked, this, &FrmSaveTemplateTrucks::ApplyTemplate);
    connect(ui->cmdExec_2, &QPushButton::clicked, this, [this] { CheckRows(false); });
    connect(ui->cmdExec_3, &QPushButton::clicked, this, [this] { CheckRows(true); });
    connect(ui->cmdExec_4, &QPushButton::clicked, this, &FrmSaveTemplateTrucks::UncheckRows);
    connect(ui->cmdSeek, &QPushButton::clicked, this, &FrmSaveTemplateTrucks::Seek);
    connect(ui->txtSearch, &QLineEdit::returnPressed, this, &FrmSaveTemplateTrucks::Seek);
    // A click anywhere on a row, its box included, toggles the box (the items are not
    // user-checkable, so the view does not toggle it a second time).
    connect(list, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item, int) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    ui->txtSearch->installEventFilter(this);

    // While this is false FillTruckList leaves the focus alone, so opening the page does not move
    // it into the list.
    loaded_ = false;
    FillTemplateCombo();
    FillTruckList(QString());
    loaded_ = true;
}

FrmSaveTemplateTrucks::~FrmSaveTemplateTrucks() = default;

DbConnection& FrmSaveTemplateTrucks::db()
{
    return db_ ? *db_ : TheDb();
}

// Selects the search text whenever the box gains the focus. The event is then passed on, so the
// box still handles it normally.
bool FrmSaveTemplateTrucks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->txtSearch && event->type() == QEvent::FocusIn)
        SelectAllText(ui->txtSearch, false);
    return QWidget::eventFilter(watched, event);
}

void FrmSaveTemplateTrucks::FillTemplateCombo()
{
    QComboBox* list = ui->cmbTemplate;
    list->clear();
    bool ok = false;
    const QStringList names = ListTemplateNames(db(), &ok);
    if (!ok) {
        list->setEnabled(false);
        return;
    }
    list->addItems(names);
    // A default that is not among the names gives -1, which leaves the combo without a selection;
    // ApplyTemplate then asks for a template instead of using the first one.
    list->setCurrentIndex(int(names.indexOf(TheRankThresholds().DefaultCriterionID)));
}

void FrmSaveTemplateTrucks::SetListButtons(bool enabled)
{
    ui->lstTruck->setEnabled(enabled);
    ui->cmdExec_2->setEnabled(enabled);
    ui->cmdExec_4->setEnabled(enabled);
    ui->cmdExec_1->setEnabled(enabled);
}

// Rebuilds the list from the vehicles matching the filter. Every row is new and unchecked, so
// ticks from before a search are lost. The controls are switched off first and come back only when
// the read succeeded and gave at least one row.
void FrmSaveTemplateTrucks::FillTruckList(const QString& filter)
{
    WaitCursor wait;
    QTreeWidget* list = ui->lstTruck;
    SetListButtons(false);
    list->hide();
    list->clear();
    std::vector<TruckTemplateRow> rows;
    const bool ok = ReadTruckTemplateRows(db(), filter, rows);
    for (const TruckTemplateRow& r : rows) {
        auto* item = new QTreeWidgetItem(list, QStringList{r.Text, r.TemplateName});
        // The vehicle ID travels with the row as data on column 0, so ApplyTemplate does not
        // depend on the displayed text.
        item->setData(0, kIdRole, r.ID);
        item->setCheckState(0, Qt::Unchecked);
    }
    if (ok && list->topLevelItemCount() > 0) {
        list->setCurrentItem(list->topLevelItem(0));
        SetListButtons(true);
    }
    list->show();
    if (loaded_ && list->isEnabled())
        list->setFocus();
}

void FrmSaveTemplateTrucks::Seek()
{
    FillTruckList(TrimNull(ui->txtSearch->text()));
}

// Only ever adds ticks. With onlyUnassigned, a row whose template column is empty gets ticked,
// while a row with a template keeps the state it had, ticked or not.
void FrmSaveTemplateTrucks::CheckRows(bool onlyUnassigned)
{
    QTreeWidget* list = ui->lstTruck;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (!onlyUnassigned || item->text(1).isEmpty())
            item->setCheckState(0, Qt::Checked);
    }
}

void FrmSaveTemplateTrucks::UncheckRows()
{
    QTreeWidget* list = ui->lstTruck;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

// Both checks, for a template and for ticked rows, run before the page is disabled, so each early
// return leaves it usable with the focus on the control that needs attention.
void FrmSaveTemplateTrucks::ApplyTemplate()
{
    const QString chosen = TrimNull(ui->cmbTemplate->currentText());
    QTreeWidget* list = ui->lstTruck;
    QList<QTreeWidgetItem*> checked;
    QList<qint32> ids;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) {
            checked << item;
            ids << item->data(0, kIdRole).toInt();
        }
    }
    if (chosen.isEmpty()) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("選択エラー"), QStringLiteral("車両に適用するテンプレートを選択してください。"));
        ui->cmbTemplate->setFocus();
        return;
    }
    if (checked.isEmpty()) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("選択エラー"), QStringLiteral("テンプレートを適用する車両を選択してください。"));
        list->setFocus();
        return;
    }
    setEnabled(false);
    QString error;
    bool ok = false;
    // The upper-case form is used for the database and for the rows below, so the list shows the
    // name as it was passed on.
    const QString name = chosen.toUpper();
    {
        WaitCursor wait;
        ok = ApplyTemplateToTrucks(db(), name, ids, QDateTime::currentDateTime(), &error);
    }
    if (ok) {
        // Writing the name into column 1 also makes CheckRows(true) pass over these rows from now
        // on. On a failure this loop is skipped, and the ticks remain for another attempt.
        for (QTreeWidgetItem* item : checked) {
            item->setText(1, name);
            item->setCheckState(0, Qt::Unchecked);
        }
    } else {
        Dialogs().message(DialogIcon::None, kProgramTitle,
                          QStringLiteral("車両マスタへのテンプレート設定時にエラーが発生しました\n") + error);
    }
    setEnabled(true);
}
