/*
 * Runs a settings page from keystroke to storage. An event filter on the registered boxes passes
 * keys through each box's rule, and leaving a box either records its text as the last valid one or
 * puts the former one back. OK leads to SavePage, which does the cross-check and then stores the
 * values, in a transaction when they go to the database. The changed flag links the two halves: it
 * enables OK, and on save-on-change pages it decides whether anything is stored at all.
 */
#include "coregui/SettingsPage.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHooks.h"
#include "coregui/WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

namespace {
const QColor kHighlight(255, 255, 128);   // light yellow of a box being edited
}

std::function<bool(const QString&)> SettingsPage::BoxRule::Range(double lo, double hi, bool integer)
{
    return [=](const QString& text) {
        double v = Val(text);
        // Rounding comes before the comparison: with Range(1, 10) a text of 10.5 becomes 10 and
        // passes, while 0.5 becomes 0 and fails.
        if (integer)
            v = RoundHalfEven(v);
        return v >= lo && v <= hi;
    };
}

SettingsPage::SettingsPage(const QString& formName, SaveForm form, QWidget* parent)
    : QWidget(parent), formName_(formName), saveForm_(form)
{
    setObjectName(formName);
    // An accepted close deletes the page, so it must be created with new, and a plain pointer kept
    // past close() dangles.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowRegistry::Register(formName, this);
}

SettingsPage::~SettingsPage()
{
    // The boxes outlive this part of the page (QWidget deletes its children later).
    for (QLineEdit* box : std::as_const(order_)) {
        UnhookControl(box);
        box->removeEventFilter(this);
        // Otherwise a box deleted by ~QWidget would run the lambda from AddBox on boxes_ and
        // order_, which no longer exist by then.
        disconnect(box, nullptr, this, nullptr);
    }
    boxes_.clear();
    order_.clear();
}

QString SettingsPage::lastValid(const QLineEdit* box) const
{
    // The hash is keyed by non-const pointers, so the cast serves the lookup only. An unregistered
    // box gives an empty text.
    return boxes_.value(const_cast<QLineEdit*>(box)).Tag;
}

void SettingsPage::InitCommandBar(QPushButton* ok, QPushButton* cancel)
{
    ok_ = ok;
    cancel_ = cancel;
    // A click that took the focus from a refused box is swallowed once: leaveBox sets the flag,
    // and clearing it here lets the next click work.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (ok_ && clickRefused_) {
            clickRefused_ = false;
            return;
        }
        OnOk();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (clickRefused_) {
            clickRefused_ = false;
            return;
        }
        OnCancel();
    });
}

void SettingsPage::AddBox(QLineEdit* box, const BoxRule& rule)
{
    // Text and palette are captured as they stand now. leaveBox puts this palette back, so the box
    // must have its normal colours when it is added.
    boxes_.insert(box, Box{rule, box->text(), box->palette()});
    // No context menu: nothing is pasted past the key filter.
    HookControl(box);
    box->installEventFilter(this);
    order_.append(box);
    connect(box, &QObject::destroyed, this, [this, box] {
        boxes_.remove(box);
        order_.removeAll(box);
    });
}

// Text set here does not pass filterKey, so it is neither filtered nor marks the page changed.
void SettingsPage::SetBoxText(QLineEdit* box, const QString& text)
{
    box->setText(text);
    SetLastValid(box, text);
}

void SettingsPage::SetLastValid(QLineEdit* box, const QString& text)
{
    auto it = boxes_.find(box);
    if (it != boxes_.end())
        it->Tag = text;
}

void SettingsPage::SetChanged(bool changed)
{
    changed_ = changed;
    if (ok_)
        ok_->setEnabled(changed);
}

bool SettingsPage::ValidateBox(QLineEdit* box)
{
    auto it = boxes_.find(box);
    if (it == boxes_.end() || it->Rule.Bad == BadValue::None)
        return true;
    const QString text = CutAndTrim(box->text());
    if (!it->Rule.Accept || it->Rule.Accept(text)) {
        it->Tag = text;   // the box keeps its text as typed
        return true;
    }
    // A copy, because an open message box can let other events run, and a change to boxes_
    // meanwhile would make the iterator stale.
    const Box state = *it;
    if (state.Rule.Bad == BadValue::Message)
        Dialogs().message(DialogIcon::None, kProgramTitle, state.Rule.Message);
    box->setText(state.Tag);
    return false;
}

void SettingsPage::ClickOk()
{
    OnOk();
}

void SettingsPage::ClickCancel()
{
    OnCancel();
}

void SettingsPage::OnOk()
{
    if (saveForm_ == SaveForm::SaveOnChange) {
        if (SavePage())
            close();
        return;
    }
    SavePage();
    // This runs even when SavePage returned false, so an override cannot assume that the values
    // were stored.
    ApplyAfterSave();
    close();
}

void SettingsPage::OnCancel()
{
    close();
}

bool SettingsPage::SavePage()
{
    if (saveForm_ == SaveForm::SaveOnChange && !changed_)
        return true;
    if (!CheckPage())
        return false;
    DbConnection& db = TheDb();
    // True while a transaction is open and still has to be ended. A successful commit clears it,
    // so the rollback below follows only a failed StoreValues or a failed commit.
    bool began = false;
    QString error;
    bool ok = true;
    if (StoresToDatabase()) {
        began = db.beginTransaction();
        if (!began) {
            ok = false;
            error = db.lastError();
        }
    }
    if (ok)
        ok = StoreValues(error);
    if (ok && began) {
        ok = db.commit();
        if (ok)
            began = false;
        else
            error = db.lastError();
    }
    if (!ok) {
        Dialogs().message(DialogIcon::None, kProgramTitle,
                          QStringLiteral("データ更新時にエラーが発生しました") + u'\n' + error);
        if (began)
            db.rollback();
        return false;
    }
    if (saveForm_ == SaveForm::SaveOnChange)
        SetChanged(false);
    return true;
}

