/*
 * Edits the four fixed-width slots of `param`, each with four number boxes and a pair of buttons.
 * LoadForm spreads the slots over the widgets, eventFilter has ValidateBox check each box as it
 * loses the focus, and cmdOK_Click writes the slots back and sets okFlg. lastValid_ supplies the
 * text to restore after a refusal, refused_ blocks the confirming click that caused it, and
 * closing_ stops checks while the dialog goes away. The arrows are only marked when loading and
 * are drawn in paintEvent.
 */
#include "masters/FrmTemporarilyStopDetails.h"

#include "ui_FrmTemporarilyStopDetails.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "masters/IntersectionInfo.h"
#include "coregui/SettingsPage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>

FrmTemporarilyStopDetails::FrmTemporarilyStopDetails(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::FrmTemporarilyStopDetails>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The direction column leaves room right of its label for the arrow.
    ui->tableLayout->setColumnMinimumWidth(1, 84);
    // Admits digits and also an empty text; whether the value is acceptable is left to
    // CheckDetailValue.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (int i = 0; i < 16; ++i) {
        box(i)->setValidator(digits);
        box(i)->installEventFilter(this);
    }
    connect(ui->cmdOK, &QPushButton::clicked, this, &FrmTemporarilyStopDetails::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &FrmTemporarilyStopDetails::cmdCancel_Click);
}

FrmTemporarilyStopDetails::~FrmTemporarilyStopDetails() = default;

// Boxes are numbered through all slots: slot k (1 to 4) owns boxes 4 * (k - 1) to 4 * (k - 1) + 3.
QLineEdit* FrmTemporarilyStopDetails::box(int index) const
{
    return findChild<QLineEdit*>(QStringLiteral("txtEdit_") + QString::number(index));
}

// Slot k owns buttons 2 * (k - 1) and 2 * (k - 1) + 1; the second one stands for AreaTotal.
QPushButton* FrmTemporarilyStopDetails::contButton(int index) const
{
    return findChild<QPushButton*>(QStringLiteral("radioStopCont_") + QString::number(index));
}

void FrmTemporarilyStopDetails::LoadForm(const TemporarilyStopConfig& c)
{
    okFlg = false;   // a close by the title bar answers "not confirmed", whatever the last use said
    refused_ = false;
    closing_ = false;
    ui->lblDir_11->setText(QString::number(c.StopTime));
    ui->lblDir_16->setText(QString::number(c.StopSpeed));
    ui->lblDir_17->setText(QString::number(c.Radius));
    ui->lblDir_18->setText(QString::number(c.Angle));
    // These two labels are alternatives: exactly one is shown, depending on StopCont.
    ui->lblDir_12->setVisible(c.StopCont == 0);
    ui->lblDir_14->setVisible(c.StopCont != 0);

    // Padding lets a short or empty param be read as blank slots instead of running past its end.
    const QString form = param.leftJustified(4 * kApproachSlotLength, QLatin1Char(' '));
    for (int k = 1; k <= 4; ++k) {
        const DetailSlotView v = ReadDetailSlot(form, k);
        auto* dir = findChild<QLabel*>(QStringLiteral("lblDir_") + QString::number(k - 1));
        // Cleared for every slot, so an arrow from an earlier use does not survive on a slot that
        // is now empty.
        arrowShown_[k - 1] = false;
        for (int j = 0; j < 4; ++j) {
            // Slot 3, for example, fills boxes 8 to 11, buttons 4 and 5 and lblDir_2. An unused
            // slot is emptied and disabled.
            box(4 * (k - 1) + j)->setEnabled(v.Used);
            box(4 * (k - 1) + j)->setText(v.Used ? v.Values[j] : QString());
        }
        contButton(2 * (k - 1))->setEnabled(v.Used);
        contButton(2 * (k - 1) + 1)->setEnabled(v.Used);
        dir->setText(v.Used ? v.Direction : QString());
        if (!v.Used)
            continue;
        (v.AreaTotal ? contButton(2 * (k - 1) + 1) : contButton(2 * (k - 1)))->setChecked(true);
        direction_[k - 1] = v.Direction.toInt();
        DrawApproachArrow(k);
    }
    // Taken after all boxes are filled, so the loaded texts are what the first refusal restores.
    for (int i = 0; i < 16; ++i)
        lastValid_[i] = box(i)->text();
    update();
}

// Reloads from param on each call, so param must be set beforehand. The size is settled before
// centring, which depends on it.
int FrmTemporarilyStopDetails::exec()
{
    LoadForm(TheConfig().TemporarilyStopConfig);
    adjustSize();
    PlaceCentred(this);
    return QDialog::exec();
}

