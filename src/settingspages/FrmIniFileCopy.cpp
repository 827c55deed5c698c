/*
 * Lets the operator pick a settings file, imports its AllUser section and then closes the main
 * window. The path shown in lbliniFile is the only thing passed from chooseFile to OnOk, and the
 * execute button stays disabled until chooseFile has accepted a file. OnOk therefore needs no
 * check of the path itself.
 */
#include "settingspages/FrmIniFileCopy.h"

#include "ui_FrmIniFileCopy.h"

#include "core/DialogService.h"
#include "core/ImportSettingsFile.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"

#include <QApplication>
#include <QFileInfo>

FrmIniFileCopy::FrmIniFileCopy(QWidget* parent)
    : SettingsPage(QStringLiteral("frmIniFileCopy"), SaveForm::AlwaysSave, parent),
      ui(std::make_unique<Ui::FrmIniFileCopy>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmIniFileCopy"));
    QPalette white = ui->lbliniFile->palette();
    white.setColor(QPalette::Window, Qt::white);
    ui->lbliniFile->setPalette(white);
    for (QLabel* note : {ui->lblmsg_0, ui->lblmsg_1, ui->lblmsg_2})
        note->setStyleSheet(QStringLiteral("color: red;"));
    InitCommandBar(ui->cmdExec_1, ui->cmdExec_0);
    ui->cmdExec_1->setEnabled(false);
    connect(ui->cmdiniFile, &QPushButton::clicked, this, &FrmIniFileCopy::chooseFile);
}

FrmIniFileCopy::~FrmIniFileCopy() = default;

// A cancelled or refused choice changes nothing: a path accepted earlier stays shown and can still
// be executed.
void FrmIniFileCopy::chooseFile()
{
    const QString shown = ui->lbliniFile->text();
    // The dialog opens at the file chosen before if it still exists, otherwise in the program
    // folder.
    const QString start = !shown.isEmpty() && QFileInfo(shown).isFile() ? shown : ProgramFolder();
    const QString path = Dialogs().chooseOpenFile(QStringLiteral("コピー元intファイル選択"), start,
                                                  QStringLiteral("intﾌｧｲﾙ (*.int)"));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // The program's own settings file is the target of the copy, so it cannot be the source. Both
    // paths are made absolute first, so that a relative and a full spelling compare equal.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(SettingsFilePath()).absoluteFilePath()) {
        Dialogs().message(DialogIcon::None, kProgramTitle, QStringLiteral("既定ファイルは指定できません。"));
    } else if (IsSettingsFile(path)) {
        ui->lbliniFile->setText(QFileInfo(path).absoluteFilePath());
        ui->cmdExec_1->setEnabled(true);
    } else {
        Dialogs().message(DialogIcon::None, kProgramTitle, QStringLiteral("正しい設定ファイルを指定してください。"));
    }
}

void FrmIniFileCopy::OnOk()
{
    const QString ask = QStringLiteral("コピー元iniファイルの設定値が、\r現在のMIRELKAの設定値として、\rコピーされます。\r\rよろしいですか？");
    // Refusing either question returns before anything is imported and leaves the page open.
    if (!Dialogs().askOkCancel(DialogIcon::Warning, kProgramTitle, ask, false))
        return;
    if (!Dialogs().askOkCancel(DialogIcon::Warning, kProgramTitle, QStringLiteral("本当にコピーしてよろしいですか？"),
                               false))
        return;
    // After a failed import only this page closes; the program goes on running.
    if (!ImportSettingsFile(QStringLiteral("AllUser"), QStringLiteral("AllUser"), ui->lbliniFile->text())) {
        Dialogs().message(DialogIcon::None, kProgramTitle, QStringLiteral("エラーが発生しました。処理を中断します。"));
        close();
        return;
    }
    Dialogs().message(DialogIcon::None, kProgramTitle,
                      QStringLiteral("環境設定値のコピーが終了しました。\r\r設定値を適用するため、ロダミナを終了します。\r\r"
                                     "必要に応じ、ロダミナを再度、起動してください。\r\r[OK] を押してください。\r"));
    // Hidden first, with the pending events handled, so that the page is off the screen while the
    // main window closes.
    hide();
    QApplication::processEvents();
    // The next start reads the new values: closing the main window ends the program.
    if (QWidget* main = WindowRegistry::Find(QStringLiteral("MainScreen")))
        main->close();
    close();
}
