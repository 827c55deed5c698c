/*
 * Deletes the trips before a chosen month, with an optional backup first. cmdDeleteClick drives
 * the run: it refuses a future month, offers a backup if the server is local and backup is
 * enabled, asks for confirmation, and only then calls purgeOperationData. backupDatabase writes
 * either an export folder or a dump file, as exportBackup_ was settled in the constructor. The
 * backup option and folder live in TheConfig() and are saved as soon as they change, not on
 * closing.
 */
#include "settingspages/FrmDBMaintenance.h"

#include "ui_FrmDBMaintenance.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "dbadmin/DbBackupFile.h"
#include "dbadmin/DbExport.h"
#include "dbadmin/DbPurge.h"
#include "settingspages/DbAdminWindows.h"
#include "coregui/SettingsPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>

// loaded_ stays false until the last line, so that setting up the backup option does not write it
// back to the settings. exportBackup_ is settled here once and holds as long as the window lives.
FrmDBMaintenance::FrmDBMaintenance(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::FrmDBMaintenance>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmDBMaintenance"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    WindowRegistry::Register(QStringLiteral("frmDBMaintenance"), this);
    ui->lblAlert->setStyleSheet(QStringLiteral("background: red; color: yellow; font-weight: bold;"));
    ui->lblAlert->setVisible(false);
    indicator_ = new JobIndicator(ui->pbBar, ui->lblPercent, ui->lblMessageEx, this);
    auto* group = new QButtonGroup(this);
    group->addButton(ui->optBackup_0, 0);
    group->addButton(ui->optBackup_1, 1);
    connect(group, &QButtonGroup::idClicked, this, &FrmDBMaintenance::backupOptionClicked);
    connect(ui->cmdFolder, &QPushButton::clicked, this, &FrmDBMaintenance::chooseFolder);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &FrmDBMaintenance::cmdDeleteClick);
    connect(ui->cmdExit, &QPushButton::clicked, this, &QDialog::reject);

    GlobalConfig& config = TheConfig();
    DbServerInfo& info = config.DbServerInfo;
    indicator_->showProgress(false);
    ui->lblInfo->setVisible(false);
    ShowDiskInfo(this, TheDb(), info);
    ui->dtpDate->setDate(QDate::currentDate().addYears(-1));
    // What the last command did was for the month it ran with: it must not stand beside another.
    connect(ui->dtpDate, &QDateEdit::dateChanged, ui->lblMessageEx, &QLabel::clear);
    const bool local = info.IsLocalServer;
    for (QWidget* w : {static_cast<QWidget*>(ui->frBackup), static_cast<QWidget*>(ui->lblBackupFolder),
                       static_cast<QWidget*>(ui->cmdFolder), static_cast<QWidget*>(ui->optBackup_0),
                       static_cast<QWidget*>(ui->optBackup_1)})
        w->setEnabled(local);
    (info.Backup.Enable ? ui->optBackup_1 : ui->optBackup_0)->setChecked(true);
    // setChecked sends no idClicked, so the folder controls are matched to the option by a direct
    // call.
    backupOptionClicked(info.Backup.Enable ? 1 : 0);
    if (config.HostedServerMode) {
        for (QWidget* w : {static_cast<QWidget*>(ui->lblVersion), static_cast<QWidget*>(ui->lblEdition),
                           static_cast<QWidget*>(ui->lblSQLName), static_cast<QWidget*>(ui->lblSQLEdition),
                           static_cast<QWidget*>(ui->frDiskInfo), static_cast<QWidget*>(ui->frBackup)})
            w->setVisible(false);
        ui->optBackup_0->setChecked(true);
        ui->lblBackupFolder->clear();
    } else {
        ui->lblMessageEx->clear();
        QString folderText = local ? info.Backup.Dir : QStringLiteral("リモート接続でバックアップ機能は使用できません。");
        if (config.LoginInfo.SystemModel == 1) {
            // In the GPS-logger model the backup is an export folder.
            exportBackup_ = true;
            // The export needs a second connection. If the endpoint cannot be read or fails its
            // test, the backup controls go off and the folder label carries the reason instead of
            // a path.
            PgEndpoint endpoint;
            if (!ReadPgEndpoint(TheDb(), config.LoginInfo.PWD, endpoint) || !TestPgEndpoint(endpoint)) {
                exportBackup_ = false;
                for (QWidget* w : {static_cast<QWidget*>(ui->frBackup), static_cast<QWidget*>(ui->lblBackupFolder),
                                   static_cast<QWidget*>(ui->cmdFolder), static_cast<QWidget*>(ui->optBackup_0),
                                   static_cast<QWidget*>(ui->optBackup_1)})
                    w->setEnabled(false);
                folderText = QStringLiteral("リモート環境でバックアップ機能は使用できません。");
            }
        }
        ui->lblBackupFolder->setText(folderText);
    }
    loaded_ = true;
}