// Only marks the arrow and requests a repaint; the drawing happens in paintEvent.
void FrmTemporarilyStopDetails::DrawApproachArrow(int slot)
{
    arrowShown_[slot - 1] = true;
    update();
}

std::array<QLineF, 3> FrmTemporarilyStopDetails::ApproachLines(int slot) const
{
    if (slot < 1 || slot > 4 || !arrowShown_[slot - 1])
        return {};
    const auto* label = findChild<QLabel*>(QStringLiteral("lblDir_") + QString::number(slot - 1));
    // Mapped into dialog coordinates on every call, so the arrow follows its label when the layout
    // moves.
    const QRect r(label->mapTo(this, QPoint(0, 0)), label->size());
    return ApproachArrowLines(QRectF(r), direction_[slot - 1]);
}

void FrmTemporarilyStopDetails::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 128, 0), 1.5));
    for (int k = 1; k <= 4; ++k) {
        if (!arrowShown_[k - 1])
            continue;
        for (const QLineF& line : ApproachLines(k))
            p.drawLine(line);
    }
}

// index % 4 tells which of a slot's four values is checked: box 6 holds value 2 (counted from 0)
// of slot 2.
bool FrmTemporarilyStopDetails::ValidateBox(int index)
{
    QLineEdit* b = box(index);
    const QString message = CheckDetailValue(index % 4, b->text());
    if (message.isEmpty()) {
        lastValid_[index] = TrimNull(b->text());
        refused_ = false;
        return true;
    }
    // If leaving the box was caused by a click on the OK button, this makes cmdOK_Click ignore
    // that click.
    refused_ = true;
    Dialogs().message(DialogIcon::None, kProgramTitle, message);
    b->setText(lastValid_[index]);
    // Deferred until the running focus change is over; otherwise the focus would still end up on
    // the new widget.
    QTimer::singleShot(0, b, [b] { b->setFocus(); b->selectAll(); });
    return false;
}

bool FrmTemporarilyStopDetails::eventFilter(QObject* watched, QEvent* event)
{
    auto* b = qobject_cast<QLineEdit*>(watched);
    if (!b)
        return QDialog::eventFilter(watched, event);
    const int index = b->objectName().mid(QStringLiteral("txtEdit_").size()).toInt();
    switch (event->type()) {
    case QEvent::FocusIn:
        b->setStyleSheet(QStringLiteral("background-color: #FFFF80;"));
        // Deferred because the mouse press that brought the focus would place the cursor
        // afterwards and drop the selection.
        QTimer::singleShot(0, b, [b] { b->selectAll(); });
        break;
    case QEvent::FocusOut: {
        b->setStyleSheet(QString());
        b->deselect();
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the dialog (another window, Esc, the close box) is not leaving the box.
        if (!closing_ && b->isEnabled() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ValidateBox(index);
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Typing again means the refusal has been seen, so a later confirmation must not be
        // swallowed.
        refused_ = false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on to the next widget and is consumed here, so it does not trigger the
            // dialog's default button.
            focusNextChild();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void FrmTemporarilyStopDetails::cmdOK_Click()
{
    // A box still holding the focus is left now, as clicking the button leaves it.
    if (auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget()); focused && focused->window() == this) {
        const int index = focused->objectName().mid(QStringLiteral("txtEdit_").size()).toInt();
        if (!ValidateBox(index))
            return;
    }
    // Cleared as it is used, so only one click is lost.
    if (refused_) {
        refused_ = false;
        return;
    }
    QString form = param.leftJustified(4 * kApproachSlotLength, QLatin1Char(' '));
    for (int k = 1; k <= 4; ++k) {
        const QString values[4] = {box(4 * (k - 1))->text(), box(4 * (k - 1) + 1)->text(), box(4 * (k - 1) + 2)->text(),
                                   box(4 * (k - 1) + 3)->text()};
        // Each call returns the text with slot k rewritten, which the next call builds on. The
        // last argument is true when the first button is not checked, mirroring AreaTotal in
        // LoadForm.
        form = WriteDetailSlot(form, k, values, !contButton(2 * (k - 1))->isChecked());
    }
    param = form;
    okFlg = true;
    // Set before accept, because hiding the dialog takes the focus from its boxes.
    closing_ = true;
    accept();
}

void FrmTemporarilyStopDetails::cmdCancel_Click()
{
    reject();
}

void FrmTemporarilyStopDetails::reject()
{
    // Esc, "キャンセル" and the close box: nothing is validated, param stays as it was.
    closing_ = true;
    okFlg = false;
    QDialog::reject();
}
