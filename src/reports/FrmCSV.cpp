/*
 * Collects a period, a set of drivers and a folder from the operator and runs the event-button
 * export on the GUI thread. SetMode leads to InitForm, which sets the default period, loads the
 * drivers and restores the saved folder and all-drivers choice; until kind 1 is set the output
 * buttons stay disabled. cmdOutput_Click copies the choices into an EventCsvOutput and hands over
 * fmProgMax and fmProgValue, whose InputValue signals come back to SetProgressMax and AddProgress
 * and move the bar.
 */
#include "reports/FrmCSV.h"

#include "ui_FrmCSV.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "core/clsAlarmLong.h"
#include "reports/EventButtonCsv.h"

#include <QApplication>
#include <QCoreApplication>

namespace {
const QString kApp = QStringLiteral("Vantelo");
const QString kSection = QStringLiteral("CSV");
} // namespace

FrmCSV::FrmCSV(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::FrmCSV>())
{
    ui->setupUi(this);
    // clicked comes only from the operator, not from setChecked, so InitForm has to call
    // ChkAllDriver_Click itself after restoring the box.
    connect(ui->ChkAllDriver, &QCheckBox::clicked, this, [this] { ChkAllDriver_Click(); });
    connect(ui->cmdFolder, &QPushButton::clicked, this, [this] { cmdFolder_Click(); });
    connect(ui->cmdOutput_0, &QPushButton::clicked, this, [this] { cmdOutput_Click(0); });
    connect(ui->cmdOutput_1, &QPushButton::clicked, this, [this] { cmdOutput_Click(1); });
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    InitForm();
}

FrmCSV::~FrmCSV() = default;

void FrmCSV::SetMode(int kind)
{
    mode_ = kind < 0 ? 0 : kind;
    InitForm();
}

void FrmCSV::InitForm()
{
    const auto refuse = [this] {
        setWindowTitle(QStringLiteral("出力種別指定エラー"));
        ui->lblTitle->setText(QStringLiteral("出力種別指定エラー"));
        ui->cmdOutput_0->setEnabled(false);
        ui->cmdOutput_1->setEnabled(false);
    };
    if (mode_ != 1) {
        refuse();
        return;
    }
    try {
        setWindowTitle(QStringLiteral("イベントボタンCSV") + QStringLiteral("出力"));
        ui->lblTitle->setText(QStringLiteral("イベントボタンCSV") + QStringLiteral("を出力します"));
        ui->cmdOutput_0->setEnabled(true);
        ui->cmdOutput_1->setEnabled(true);
        // Replacing the pair destroys the old objects and their connections with them, so a second
        // SetMode does not move the bar twice per step.
        fmProgMax = std::make_unique<clsAlarmLong>();
        fmProgValue = std::make_unique<clsAlarmLong>();
        connect(fmProgMax.get(), &clsAlarmLong::InputValue, this, [this](qint32 v) { SetProgressMax(v); });
        connect(fmProgValue.get(), &clsAlarmLong::InputValue, this, [this](qint32 v) { AddProgress(v); });
        // The default period runs from the 26th to the 25th: in January it starts on 26 December
        // of the year before and ends on 25 January.
        const QDate now = today();
        const QDate before = now.addMonths(-1);
        ui->dtpDate_0->setDate(QDate(before.year(), before.month(), 26));
        ui->dtpDate_1->setDate(QDate(now.year(), now.month(), 25));
        ShowProgress(false);
        FillDriverList();
        OutPath = GetIniSetting(kApp, kSection, QStringLiteral("DIR"), GetMyDocumentsPath());
        AllDriverFlag = Val(GetIniSetting(kApp, kSection, QStringLiteral("AllDriver"), 0)) != 0;
        ui->lblOutputFolder->setText(OutPath);
        ui->ChkAllDriver->setChecked(AllDriverFlag);
        ChkAllDriver_Click();
    } catch (...) {
        refuse();
    }
}

