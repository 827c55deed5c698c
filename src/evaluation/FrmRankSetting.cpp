/*
 * Edits the rank thresholds, two share values that complement each other to 100, and a unit
 * distance. FormLoad copies the current settings into the bar editor and the text boxes. The event
 * filter then guards the boxes: it restricts typing to digits and has ValidateBox check a box when
 * the focus leaves it. OK gathers everything into one input for SaveRankSettings and closes the
 * window only if that succeeds. The flags closing_ and refused_ link the focus handling to the
 * buttons, since a click moves the focus before it reaches cmdExec_Click.
 */
#include "evaluation/FrmRankSetting.h"

#include "ui_FrmRankSetting.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "evaluation/RankBarWidget.h"
#include "evaluation/RankSettings.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

FrmRankSetting::FrmRankSetting(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::FrmRankSetting>())
{
    ui->setupUi(this);
    boxes_ = {ui->TextEdit_0, ui->TextEdit_1, ui->TextEdit_2};
    for (QLineEdit* box : boxes_)
        box->installEventFilter(this);
    ui->frOption->installEventFilter(this);
    connect(ui->cmdExec_1, &QPushButton::clicked, this, [this] { cmdExec_Click(1); });
    connect(ui->cmdExec_0, &QPushButton::clicked, this, [this] { cmdExec_Click(0); });
    FormLoad();
}

FrmRankSetting::~FrmRankSetting()
{
    // The QWidget base destructor deletes the child widgets after this class's members are gone,
    // so the filters come off first. The flag keeps a late loss of focus from starting a check.
    closing_ = true;
    for (QLineEdit* box : boxes_)
        box->removeEventFilter(this);
    ui->frOption->removeEventFilter(this);
}

void FrmRankSetting::closeEvent(QCloseEvent* event)
{
    // Set before the window goes away, because hiding it takes the focus from a box and would
    // otherwise run ValidateBox, possibly with a message.
    closing_ = true;
    QWidget::closeEvent(event);
}

RankBarWidget* FrmRankSetting::Editor() const
{
    return ui->picEditor;
}

void FrmRankSetting::FormLoad()
{
    const GlobalConfig& c = TheConfig();
    // A copy, so that filling in the stop-rate row below does not alter the shared thresholds.
    loaded_ = TheRankThresholds();
    const bool stopRow = c.UseTemporarilyStop;
    // The start-up loader reads the stop-rate row only in the logger model; the window shows
    // what the database holds, so that OK does not overwrite it with values never loaded.
    if (stopRow && c.LoginInfo.SystemModel != 1 && TheDb().isOpen())
        ReadRankItem(TheDb(), RankRevPk, loaded_.RevPk);
    ui->picEditor->SetStopRow(stopRow);
    ui->picEditor->Editor().Load(loaded_, stopRow ? RankRevPk : RankTotal);

    ui->chkMonthCalc->setChecked(c.PreferenceConfig.MonCalc);

    // The share and distance boxes start hidden; Ctrl+Shift with a left click on frOption toggles
    // them.
    SetWeightingShown(false);
    const qint32 values[3] = {c.TensuHaibun01, c.TensuHaibun02, c.TaniKyori};
    for (int i = 0; i < 3; ++i)
        boxes_[i]->setText(QString::number(values[i]));
    // The share boxes fall back to what they showed on opening.
    lastAccepted_ = {boxes_[0]->text(), boxes_[1]->text(), QString()};

    if (c.LoginInfo.SystemModel == 1) {
        RankBarWidget* e = ui->picEditor;
        if (c.BBMode == 1) {
            const auto& s = c.SpeedBandLimits;
            const QString kmh = QStringLiteral("km/h");
            // Neighbouring bands share a limit: with 20, 40, 60 and 80 the captions run 20 to 40,
            // 40 to 60, 60 to 80, and 80 or more.
            e->SetCaption(RankWave20, QString::number(s[0]) + QStringLiteral("～") + QString::number(s[1]) + kmh);
            e->SetCaption(RankWave40, QString::number(s[1]) + QStringLiteral("～") + QString::number(s[2]) + kmh);
            e->SetCaption(RankWave60, QString::number(s[2]) + QStringLiteral("～") + QString::number(s[3]) + kmh);
            e->SetCaption(RankWave80, QString::number(s[3]) + QStringLiteral("km/h以上"));
        } else if (c.BBMode == 2) {
            e->SetCaption(RankWave20, QStringLiteral("低速度帯"));
            e->SetCaption(RankWave40, QStringLiteral("中低速度帯"));
            e->SetCaption(RankWave60, QStringLiteral("中高速度帯"));
            e->SetCaption(RankWave80, QStringLiteral("高速度帯"));
        }
    }
}

void FrmRankSetting::SetWeightingShown(bool shown)
{
    // Kept as a member because cmdExec_Click also passes it to SaveRankSettings.
    showWeighting_ = shown;
    ui->frHiritu->setVisible(shown);
    ui->FrTani->setVisible(shown);
}

