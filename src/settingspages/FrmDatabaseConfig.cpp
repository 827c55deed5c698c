/*
 * Edits the program's database connection and registers login users. Passwords are kept in tags_,
 * apart from the boxes: box 1 starts with a mask, and takePassword copies what was typed. OnOk
 * takes the passwords and calls saveDatabasePage, which checks, reconnects if something changed,
 * and stores. ClickRegister works on boxes 3 to 5 without waiting for OK, but when it changes the
 * password of the program's own login it updates the config, the settings and tags_[1] as well.
 */
#include "settingspages/FrmDatabaseConfig.h"

#include "ui_FrmDatabaseConfig.h"

#include "core/CompanionPrograms.h"
#include "core/DbConnection.h"
#include "core/DbServerInfo.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHooks.h"
#include "coregui/WindowRegistry.h"
#include "settings/DatabaseConfig.h"

#include <QApplication>
#include <QLineEdit>

namespace {
// Stands in box 1 in place of the stored password. takePassword ignores exactly this text, so an
// untouched box keeps the password in tags_[1].
const QString kMask = QStringLiteral("------");
const QString kRestartMessage = QStringLiteral("接続先のデータベースの種類が変わりました。\n"
                                               "メイン画面を新しいデータベースに合わせるため、プログラムを再起動してください。");
}

FrmDatabaseConfig::FrmDatabaseConfig(QWidget* parent)
    : SettingsPage(QStringLiteral("frmDatabaseConfig"), SaveForm::SaveOnChange, parent),
      ui(std::make_unique<Ui::FrmDatabaseConfig>()), stopImportServer_(&StopImportServer)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmDatabaseConfig"));
    ui->lblAlert->setStyleSheet(QStringLiteral("color: red;"));
    InitCommandBar(ui->cmdExec_1, ui->cmdExec_0);
    ui->cmdExec_1->setEnabled(true);   // no changed flag: OK is always available
    for (int i = 0; i < 6; ++i)
        AddBox(edit(i), BoxRule{});

    const GlobalConfig& config = TheConfig();
    const LoginInfo& login = config.LoginInfo;
    // The list only changes with the mouse.
    HookControl(ui->cmbDSN);
    FillDsnList(ui->cmbDSN);
    // Sorted by name, "(なし)" first.
    QList<QPair<QString, int>> sources;
    // Entry 0 is not taken along, which keeps it first. Each name travels with its item data,
    // which saveDatabasePage later hands to MergeConnectionRows. QString compares by character
    // code, so "Zeta" comes before "alpha".
    for (int i = 1; i < ui->cmbDSN->count(); ++i)
        sources.append({ui->cmbDSN->itemText(i), ui->cmbDSN->itemData(i).toInt()});
    std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    while (ui->cmbDSN->count() > 1)
        ui->cmbDSN->removeItem(1);
    for (const auto& s : sources)
        ui->cmbDSN->addItem(s.first, s.second);
    const int found = ui->cmbDSN->findText(login.DSN, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A stored source that is not in the list selects entry 0, which CheckPage refuses.
    ui->cmbDSN->setCurrentIndex(found >= 0 ? found : 0);

    SetBoxText(edit(0), login.UID);
    edit(1)->setText(kMask);
    tags_[1] = login.PWD;
    SetBoxText(edit(2), login.DBN);
    ui->lblAlert->setVisible(false);
    ui->chkLogonView->setChecked(login.ViewLogon == 1);
    ui->chkDBRead->setChecked(config.DBREAD);

    if (config.HostedServerMode) {
        ui->frUser->setVisible(false);
        for (QWidget* w : {static_cast<QWidget*>(ui->lblTitle_0), static_cast<QWidget*>(ui->lblTitle_1),
                           static_cast<QWidget*>(ui->lblTitle_2), static_cast<QWidget*>(ui->cmbDSN),
                           static_cast<QWidget*>(edit(0)), static_cast<QWidget*>(edit(1))})
            w->setVisible(false);
        edit(2)->setEnabled(false);
    }
    for (int box : {1, 4, 5}) {
        connect(edit(box), &QLineEdit::editingFinished, this, [this, box] { takePassword(box); });
    }
    for (int box : {4, 5})
        connect(edit(box), &QLineEdit::textChanged, this, [this, box] { passwordChanged(box); });
    connect(ui->cmdExec_2, &QPushButton::clicked, this, [this] { ClickRegister(); });
}

FrmDatabaseConfig::~FrmDatabaseConfig()
{
    UnhookControl(ui->cmbDSN);
}

QLineEdit* FrmDatabaseConfig::edit(int index) const
{
    QLineEdit* boxes[] = {ui->txtEdit_0, ui->txtEdit_1, ui->txtEdit_2, ui->txtEdit_3, ui->txtEdit_4, ui->txtEdit_5};
    return boxes[index];
}

QString FrmDatabaseConfig::passwordTag(int box) const
{
    return tags_[box];
}

// Only the mask is skipped: an emptied box replaces the tag with an empty password.
void FrmDatabaseConfig::takePassword(int box)
{
    const QString text = TrimNull(edit(box)->text());
    if (text != kMask)
        tags_[box] = text;
}