void FrmCSV::FillDriverList()
{
    ui->lstDriver->clear();
    // READPAST skips rows another transaction has locked, so a driver being edited at this moment
    // may be missing from the list.
    DbReader r = TheDb().query(QStringLiteral("SELECT ID,Name FROM Drivers WITH (READPAST)") + QStringLiteral(" WHERE ID>0"));
    if (!r.ok())
        return;
    while (r.next()) {
        const qint32 id = ToLong(NzNumber(r.value(QStringLiteral("ID"))));
        const QString name = NzText(r.value(QStringLiteral("Name")));
        // The shown text may be a name or "12:乗務員名未登録" for driver 12, so the identifier travels in
        // UserRole, where GetDriverList reads it.
        auto* item = new QListWidgetItem(name.isEmpty() ? QString::number(id) + QStringLiteral(":乗務員名未登録") : name);
        item->setData(Qt::UserRole, id);
        ui->lstDriver->addItem(item);
    }
    // NoUpdate gives the list a current row without selecting it; the operator still has to pick.
    if (ui->lstDriver->count() > 0)
        ui->lstDriver->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

QString FrmCSV::GetDriverList() const
{
    QStringList ids;
    for (int i = 0; i < ui->lstDriver->count(); ++i)
        if (ui->lstDriver->item(i)->isSelected())
            ids << QString::number(ui->lstDriver->item(i)->data(Qt::UserRole).toInt());
    return ids.join(QLatin1Char(','));
}

void FrmCSV::ChkAllDriver_Click()
{
    const bool all = ui->ChkAllDriver->isChecked();
    ui->lstDriver->setEnabled(!all);
    if (all)
        ui->lstDriver->clearSelection();
    AllDriverFlag = all;
    SaveIniSetting(kApp, kSection, QStringLiteral("AllDriver"), all ? 1 : 0);
}

void FrmCSV::cmdFolder_Click()
{
    const QString folder =
        Dialogs().chooseFolder(QStringLiteral("CSV出力先フォルダーを選択してください。"), ui->lblOutputFolder->text());
    if (folder.isEmpty())
        return;
    OutPath = folder;
    SaveIniSetting(kApp, kSection, QStringLiteral("DIR"), OutPath);
    ui->lblOutputFolder->setText(OutPath);
}

void FrmCSV::cmdOutput_Click(int index)
{
    // AddProgress runs the event loop during the export; with the window enabled, a second click
    // could start another export inside the first.
    setEnabled(false);
    ui->pbBar->setValue(0);
    QDate from = ui->dtpDate_0->date();
    QDate to = ui->dtpDate_1->date();
    if (from > to) {
        std::swap(from, to);
        ui->dtpDate_0->setDate(from);
        ui->dtpDate_1->setDate(to);
    }
    AllCSVFlag = index == 0;
    inList = AllDriverFlag ? QString() : GetDriverList();
    if (!AllDriverFlag && inList.isEmpty()) {
        setEnabled(true);
        Dialogs().message(DialogIcon::None, QCoreApplication::applicationName(), QStringLiteral("担当者を選択してください。"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui->pbBar->setMinimum(0);
    ShowProgress(true);
    QCoreApplication::processEvents();
    if (mode_ == 1) {
        EventCsvOutput output;
        output.OutPath = OutPath;
        output.AllDriverFlag = AllDriverFlag;
        output.AllCSVFlag = AllCSVFlag;
        output.Today = today();
        // Splitting an empty inList would give one empty part and so driver 0; skipping it leaves
        // Drivers empty, and "3,7" gives 3 and 7.
        for (const QString& id : inList.split(QLatin1Char(','), Qt::SkipEmptyParts))
            output.Drivers << id.toInt();
        mdlOutputCSVEventButton::OutputEventButtonCsv(QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59)),
                                                      output, fmProgMax.get(), fmProgValue.get());
    }
    ShowProgress(false);
    ui->pbBar->setValue(0);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
}

void FrmCSV::SetProgressMax(qint32 n)
{
    // A total of 0 or less becomes 100, since a maximum of 0 would turn the bar into a busy
    // indicator; 50000 is cut to 32767.
    ui->pbBar->setMaximum(n > 32767 ? 32767 : (n > 0 ? n : 100));
}

void FrmCSV::AddProgress(qint32 n)
{
    // n is an increment. QProgressBar ignores a value above its maximum, so the sum is capped and
    // the bar stays full.
    const int value = std::min(ui->pbBar->value() + n, ui->pbBar->maximum());
    ui->pbBar->setValue(value);
    ui->lblPercent->setText(QStringLiteral("%1%").arg(ui->pbBar->maximum() > 0 ? value * 100 / ui->pbBar->maximum() : 0));
    QCoreApplication::processEvents();
}

void FrmCSV::ShowProgress(bool show)
{
    ui->pbBar->setVisible(show);
    ui->lblPercent->setVisible(show);
    if (!show)
        ui->lblPercent->clear();
}
