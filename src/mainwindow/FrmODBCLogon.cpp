/*
 * Asks for a data source, user and password, opens the shared database connection with them and,
 * once that succeeds, stores the login in the settings and the configuration before handing over
 * to the main window. FormLoad fills the form from the configuration and sets hosted_, which
 * decides the rows shown, the controls enabled and the source of the data source fields.
 * cmdOK_Click runs the whole sequence. When no entry is chosen or the connection fails, the dialog
 * stays open with its controls enabled for another try.
 */
#include "mainwindow/FrmODBCLogon.h"

#include "ui_FrmODBCLogon.h"

#include "core/CommonHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowHooks.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ProgramStartup.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <exception>

std::optional<LoginInfo> AssembleLogin(const LogonChoice& choice, bool hostedServerMode, const LoginInfo& current)
{
    LoginInfo login;
    // The list position is not looked at in this mode: FormLoad leaves the hidden list unfilled,
    // so a position of -1 must not count as a missing choice.
    if (hostedServerMode) {
        login.DSN = current.DSN;
        login.DBEngine = current.DBEngine;
        login.DBN = current.DBN;
    } else {
        if (choice.listIndex < 1)
            return std::nullopt;
        login.DSN = choice.dsn;
        login.DBEngine = choice.engine;
        login.DBN = choice.dbn;
    }
    login.UID = choice.uid;
    login.PWD = choice.pwd;
    return login;
}

void SaveLoginSettings(const LoginInfo& login, bool hostedServerMode)
{
    const QString app = QStringLiteral("Vantelo");
    const QString section = QStringLiteral("Login");
    SaveIniSetting(app, section, QStringLiteral("ViewLogon"), QString::number(login.ViewLogon));
    SaveIniSetting(app, section, QStringLiteral("UID"), login.UID);
    SaveIniSetting(app, section, QStringLiteral("PWD"), login.PWD);
    // In hosted-server mode the three stored data source values are left as they are.
    if (!hostedServerMode) {
        SaveIniSetting(app, section, QStringLiteral("DBEngine"), QString::number(login.DBEngine));
        SaveIniSetting(app, section, QStringLiteral("DSN"), login.DSN);
        SaveIniSetting(app, section, QStringLiteral("DBN"), login.DBN);
    }
    SaveIniSetting(app, section, QStringLiteral("AppPath"), QDir::toNativeSeparators(ProgramFolder()));
}

FrmODBCLogon::FrmODBCLogon(std::function<bool()> openMainWindow, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FrmODBCLogon>())
    , openMainWindow_(std::move(openMainWindow))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmODBCLogon"));
    // Closing deletes the object, so it has to be created with new, and no pointer to it may be
    // used after done or reject.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    WindowRegistry::Register(QStringLiteral("frmODBCLogon"), this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &FrmODBCLogon::cmdOK_Click);
    // Cancel and Esc unload the dialog; as the only window its closing ends the program.
    connect(ui->cmdCancel, &QPushButton::clicked, this, &FrmODBCLogon::reject);
    for (QLineEdit* box : {ui->txtEdit_1, ui->txtEdit_2, ui->txtEdit_3})
        box->installEventFilter(this);
    FormLoad();
}

FrmODBCLogon::~FrmODBCLogon()
{
    // Mirrors FormLoad, which hooks the list only outside hosted-server mode. This body runs
    // before the child widgets are destroyed, so the list still exists here.
    if (!hosted_)
        UnhookControl(ui->cboDSNList);
}

