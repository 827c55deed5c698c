/*
 * Runs one of four jobs on the current database: export to a folder, import from one, delete
 * everything, or delete the operation data. The constructor prepares the temporary folder and
 * loads the stored choices; each job choice passes through jobChosen, which sets the texts and
 * looks for export data. cmdStartClick asks, locks the window, hands the work to a dbadmin
 * function and shows the JobResult it gets back. The folder is saved as soon as it is picked, the
 * job and packing choice only in done.
 */
#include "settingspages/FrmDBBackup.h"

#include "ui_FrmDBBackup.h"

#include "core/CompanionPrograms.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "dbadmin/DbExport.h"
#include "dbadmin/DbImport.h"
#include "dbadmin/DbPurge.h"
#include "settingspages/DbAdminWindows.h"
#include "coregui/SettingsPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QTimer>

namespace {
// Indexed by job number, 0 to 3, like kFrameCaptions, jobName and the ids of the button group.
// jobChosen uses its index directly, so the order and the four entries must stay matched.
const QString kJobTexts[] = {
    QStringLiteral("現在使用しているＤＢを、指定フォルダーにエクスポートします。\r\r【注意】フォルダーは予め用意してください。"),
    QStringLiteral("指定フォルダーのエクスポートデータを、現在使用しているＤＢに取り込みます。\r\r【注意】取込前に、ＤＢは一旦削除されます。"),
    QStringLiteral("ＤＢ内の全データ削除を行います。\r\r【注意】ＤＢ内の全データが削除されます。"),
    QStringLiteral("ＤＢ内の運行データ削除を行います。\r\r【注意】運行データは削除されます。"),
};
const QString kFrameCaptions[] = {QStringLiteral("エクスポート先"), QStringLiteral("インポート元"), QStringLiteral("-"),
                                  QStringLiteral("-")};

QString Lines(QString text)
{
    return text.replace(u'\r', u'\n');
}
}

// The order matters: the hosted return comes before tempFolder_ is set, and the endpoint test
// comes last because selectJob clears lblMessage through checkExportData and would wipe the
// failure text.
FrmDBBackup::FrmDBBackup(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::FrmDBBackup>()), stopImportServer_(&StopImportServer)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmDBBackup"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    WindowRegistry::Register(QStringLiteral("frmDBBackup"), this);
    ui->lblAlert->setStyleSheet(QStringLiteral("background: red; color: yellow; font-weight: bold;"));
    ui->lblAlert->setVisible(false);
    indicator_ = new JobIndicator(ui->pbBar, ui->lblPercent, ui->lblMessage, this);
    auto* group = new QButtonGroup(this);
    QRadioButton* options[] = {ui->optCommand_0, ui->optCommand_1, ui->optCommand_2, ui->optCommand_3};
    for (int i = 0; i < 4; ++i)
        group->addButton(options[i], i);
    // The two deletions are offered only when the stored mode names them.
    ui->optCommand_2->setVisible(false);
    ui->optCommand_3->setVisible(false);
    connect(group, &QButtonGroup::idClicked, this, &FrmDBBackup::jobChosen);
    connect(ui->cmdFolder, &QPushButton::clicked, this, &FrmDBBackup::chooseFolder);
    connect(ui->cmdStart, &QPushButton::clicked, this, [this] { cmdStartClick(); });
    connect(ui->cmdExit, &QPushButton::clicked, this, &QDialog::reject);

    GlobalConfig& config = TheConfig();
    // A hosted server offers no export or import: the window closes as soon as it shows.
    if (config.HostedServerMode) {
        // The dialog is not shown yet, so the rejection waits for the event loop. tempFolder_ is
        // still empty then, which makes done skip storing choices that were never loaded.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    indicator_->showProgress(false);
    ShowDiskInfo(this, TheDb(), config.DbServerInfo);
    tempFolder_ = QDir(GetCommonAppDataPath()).filePath(QStringLiteral("QUORBA/BackupTmp"));
    QDir().mkpath(tempFolder_);
    QDir temp(tempFolder_);
    for (const QString& f : temp.entryList(QDir::Files))
        temp.remove(f);
    ui->lblBackupFolder->setText(config.DbServerInfo.Backup.DirEx);
    // A stored mode out of range is pulled to the nearest job: 7 becomes 3 and -1 becomes 0. Modes
    // 2 and 3 check a hidden button, so after a click on a visible one the user has no button to
    // go back to them.
    const int mode = std::clamp(config.DbServerInfo.Backup.BackupMode, 0, 3);
    ui->optCompress->setChecked(config.DbServerInfo.Backup.BackupComp != 0);
    selectJob(mode);

    // The bulk copy needs a second connection to the same server.
    PgEndpoint endpoint;
    // Reading the endpoint and testing it must both succeed. Otherwise the start button is
    // disabled for the deletions too.
    if (!ReadPgEndpoint(TheDb(), config.LoginInfo.PWD, endpoint) || !TestPgEndpoint(endpoint)) {
        ui->cmdStart->setEnabled(false);
        ui->lblMessage->setText(QStringLiteral(
            "ｴｸｽﾎﾟｰﾄ・ｲﾝﾎﾟｰﾄ用内部処理が起動できないため、ｴｸｽﾎﾟｰﾄ・ｲﾝﾎﾟｰﾄは実行できません。"));
    }
}

