/*
 * Edits the administrator's ID and password while the password boxes start out showing only a
 * mask. The real passwords are kept in tags_[1] and tags_[2], and takePassword moves typed text
 * there when a box is left. CheckPage compares the tags and StoreValues saves tags_[1], so both
 * boxes must have been taken over first, which OnOk does before the base class goes on.
 */
#include "settingspages/FrmUserSet.h"

#include "ui_FrmUserSet.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "settings/AdminAccountStore.h"

#include <QLineEdit>

namespace {
const QString kMask = QStringLiteral("--------");
}

FrmUserSet::FrmUserSet(QWidget* parent)
    : SettingsPage(QStringLiteral("frmUserSet"), SaveForm::SaveOnChange, parent), ui(std::make_unique<Ui::FrmUserSet>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmUserSet"));
    ui->lblAlert->setStyleSheet(QStringLiteral("color: red;"));
    InitCommandBar(ui->cmdExec_1, ui->cmdExec_0);
    BoxRule rule;
    rule.MaxLength = 20;
    for (int i = 0; i < 3; ++i)
        AddBox(edit(i), rule);
    const AdminAccount& account = TheConfig().AdminAccount;
    SetBoxText(edit(0), account.ID);
    for (int box : {1, 2}) {
        edit(box)->setText(kMask);
        tags_[box] = account.Password;
    }
    ui->lblAlert->setVisible(false);
    for (int box = 0; box < 3; ++box) {
        connect(edit(box), &QLineEdit::textChanged, this, [this, box] {
            if (box != 0) {
                // Compares with the other box's tag, because that box may still show the mask.
                // After "abd" is typed and left in box 1, the alert goes out once box 2 also reads
                // "abd".
                const int other = box == 1 ? 2 : 1;
                ui->lblAlert->setVisible(edit(box)->text() != tags_[other]);
            }
            SetChanged(true);
        });
    }
    for (int box : {1, 2})
        connect(edit(box), &QLineEdit::editingFinished, this, [this, box] { takePassword(box); });
    SetChanged(false);
}

FrmUserSet::~FrmUserSet() = default;

QLineEdit* FrmUserSet::edit(int index) const
{
    QLineEdit* boxes[] = {ui->txtEdit_0, ui->txtEdit_1, ui->txtEdit_2};
    return boxes[index];
}

void FrmUserSet::takePassword(int box)
{
    const QString text = TrimNull(edit(box)->text());
    // The untouched mask means that the password was not edited, so the tag keeps the stored one.
    if (text != kMask)
        tags_[box] = text;
}

void FrmUserSet::OnOk()
{
    // The box being left has taken its password before the button acts.
    for (int box : {1, 2})
        takePassword(box);
    SettingsPage::OnOk();
}

bool FrmUserSet::CheckPage()
{
    // Trimmed first: an ID of blanks would be stored empty, and the logon refuses an empty ID,
    // so nobody could open the settings window again.
    if (TrimNull(edit(0)->text()).isEmpty()) {
        CheckFailed(QStringLiteral("管理者IDが入力されていません。"), edit(0));
        return false;
    }
    // A new password typed in one box only is caught here, since the other tag still holds the
    // stored password.
    if (tags_[1] != tags_[2]) {
        CheckFailed(QStringLiteral("パスワードが一致していません。"), edit(1));
        return false;
    }
    return true;
}

bool FrmUserSet::StoreValues(QString& error)
{
    return SaveAdminAccount(TheDb(), TheConfig().AdminAccount, TrimNull(edit(0)->text()), tags_[1], error);
}