void FrmODBCLogon::FormLoad()
{
    const GlobalConfig& config = TheConfig();
    hosted_ = config.HostedServerMode;
    if (hosted_) {
        // Only user and password are asked; the layout closes the gap of the hidden rows.
        for (QWidget* w : {static_cast<QWidget*>(ui->lblTitle_0), static_cast<QWidget*>(ui->cboDSNList),
                           static_cast<QWidget*>(ui->lblTitle_3), static_cast<QWidget*>(ui->txtEdit_3)}) {
            w->setVisible(false);
            w->setEnabled(false);
        }
    } else {
        HookControl(ui->cboDSNList);
        FillDsnList(ui->cboDSNList);
        // The match is exact and case-sensitive. A stored name that is no longer listed gives -1,
        // and the selection stays as FillDsnList left it.
        const int i = ui->cboDSNList->findText(config.LoginInfo.DSN, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0)
            ui->cboDSNList->setCurrentIndex(i);
        ui->txtEdit_3->setText(config.LoginInfo.DBN);
    }
    ui->txtEdit_1->setText(config.LoginInfo.UID);
    ui->txtEdit_2->setText(config.LoginInfo.PWD);
    // The box starts unchecked whatever ViewLogon was stored, so a login that leaves it alone
    // stores 1.
    ui->chkView->setChecked(false);
    // The size has to be final before centring, as hidden rows make the window smaller.
    adjustSize();
    PlaceCentred(this);
}

bool FrmODBCLogon::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // The box is also the timer's context object, so the queued call is dropped if the box is
        // destroyed first. The event itself is passed on to the base class.
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, box, [box] { SelectAllText(box, false); });
    }
    return QDialog::eventFilter(watched, event);
}

void FrmODBCLogon::setControlsEnabled(bool enabled)
{
    // Cancel is included, so its button cannot close the dialog while a connection attempt is
    // running.
    for (QWidget* w : {static_cast<QWidget*>(ui->txtEdit_1), static_cast<QWidget*>(ui->txtEdit_2),
                       static_cast<QWidget*>(ui->chkView), static_cast<QWidget*>(ui->cmdOK),
                       static_cast<QWidget*>(ui->cmdCancel)})
        w->setEnabled(enabled);
    // The hidden rows of the hosted-server mode stay disabled.
    ui->cboDSNList->setEnabled(enabled && !hosted_);
    ui->txtEdit_3->setEnabled(enabled && !hosted_);
}

void FrmODBCLogon::cmdOK_Click()
{
    setControlsEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Undoes both steps above. Override cursors form a stack, so the one set here needs exactly
    // one restore on each way out.
    auto stop = [this] {
        QApplication::restoreOverrideCursor();
        setControlsEnabled(true);
    };
    try {
        LogonChoice choice;
        choice.listIndex = ui->cboDSNList->currentIndex();
        choice.dsn = ui->cboDSNList->currentText();
        choice.engine = ui->cboDSNList->currentData().toInt();
        choice.dbn = ui->txtEdit_3->text();
        choice.uid = ui->txtEdit_1->text();
        choice.pwd = ui->txtEdit_2->text();
        const bool hosted = hosted_;
        std::optional<LoginInfo> login = AssembleLogin(choice, hosted, TheConfig().LoginInfo);
        if (!login) {
            // The wait cursor goes before the message, while the controls come back only after it
            // has been answered.
            QApplication::restoreOverrideCursor();
            Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), QStringLiteral("データソース名が選択されていません。"));
            setControlsEnabled(true);
            return;
        }
        // Any nonzero result counts as failure and leaves the stored login and the configuration
        // untouched.
        if (OpenDbConnection(TheDb(), *login, hosted) != 0) {
            stop();
            return;
        }
        // The meaning is reversed: a checked box stores 0, an unchecked one 1.
        login->ViewLogon = ui->chkView->isChecked() ? 0 : 1;
        // Saving waits until the connection is open, so a mistyped password does not replace the
        // stored one.
        SaveLoginSettings(*login, hosted);
        TheConfig().LoginInfo = *login;
        QApplication::restoreOverrideCursor();
        hide();
        // Lets the hiding take effect on screen before the main window is created, which may keep
        // the event loop from running for a while.
        QCoreApplication::processEvents();
        // An empty function is allowed; the dialog then simply closes as accepted.
        if (openMainWindow_)
            openMainWindow_();
        done(QDialog::Accepted);
    } catch (const std::exception& e) {
        Dialogs().message(DialogIcon::Critical, ProgramStartup::ProgramTitle(),
                          QStringLiteral("データベースに接続できませんでした。\r\n設定内容をご確認ください。")
                              + QString::fromLocal8Bit(e.what()));
        // Closes the connection before the controls are enabled, so that the next try starts from
        // a closed one.
        TheDb().close();
        stop();
    }
}