FrmDBBackup::~FrmDBBackup() = default;

QString FrmDBBackup::jobName(int index) const
{
    static const QString names[] = {QStringLiteral("エクスポート"), QStringLiteral("インポート"), QStringLiteral("全削除"),
                                    QStringLiteral("削除")};
    return names[std::clamp(index, 0, 3)];
}

int FrmDBBackup::selectedJob() const
{
    QRadioButton* options[] = {ui->optCommand_0, ui->optCommand_1, ui->optCommand_2, ui->optCommand_3};
    for (int i = 0; i < 4; ++i)
        if (options[i]->isChecked())
            return i;
    return 0;
}

void FrmDBBackup::selectJob(int index)
{
    QRadioButton* options[] = {ui->optCommand_0, ui->optCommand_1, ui->optCommand_2, ui->optCommand_3};
    options[std::clamp(index, 0, 3)]->setChecked(true);
    jobChosen(index);
}

// For the two deletions both pictures are hidden and packing is disabled, though its check mark
// stays and is still stored by done.
void FrmDBBackup::jobChosen(int index)
{
    ui->frBackup->setTitle(kFrameCaptions[index]);
    ui->lblJobMsg->setText(Lines(kJobTexts[index]));
    ui->optCompress->setEnabled(index == 0);
    ui->PicBackup->setVisible(index == 0);
    ui->PicRestore->setVisible(index == 1);
    checkExportData(false);
}

// Answers true only for an import with export data in the folder; for the other jobs false just
// means there is nothing to look for. With `warn` a missing export also opens a message, which
// only cmdStartClick asks for.
bool FrmDBBackup::checkExportData(bool warn)
{
    ui->lblMessage->clear();
    if (selectedJob() != 1)
        return false;
    const ExportFolderInfo info = CheckExportData(ui->lblBackupFolder->text(), tempFolder_);
    if (info.Form != ExportForm::None) {
        ui->lblMessage->setText(QStringLiteral("エクスポートされた日時は、%1です。").arg(info.ExportDate));
        return true;
    }
    if (warn)
        Dialogs().message(DialogIcon::None, kProgramTitle, QStringLiteral("エクスポートされたデータがありません。"));
    return false;
}

void FrmDBBackup::chooseFolder()
{
    const bool exportJob = selectedJob() == 0;
    const QString title = exportJob ? QStringLiteral("データベースのエクスポート先を選択してください。")
                                    : QStringLiteral("インポート元のフォルダーを選択してください。");
    const QString folder = BrowseFolder(this, title, ui->lblBackupFolder->text(), true);
    // An empty result leaves config, settings and label as they are. Otherwise all three change
    // together, so the choice holds even if the window closes without running a job.
    if (folder.isEmpty())
        return;
    TheConfig().DbServerInfo.Backup.DirEx = folder;
    SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("DB"), QStringLiteral("DIRex"), folder);
    ui->lblBackupFolder->setText(folder);
    checkExportData(false);
}