FrmDBMaintenance::~FrmDBMaintenance() = default;

void FrmDBMaintenance::setPickedMonth(const QDate& date)
{
    ui->dtpDate->setDate(date);
}

// Without a local server nothing is enabled or stored. While loaded_ is false only the folder
// controls follow the option; afterwards a click also goes at once to the settings and to the
// config, where cmdDeleteClick reads it.
void FrmDBMaintenance::backupOptionClicked(int index)
{
    DbServerInfo& info = TheConfig().DbServerInfo;
    if (!info.IsLocalServer)
        return;
    ui->lblBackupFolder->setEnabled(index == 1);
    ui->cmdFolder->setEnabled(index == 1);
    if (loaded_) {
        info.Backup.Enable = index == 1;
        SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("DB"), QStringLiteral("ENABLE"),
                       index == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void FrmDBMaintenance::chooseFolder()
{
    const QString folder = BrowseFolder(this, QStringLiteral("データベースのバックアップ先を選択してください。"),
                                        ui->lblBackupFolder->text(), true);
    // An empty result keeps the old folder. backupDatabase takes the folder from the config, not
    // from the label, so both are set here.
    if (folder.isEmpty())
        return;
    TheConfig().DbServerInfo.Backup.Dir = folder;
    SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("DB"), QStringLiteral("DIR"), folder);
    ui->lblBackupFolder->setText(folder);
}

// Three steps can stop the run before data goes: the month check, the backup and the final
// question. deletedTrips_ is cleared first, so a stopped run reports 0 and not the count of the
// run before.
void FrmDBMaintenance::cmdDeleteClick()
{
    deletedTrips_ = 0;
    ui->lblMessageEx->clear();
    // A month still to come would take every trip, this month's too: refused before any backup
    // or question, so that nothing is deleted.
    const QDate today = QDate::currentDate();
    const QDate thisMonth(today.year(), today.month(), 1);
    const QDate picked = ui->dtpDate->date();
    // The limit is the first of this month, and equal passes. In May 2024 a cutoff on 2024-05-01
    // is accepted and one on 2024-06-01 is refused.
    if (PurgeCutoff(picked).date() > thisMonth) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("入力値エラー"),
                          QStringLiteral("未来の月（%1）は指定できません。\n今月（%2）までの月を指定してください。")
                              .arg(picked.toString(QStringLiteral("yyyy/MM")), thisMonth.toString(QStringLiteral("yyyy/MM"))));
        ui->dtpDate->setFocus();
        return;
    }
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DbServerInfo& info = TheConfig().DbServerInfo;
    bool go = true;
    // A remote server only brings up the reminder to back up there; `go` stays true and the
    // deletion question still follows.
    if (!info.IsLocalServer) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("バックアップ確認"),
                          QStringLiteral("データを削除する前にサーバー上で\nデータベースのバックアップを実行して下さい。"));
    } else if (info.Backup.Enable) {
        const DialogAnswer a = Dialogs().askYesNoCancel(
            DialogIcon::Information, QStringLiteral("バックアップ確認"),
            QStringLiteral("データ削除前にデータベースのバックアップを実行しますか？\n※データ量により、多少時間がかかります。"));
        // No goes on without a backup, Yes goes on only if the backup succeeded, and cancelling
        // stops the run. The && keeps backupDatabase from starting on any answer but Yes.
        go = a == DialogAnswer::No || (a == DialogAnswer::Yes && backupDatabase());
    }
    // The question names the month the purge stops at, as read from the box now.
    const QString boundary = ui->dtpDate->date().toString(QStringLiteral("yyyy/MM"));
    // Both %1 take the same month: with 2024/03 the text says that data before 2024/03 goes and
    // March itself stays. When `go` is false the question is not asked at all.
    if (go && Dialogs().askYesNo(QStringLiteral("削除確認"),
                                 QStringLiteral("%1より前（%1は含みません）のデータを削除します。\n"
                                                "データ削除処理を実行しますか？").arg(boundary)))
        purgeOperationData();
    QApplication::restoreOverrideCursor();
    setEnabled(true);
}

