/*
 * Turns four check boxes into a bit mask of temperature channels, which the caller reads with
 * GetSelectTemp after the dialog has closed. The mask stays 0 unless OK is pressed with at least
 * one box ticked.
 */
#include "chartwindows/FrmPrintSet.h"

#include "ui_FrmPrintSet.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"

#include <QCheckBox>

FrmPrintSet::FrmPrintSet(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , ui_(std::make_unique<Ui::FrmPrintSet>())
{
    ui_->setupUi(this);
    setFixedSize(sizeHint().expandedTo(QSize(224, 113)));
    AnimateTrayZoom(this, false);
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
    connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

FrmPrintSet::~FrmPrintSet() = default;

void FrmPrintSet::cmdOK_Click()
{
    quint8 flags = 0;
    const QCheckBox* boxes[] = {ui_->chkTemp_0, ui_->chkTemp_1, ui_->chkTemp_2, ui_->chkTemp_3};
    for (int i = 0; i < 4; ++i)
        if (boxes[i]->isChecked())
            flags |= quint8(1 << i);
    // 0 is the value for nothing chosen, so OK refuses it and the dialog stays open.
    if (flags == 0) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("印刷対象温度未選択"), QStringLiteral("温度が選択されていません。"));
        return;
    }
    selectTemp_ = flags;
    accept();
}

void FrmPrintSet::cmdCancel_Click()
{
    // Cleared so that a cancelled dialog reports no channels.
    selectTemp_ = 0;
    reject();
}

void FrmPrintSet::closeEvent(QCloseEvent* event)
{
    AnimateTrayZoom(this, true);
    QDialog::closeEvent(event);
}