// Compares the text being typed with the tag of the other box, which is taken when that box is
// left. With "abc" taken from box 4, typing "ab" in box 5 shows the alert and "abc" hides it.
void FrmDatabaseConfig::passwordChanged(int box)
{
    const int other = box == 4 ? 5 : 4;
    ui->lblAlert->setVisible(edit(box)->text() != tags_[other]);
}

// Index 0 is the "(なし)" entry and -1 means no entry at all, so both count as no source. The first
// entry that fails gets the message and the focus; later ones are not looked at.
bool FrmDatabaseConfig::CheckPage()
{
    auto refuse = [](const QString& text, QWidget* focus) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), text);
        focus->setFocus(Qt::OtherFocusReason);
        return false;
    };
    if (ui->cmbDSN->currentIndex() <= 0)
        return refuse(QStringLiteral("データソース名が選択されていません。"), ui->cmbDSN);
    if (TrimNull(edit(0)->text()).isEmpty())
        return refuse(QStringLiteral("ログインIDを入力してください。"), edit(0));
    if (TrimNull(edit(2)->text()).isEmpty())
        return refuse(QStringLiteral("データベース名を入力してください。"), edit(2));
    return true;
}

// False makes OnOk leave the page open, with nothing stored. A hosted server skips the connection
// part, but the two check boxes are still saved.
bool FrmDatabaseConfig::saveDatabasePage()
{
    GlobalConfig& config = TheConfig();
    if (!config.HostedServerMode) {
        if (!CheckPage())
            return false;
        const ConnectionChange change =
            MergeConnectionRows(config.LoginInfo, ui->cmbDSN->currentText(), ui->cmbDSN->currentData().toInt(),
                                TrimNull(edit(0)->text()), tags_[1], TrimNull(edit(2)->text()));
        // A failed reconnect leaves the program on its old database and nothing stored.
        if (change.Changed && !ReconnectDatabase(TheDb(), config, change.Login, stopImportServer_))
            return false;
        // The merged login replaces the old one except for SystemModel, which is put back from
        // before. ReloadDatabaseModel then works on a config that already holds the new login.
        const int model = config.LoginInfo.SystemModel;
        config.LoginInfo = change.Login;
        config.LoginInfo.SystemModel = model;
        if (change.Changed) {
            const bool fits = ReloadDatabaseModel(TheDb(), config);
            // The trip in hand belongs to the previous database, and so do the rows and columns
            // of the trip list, which stays loaded between opens: the next 開く builds it anew.
            if (MainScreenInterface* screen = TheMainScreen())
                screen->Clear();
            if (QWidget* list = WindowRegistry::Find(QStringLiteral("DataOpen"))) {
                // Unregistered first because deleteLater acts only once control is back in the
                // event loop; until then the registry would still name a window about to go.
                WindowRegistry::Unregister(QStringLiteral("DataOpen"));
                list->deleteLater();
            }
            // The main window's menus and panels are built once for a model and its tables.
            if (!fits)
                Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), kRestartMessage);
        }
    }
    config.LoginInfo.ViewLogon = ui->chkLogonView->isChecked() ? 1 : 0;
    config.DBREAD = ui->chkDBRead->isChecked();
    SaveDatabaseKeys(config);
    return true;
}

void FrmDatabaseConfig::OnOk()
{
    // The box being left has taken its password before the button acts.
    for (int box : {1, 4, 5})
        takePassword(box);
    if (saveDatabasePage())
        close();
}

// Needs a user name and two matching passwords. Failed and Declined return with the boxes as they
// are, so the entry can be corrected and tried again.
bool FrmDatabaseConfig::ClickRegister()
{
    for (int box : {4, 5})
        takePassword(box);
    const QString user = TrimNull(edit(3)->text());
    if (user.isEmpty()) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), QStringLiteral("ログインユーザを入力してください。"));
        edit(3)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (tags_[4] != tags_[5]) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), QStringLiteral("パスワードが一致していません"));
        edit(4)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    GlobalConfig& config = TheConfig();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const LoginRegistration result =
        RegisterLoginUser(config.LoginInfo, config.DbServerInfo.MajorVersion, user, tags_[4]);
    QApplication::restoreOverrideCursor();
    if (result == LoginRegistration::Failed || result == LoginRegistration::Declined)
        return false;
    if (result == LoginRegistration::PasswordChanged && user == config.LoginInfo.UID) {
        // The program's own login: the next start logs on with the new password.
        config.LoginInfo.PWD = tags_[4];
        // Stored at once, without waiting for OK, because the password has already been changed by
        // the registration.
        SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QStringLiteral("PWD"), tags_[4]);
        edit(1)->setText(kMask);
        // Keeps a later OK from passing the old password to MergeConnectionRows. It must run
        // before tags_[4] is cleared below.
        tags_[1] = tags_[4];
    }
    const bool more = Dialogs().askYesNo(QStringLiteral("追加登録確認"),
                                         QStringLiteral("ユーザの登録が終了しました。\n登録を続けますか？"));
    for (int box : {3, 4, 5})
        edit(box)->clear();
    tags_[4].clear();
    tags_[5].clear();
    // The answer decides only where the focus goes. The registration is done, so both ways return
    // true.
    if (more)
        edit(3)->setFocus(Qt::OtherFocusReason);
    return true;
}