void SettingsPage::CheckFailed(const QString& message, QWidget* box, const QString& errorDescription)
{
    Dialogs().message(DialogIcon::Warning, QStringLiteral("入力エラー"), message + u'\n' + errorDescription);
    if (!box && !order_.isEmpty())
        box = order_.first();   // the first box of the page
    if (box)
        box->setFocus(Qt::OtherFocusReason);
}

void SettingsPage::closeEvent(QCloseEvent* event)
{
    // Unsaved edits are dropped without a question (nor is the box being left checked); the
    // slot is emptied at once so that the tree sees the page as closed before it is destroyed.
    closing_ = true;
    for (QLineEdit* box : std::as_const(order_))
        UnhookControl(box);
    // The name is released only while it still points to this page; another window may hold it by
    // now.
    if (WindowRegistry::Find(formName_) == this)
        WindowRegistry::Unregister(formName_);
    event->accept();
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    const auto it = box ? boxes_.constFind(box) : boxes_.cend();
    if (it == boxes_.cend())
        return QWidget::eventFilter(watched, event);
    // filterKey decides whether a key is swallowed (true) or reaches the line edit (false). Focus
    // events are only observed and go on to the box.
    switch (event->type()) {
    case QEvent::KeyPress:
        return filterKey(box, *it, static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
        enterBox(box, *it);
        break;
    case QEvent::FocusOut:
        leaveBox(box, *it, static_cast<QFocusEvent*>(event)->reason());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool SettingsPage::filterKey(QLineEdit* box, const Box& state, QKeyEvent* key)
{
    // A new key ends an earlier refusal, so that a click still marked as void does not swallow a
    // later, intended one.
    clickRefused_ = false;
    QString typed;
    if (key->matches(QKeySequence::Paste)) {
        // Pasted text takes the same path as typing: with the Digits filter, pasting 12a4 inserts
        // 124.
        typed = QApplication::clipboard()->text();
    } else {
        if (key->text().isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        typed = key->text();
    }
    const bool backspace = typed == QStringLiteral("\b");
    if (!backspace && typed.size() == 1 && typed.at(0).category() == QChar::Other_Control)
        return false;   // Enter, Tab, Esc: not typing
    QString passing;
    for (const QChar c : typed) {
        if (c == u'\b')
            continue;
        // isDigit() also accepts the digits of other scripts, full-width ones for example, hence
        // the ASCII limit.
        const bool ok = state.Rule.Filter == KeyFilter::None || (c.isDigit() && c.unicode() < 128)
                        || (state.Rule.Filter == KeyFilter::DigitsAndPoint && c == u'.');
        if (ok)
            passing += c;
    }
    if (!backspace && passing.isEmpty()) {
        // A key that vanished without a word looks like a broken box.
        if (!state.Rule.RefusedKeyNote.isEmpty())
            QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), state.Rule.RefusedKeyNote, box);
        return true;   // discarded
    }
    // The length limit holds for typing only; what the page fills in stays whole.
    if (!passing.isEmpty() && state.Rule.MaxLength > 0) {
        // Selected characters will be replaced and so count as free: with MaxLength 5 and two of
        // four characters selected, room is 5 - (4 - 2) = 3.
        const qsizetype room = state.Rule.MaxLength - (box->text().size() - box->selectedText().size());
        if (room <= 0)
            return true;
        passing.truncate(room);
    }
    if (keysMarkChanged_)
        SetChanged(true);
    // The comparison comes after filtering and truncating. If anything was dropped, the original
    // key must not reach the line edit, and the remainder is inserted here instead.
    if (backspace || passing == typed)
        return false;   // the line edit types it itself
    box->insert(passing);
    return true;
}

void SettingsPage::enterBox(QLineEdit* box, const Box& state)
{
    if (state.Rule.Highlight) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, kHighlight);
        box->setPalette(p);
    }
    // After a click the line edit places the cursor itself; select once that is done.
    box->selectAll();
    QTimer::singleShot(0, box, [box] {
        if (box->hasFocus())
            box->selectAll();
    });
}

void SettingsPage::leaveBox(QLineEdit* box, const Box& state, Qt::FocusReason reason)
{
    // Colours and cursor are reset whatever took the focus, even when the check below is skipped;
    // enterBox highlights the box again on return.
    if (state.Rule.Highlight || state.Rule.Reset != LeaveReset::None)
        box->setPalette(state.Palette);
    if (state.Rule.Reset == LeaveReset::ColourAndSelection)
        box->setCursorPosition(0);
    // Another window taking the focus (a message box) is not leaving the box, nor is closing.
    if (closing_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // ValidateBox acts first, showing the message and restoring the text. The other conditions
    // only decide whether the focus has to come back.
    if (ValidateBox(box) || state.Rule.Bad != BadValue::Message || !state.Rule.FocusStays)
        return;
    // The leaving is refused: the focus goes back and the click that took it does nothing.
    clickRefused_ = qobject_cast<QAbstractButton*>(QApplication::focusWidget()) != nullptr
                    && reason == Qt::MouseFocusReason;
    // Deferred, because the focus change that led here is still being delivered.
    QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
}