// Job and folder are read once here and used to the end. False means refused, answered with no, or
// failed.
bool FrmDBBackup::cmdStartClick()
{
    const int job = selectedJob();
    const QString name = jobName(job);
    const QString folder = ui->lblBackupFolder->text();
    GlobalConfig& config = TheConfig();
    QString text;
    switch (job) {
    case 0:
        text = name + QStringLiteral("を実行します。\r※データ量により、多少時間がかかります。\r");
        break;
    case 1:
        // checkExportData shows its own warning, so the refusal needs no second message. It comes
        // before the question that announces the deletion.
        if (!checkExportData(true))
            return false;
        text = QStringLiteral("インポート前に、データベースのデータが削除されます。\r");
        break;
    case 2:
        text = QStringLiteral("データベースの全データが削除されます。\r");
        break;
    default:
        text = QStringLiteral("データベースの運行データが削除されます。\r");
        break;
    }
    text += QStringLiteral("よろしいですか？　　(いいえ=処理中断)");
    if (!Dialogs().askYesNo(name + QStringLiteral("確認"), Lines(text)))
        return false;

    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    indicator_->showProgress(true);
    JobProgress progress;
    progress.Message = [this](const QString& m) { indicator_->setJobMessage(m); };
    progress.Bar = [this](int step, int total) { indicator_->setProgress(step, total); };
    const QStringList tables = ExportTableList(SchemaTables(TheDb()));
    PgEndpoint endpoint;
    QString error;
    JobResult result;
    // Only export and import need the second connection; the deletions run on TheDb(). A failure
    // to read the endpoint becomes an ordinary failed result and takes the same way through the
    // reporting below.
    if ((job == 0 || job == 1) && !ReadPgEndpoint(TheDb(), config.LoginInfo.PWD, endpoint, &error)) {
        result = {false, QStringLiteral("BCPコマンド起動エラーが発生しました。処理を中断します。") + u'\n' + error, error};
    } else if (job == 0) {
        result = ExportDatabase(endpoint, tables, folder, ui->optCompress->isChecked(), QDateTime::currentDateTime(),
                                name, progress);
    } else if (job == 1) {
        result = ImportDatabase(endpoint, tables, folder, tempFolder_, stopImportServer_, progress);
    } else if (job == 2) {
        result = DeleteAllTables(TheDb(), tables);
    } else {
        // The null QDateTime gives no cutoff and the null pointer asks for no count, where the
        // maintenance window passes both. The result message is then replaced by one for this
        // window.
        result = PurgeTrips(TheDb(), QDateTime(), nullptr, progress);
        if (result.Ok)
            result.Message = name + QStringLiteral("が終了しました。");
        else
            result.Message = QStringLiteral("削除中に、エラーが発生しました。\n") + result.Reason;
    }
    if (result.Ok)
        ShowDiskInfo(this, TheDb(), config.DbServerInfo);
    indicator_->setJobMessage(QString());
    QApplication::restoreOverrideCursor();
    Dialogs().message(DialogIcon::None, kProgramTitle, Lines(result.Message));
    if (result.Ok && job == 1) {
        // The program restarts on the imported data: closing the main window ends it.
        hide();
        QApplication::processEvents();
        if (QWidget* main = WindowRegistry::Find(QStringLiteral("MainScreen")))
            main->close();
        // Returns with the window hidden and still locked; the unlocking below is for jobs after
        // which the program goes on.
        return true;
    }
    indicator_->showProgress(false);
    checkExportData(false);
    setEnabled(true);
    return result.Ok;
}

// The exit button and the hosted timer end here through reject. closed_ lets the saving run once,
// and the test for an empty tempFolder_ skips it for a hosted server. The folder goes with
// everything in it; the constructor of the next window makes it again.
void FrmDBBackup::done(int result)
{
    if (!closed_ && !tempFolder_.isEmpty()) {
        closed_ = true;
        BackupConfig& backup = TheConfig().DbServerInfo.Backup;
        backup.BackupMode = selectedJob();
        backup.BackupComp = ui->optCompress->isChecked() ? 1 : 0;
        SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("DB"), QStringLiteral("DBBackupMode"), backup.BackupMode);
        SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("DB"), QStringLiteral("DBBackupComp"), backup.BackupComp);
        QDir(tempFolder_).removeRecursively();
    }
    QDialog::done(result);
}