int FrmRankSetting::boxIndex(QObject* object) const
{
    for (int i = 0; i < 3; ++i) {
        if (boxes_[i] == object)
            return i;
    }
    return -1;
}

// Checks one box and returns false only when a share is refused as empty or 0. The caller must
// then stop what it was doing.
bool FrmRankSetting::ValidateBox(int box, Qt::FocusReason reason)
{
    QLineEdit* edit = boxes_[box];
    const QString t = TrimNull(edit->text());
    if (box == 2) {
        if (!IsNumericText(t))
            edit->setText(QString());
        return true;
    }
    qint32 v = 0;
    switch (CheckShareBox(t, &v)) {
    case ShareBoxCheck::Accepted:
        // Index 1 - box is the other share: 30 entered in box 0 puts 70 into box 1.
        boxes_[1 - box]->setText(QString::number(100 - v));
        lastAccepted_[box] = t;
        return true;
    case ShareBoxCheck::ZeroRefused:
        Dialogs().message(DialogIcon::None, QStringLiteral("ロダミナ"), QStringLiteral("空欄または0は設定できません。"));
        edit->setText(lastAccepted_[box]);
        // The click on a button that took the focus does nothing.
        refused_ = reason == Qt::MouseFocusReason && qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        // Deferred until the current focus change has finished, since setting the focus inside it
        // would be overridden. Passing edit as the context drops the call if the box is deleted
        // first.
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
        return false;
    case ShareBoxCheck::Reverted:
        edit->setText(lastAccepted_[box]);
        return true;
    }
    return true;
}

bool FrmRankSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->frOption && event->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(event);
        const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
        if (m->button() == Qt::LeftButton && (m->modifiers() & both) == both)
            SetWeightingShown(!showWeighting_);
        // The press is only observed, so frOption still handles it as usual.
        return false;
    }
    const int box = boxIndex(watched);
    if (box < 0)
        return QWidget::eventFilter(watched, event);
    QLineEdit* edit = boxes_[box];
    switch (event->type()) {
    case QEvent::FocusIn: {
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0x80));
        edit->setPalette(p);
        // The mouse press that gave the focus is handled after this event and would clear the
        // selection, so selecting waits for the event loop.
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        break;
    }
    case QEvent::FocusOut: {
        // An empty palette removes the yellow and lets the box inherit its colours again.
        edit->setPalette(QPalette());
        edit->deselect();
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving for another window or a popup is not leaving the box.
        if (!closing_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ValidateBox(box, reason);
        break;
    }
    case QEvent::KeyPress: {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Typing in a box ends the refused click, so the next button press counts again.
        refused_ = false;
        const QString text = k->text();
        // Backspace and keys without text, such as the arrows, pass. Control characters such as
        // Tab pass the next test because they are not printable.
        if (k->key() == Qt::Key_Backspace || text.isEmpty())
            break;
        const QChar ch = text.at(0);
        if (ch.isPrint() && !(ch >= QLatin1Char('0') && ch <= QLatin1Char('9')))
            return true;   // only digits
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmRankSetting::cmdExec_Click(int index)
{
    // The focus loss caused by this same click has already shown the message, so the click is used
    // up here and the next one works normally.
    if (refused_) {
        refused_ = false;
        return;
    }
    if (index == 0) {
        close();
        return;
    }
    // A box with the focus is left by the click: check it first.
    for (int i = 0; i < 3; ++i) {
        // Hidden boxes are skipped, as the user could not correct them. The reason passed is not a
        // mouse one, so a refusal here leaves refused_ false and does not swallow the next click.
        if (boxes_[i]->hasFocus() && boxes_[i]->isVisible() && !ValidateBox(i, Qt::OtherFocusReason))
            return;
    }
    const GlobalConfig& c = TheConfig();
    RankSettingsInput in;
    // Starts from the thresholds in force, so that rows the editor does not store keep their
    // values. The stop-rate row comes from loaded_, which may hold fresher database values.
    in.Edited = TheRankThresholds();
    if (c.UseTemporarilyStop)
        in.Edited.RevPk = loaded_.RevPk;
    ui->picEditor->Editor().Store(in.Edited);
    in.WeightingShown = showWeighting_;
    in.Share0 = boxes_[0]->text();
    in.Share1 = boxes_[1]->text();
    in.UnitDistance = boxes_[2]->text();
    in.MonCalc = ui->chkMonthCalc->isChecked();
    in.UseTemporarilyStop = c.UseTemporarilyStop;
    // Stays -1 unless the save names a box to correct; after a failure the window remains open
    // with the entries intact.
    int focus = -1;
    if (SaveRankSettings(TheDb(), in, TheRankThresholds(), TheConfig(), &focus)) {
        close();
        return;
    }
    if (focus >= 0)
        boxes_[focus]->setFocus(Qt::OtherFocusReason);
}