// False, from a missing folder or a failed job, makes cmdDeleteClick skip the deletion.
bool FrmDBMaintenance::backupDatabase()
{
    GlobalConfig& config = TheConfig();
    const QString folder = config.DbServerInfo.Backup.Dir;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("選択フォルダエラー"),
                          QStringLiteral("指定されたバックアップフォルダが存在しません。"));
        return false;
    }
    JobProgress progress;
    progress.Message = [this](const QString& m) { indicator_->setJobMessage(m); };
    progress.Bar = [this](int step, int total) { indicator_->setProgress(step, total); };
    PgEndpoint endpoint;
    QString error;
    JobResult result;
    ui->lblInfo->setText(QStringLiteral("データベースバックアップ準備中..."));
    ui->lblInfo->setVisible(true);
    indicator_->showProgress(true);
    if (!ReadPgEndpoint(TheDb(), config.LoginInfo.PWD, endpoint, &error)) {
        // Carries on as a failed result, so that the indicator and the label are put back below in
        // one place.
        result = {false, QStringLiteral("データベースのバックアップに失敗しました。\n") + error, error};
    } else if (exportBackup_) {
        // Packing follows BackupComp, which the export window stores when it closes; nothing in
        // this window sets it.
        result = ExportDatabase(endpoint, ExportTableList(SchemaTables(TheDb())), folder,
                                config.DbServerInfo.Backup.BackupComp != 0, QDateTime::currentDateTime(),
                                QStringLiteral("バックアップ"), progress);
    } else {
        result = BackupDatabaseFile(endpoint, folder, QDateTime::currentDateTime(), nullptr, progress);
    }
    indicator_->setJobMessage(QString());
    indicator_->showProgress(false);
    ui->lblInfo->setVisible(false);
    // An export ends with a line in the window and opens a message only on failure; the dump file
    // reports in a message either way. The line is written after the indicator is reset, and its
    // failure text holds because cmdDeleteClick does not purge after false.
    if (exportBackup_) {
        if (!result.Ok)
            Dialogs().message(DialogIcon::None, kProgramTitle, result.Message.replace(u'\r', u'\n'));
        ui->lblMessageEx->setText(result.Ok ? QStringLiteral("バックアップ終了。")
                                            : QStringLiteral("バックアップ/削除処理を中断しました。データ削除は行っていません。"));
        return result.Ok;
    }
    if (result.Ok)
        Dialogs().message(DialogIcon::None, kProgramTitle, result.Message);
    else
        Dialogs().message(DialogIcon::Critical, QStringLiteral("DBバックアップエラー"), result.Message);
    return result.Ok;
}

// Called after the confirmation with the window still disabled, so the month read from the box is
// the one the question named. A failure ends with a message, and no closing count is written.
void FrmDBMaintenance::purgeOperationData()
{
    ui->lblInfo->setText(QStringLiteral("データベース削除準備中..."));
    ui->lblInfo->setVisible(true);
    indicator_->showProgress(true);
    JobProgress progress;
    // Messages go to lblInfo here, not through the indicator as in the backup. processEvents lets
    // the label repaint while PurgeTrips holds the thread; the disabled window takes no clicks
    // meanwhile.
    progress.Message = [this](const QString& m) { ui->lblInfo->setText(m); QApplication::processEvents(); };
    progress.Bar = [this](int step, int total) { indicator_->setProgress(step, total); };
    const JobResult result = PurgeTrips(TheDb(), PurgeCutoff(ui->dtpDate->date()), &deletedTrips_, progress);
    // The main window lets a purged trip go now, not when this window closes.
    if (MainScreenInterface* screen = TheMainScreen())
        screen->ClearTripIfGone();
    indicator_->showProgress(false);
    ui->lblInfo->setVisible(false);
    ShowDiskInfo(this, TheDb(), TheConfig().DbServerInfo);
    if (!result.Ok) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("データ削除エラー"), result.Message);
        return;
    }
    // Both models end with what went, so that a purge is never silent.
    ui->lblMessageEx->setText(deletedTrips_ > 0
                                  ? QStringLiteral("データ削除終了。運行データ%1件を削除しました。").arg(deletedTrips_)
                                  : QStringLiteral("データ削除終了。削除する運行データはありませんでした。"));
}
