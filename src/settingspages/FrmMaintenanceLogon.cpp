/*
 * Asks for a user ID and password in a modal dialog and reports whether they were accepted.
 * ShowMaintenanceLogon sets the mode, which picks the title and is handed to the check, runs the
 * dialog and returns logonFlg_. Only a successful check in ok() sets that flag, so cancelling or
 * closing the window counts as a failed logon.
 */
#include "settingspages/FrmMaintenanceLogon.h"

#include "settings/MaintenanceLogon.h"
#include "ui_FrmMaintenanceLogon.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

FrmMaintenanceLogon::FrmMaintenanceLogon(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::FrmMaintenanceLogon>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmMaintenanceLogon"));
    connect(ui->cmdOK, &QPushButton::clicked, this, &FrmMaintenanceLogon::ok);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetMode(0);
    // The larger of each dimension is taken: a size hint of 320 x 100 gives 320 x 124. The size
    // must be fixed before the mask below, which is cut from rect().
    setFixedSize(sizeHint().expandedTo(QSize(298, 124)));
    PlaceCentred(this);
    if (TheConfig().ColorConfig.WindowRounding) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    WindowRegistry::Register(QStringLiteral("frmMaintenanceLogon"), this);
}

FrmMaintenanceLogon::~FrmMaintenanceLogon() = default;

void FrmMaintenanceLogon::SetMode(int mode)
{
    mode_ = mode;
    setWindowTitle(MaintenanceLogonCaption(mode));
}

// Override cursors are stacked by Qt, so each call with true needs exactly one with false; a
// missing one would leave the wait cursor on the whole application.
void FrmMaintenanceLogon::setBusy(bool busy)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->txtUserID), static_cast<QWidget*>(ui->txtUserPassWord),
                       static_cast<QWidget*>(ui->cmdOK), static_cast<QWidget*>(ui->cmdCancel)})
        w->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FrmMaintenanceLogon::ok()
{
    setBusy(true);
    if (ui->txtUserID->text().trimmed().isEmpty()) {
        Dialogs().message(DialogIcon::None, QStringLiteral("確認"), QStringLiteral("ユーザーIDを入力してください"));
    } else if (CheckMaintenanceLogon(mode_, ui->txtUserID->text(), ui->txtUserPassWord->text(), TheConfig())) {
        logonFlg_ = true;
        // This path returns early and skips the call at the end, so the cursor is restored here.
        setBusy(false);
        accept();
        return;
    } else {
        Dialogs().message(DialogIcon::None, QStringLiteral("確認"),
                          QStringLiteral("ユーザーIDとパスワードの入力に誤りがあります"));
    }
    // After an empty ID or a failed check the dialog stays open with the typed texts, ready for
    // another try.
    setBusy(false);
}

bool ShowMaintenanceLogon(int mode, QWidget* parent)
{
    FrmMaintenanceLogon dialog(parent);
    dialog.SetMode(mode);
    dialog.exec();
    return dialog.GetLogonFlg();
}
