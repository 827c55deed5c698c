/*
 * Edits the approach bearings of an intersection in four boxes, numbered 8 to 11, and draws an
 * arrow beside each filled one. A stored string is unpacked into the box texts and details_, one
 * detail per box, and intersectionInfo packs both again. Typing redraws the arrow at once through
 * textChanged, whereas the value is checked when focus leaves the box, by way of eventFilter and
 * validateDirection. filling_ mutes that redraw while a load or a refused entry changes the texts.
 */
#include "masters/ApproachDirectionFrame.h"

#include "ui_ApproachDirectionFrame.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "masters/FrmTemporarilyStopDetails.h"
#include "coregui/SettingsPage.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTimer>

ApproachDirectionFrame::ApproachDirectionFrame(QWidget* parent)
    : QGroupBox(parent), ui(std::make_unique<Ui::ApproachDirectionFrame>())
{
    ui->setupUi(this);
    // Room right of each box for its arrow.
    ui->directionLayout->setColumnMinimumWidth(1, 72);
    // Lets through digits or an empty text; the further check waits until the box is left.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (int index = 8; index <= 11; ++index) {
        QLineEdit* b = directionBox(index);
        b->setValidator(digits);
        b->setContextMenuPolicy(Qt::NoContextMenu);
        b->installEventFilter(this);
        connect(b, &QLineEdit::textChanged, this, [this, index] {
            if (!filling_)
                DrawApproachArrow(index);
        });
    }
    connect(ui->TemporarilyStopDetails, &QPushButton::clicked, this, &ApproachDirectionFrame::TemporarilyStopDetails_Click);
    // Has to come before clearDirections, which hands this default to the unpacking.
    setDefaultDetail(DefaultApproachDetail(TheConfig().TemporarilyStopConfig));
    clearDirections();
}

ApproachDirectionFrame::~ApproachDirectionFrame() = default;

QLineEdit* ApproachDirectionFrame::directionBox(int index) const
{
    switch (index) {
    case 8: return ui->txtEdit_8;
    case 9: return ui->txtEdit_9;
    case 10: return ui->txtEdit_10;
    case 11: return ui->txtEdit_11;
    default: return nullptr;
    }
}

void ApproachDirectionFrame::setDefaultDetail(const QString& detail)
{
    // Leaves details_ as it is; the new default takes effect with the next load or emptied box.
    defaultDetail_ = detail;
}

ApproachTexts ApproachDirectionFrame::boxTexts() const
{
    ApproachTexts t;
    for (int n = 0; n < kApproachBoxes; ++n)
        t[n] = directionBox(8 + n)->text();
    return t;
}

void ApproachDirectionFrame::loadIntersectionInfo(const QString& stored)
{
    const UnpackedIntersection u = UnpackIntersectionInfo(stored, defaultDetail_);
    // The arrows wait until all boxes hold their new text and are then drawn in one go.
    filling_ = true;
    for (int n = 0; n < kApproachBoxes; ++n)
        directionBox(8 + n)->setText(u.BoxTexts[n]);
    filling_ = false;
    details_ = u.Details;
    for (int index = 8; index <= 11; ++index)
        DrawApproachArrow(index);
}

void ApproachDirectionFrame::clearDirections()
{
    loadIntersectionInfo(QString());
}

QString ApproachDirectionFrame::intersectionInfo() const
{
    return PackIntersectionInfo(boxTexts(), details_);
}

void ApproachDirectionFrame::setDirection(int index, int bearing)
{
    if (QLineEdit* b = directionBox(index)) {
        b->setText(QString::number(bearing));
        // setText sends no textChanged when the text stays the same, so the arrow is drawn here in
        // any case.
        DrawApproachArrow(index);
    }
}

void ApproachDirectionFrame::DrawApproachArrow(int index)
{
    // Hidden first, so that an emptied box loses its arrow. The null box of an index outside 8 to
    // 11 keeps the array access below in range.
    HideApproachArrow(index);
    if (QLineEdit* b = directionBox(index); b && !TrimNull(b->text()).isEmpty())
        arrowShown_[index - 8] = true;
    update();
}

void ApproachDirectionFrame::HideApproachArrow(int index)
{
    if (index >= 8 && index <= 11)
        arrowShown_[index - 8] = false;
    update();
}

std::array<QLineF, 3> ApproachDirectionFrame::approachLines(int index) const
{
    if (index < 8 || index > 11 || !arrowShown_[index - 8])
        return {};
    const QLineEdit* b = directionBox(index);
    // Box coordinates are brought to the frame's own, in which paintEvent draws.
    const QRect r(b->mapTo(this, QPoint(0, 0)), b->size());
    return ApproachArrowLines(QRectF(r), ApproachDirectionOf(b->text()));
}

void ApproachDirectionFrame::paintEvent(QPaintEvent* event)
{
    QGroupBox::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 128, 0), 1.5));
    for (int index = 8; index <= 11; ++index) {
        if (!arrowShown_[index - 8])
            continue;
        for (const QLineF& line : approachLines(index))
            p.drawLine(line);
    }
}

bool ApproachDirectionFrame::validateDirection(int index)
{
    QLineEdit* b = directionBox(index);
    if (!b)
        return true;
    if (TrimNull(b->text()).isEmpty()) {
        // An empty box is valid, but the detail held for it goes back to the default.
        details_[index - 8] = defaultDetail_;
        HideApproachArrow(index);
        return true;
    }
    const QString message = CheckApproachDirection(b->text());
    if (message.isEmpty())
        return true;
    HideApproachArrow(index);
    Dialogs().message(DialogIcon::None, kProgramTitle, message);
    filling_ = true;
    b->clear();
    filling_ = false;
    // Focus is still moving during FocusOut, so taking it back waits for the event loop; with b as
    // context the call lapses if the box is deleted.
    QTimer::singleShot(0, b, [b] { b->setFocus(); });
    return false;
}

bool ApproachDirectionFrame::eventFilter(QObject* watched, QEvent* event)
{
    auto* b = qobject_cast<QLineEdit*>(watched);
    if (!b)
        return QGroupBox::eventFilter(watched, event);
    // The number comes from the object name, txtEdit_8 giving 8, so renaming a box in the form
    // breaks its handling here.
    const int index = b->objectName().mid(QStringLiteral("txtEdit_").size()).toInt();
    switch (event->type()) {
    case QEvent::FocusIn:
        b->setStyleSheet(QStringLiteral("background-color: #FFFF80;"));
        // Delayed because the mouse press that brings the focus would clear the selection again.
        QTimer::singleShot(0, b, [b] { b->selectAll(); });
        break;
    case QEvent::FocusOut: {
        b->setStyleSheet(QString());
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a popup does not count as leaving the box, so no message
        // comes up then.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            validateDirection(index);
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Moving the focus on brings FocusOut to this box and with it the check.
            focusNextChild();
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            emit bearingPickRequested(index);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        emit bearingPickRequested(index);
        return true;
    default:
        break;
    }
    return QGroupBox::eventFilter(watched, event);
}

void ApproachDirectionFrame::TemporarilyStopDetails_Click()
{
    const ApproachTexts texts = boxTexts();
    const QString param = BuildDetailsParam(texts, details_);
    if (param.isEmpty())
        return;
    FrmTemporarilyStopDetails dialog(window());
    // param carries the details in and, after OK, the edited ones back; without okFlg details_
    // stays untouched.
    dialog.param = param;
    dialog.exec();
    if (!dialog.okFlg)
        return;
    ApplyDetailsParam(dialog.param, texts, details_);
}
