/*
 * Runs the common life of the trip entry dialogs, while derived classes supply the loading,
 * checks, values and messages. A derived constructor builds its form and then calls SetupFamily;
 * the first showing loads the row, leaving a box checks it, and the write button saves.
 * unregistered_ decides between insert and update and whether closing asks first. lastValid_ and
 * refused_ carry the outcome of a box check to the restoring of text and to the next write click.
 */
#include "triplist/FrmTripEntry.h"

#include "core/CommonHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "triplist/DataOpen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>

namespace {
const QString kProgramTitle = QStringLiteral("ロダミナ");
} // namespace

FrmTripEntry::FrmTripEntry(EntryTable table, QWidget* parent, DbConnection* db) : QDialog(parent), table_(table), db_(db)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
}

FrmTripEntry::~FrmTripEntry() = default;

// Collects txtEdit_0 to txtEdit_(boxCount - 1) by name, so it must run after setupUi and each of
// these boxes must exist. Positions in boxes_ and lastValid_ equal the number in the name.
void FrmTripEntry::SetupFamily(int boxCount, const QString& allowed)
{
    auto* validator = new QRegularExpressionValidator(QRegularExpression(allowed), this);
    for (int i = 0; i < boxCount; ++i) {
        auto* box = findChild<QLineEdit*>(QStringLiteral("txtEdit_%1").arg(i));
        Q_ASSERT(box);
        boxes_.push_back(box);
        lastValid_.emplace_back();
        // Box 0 only displays the trip ID and gets neither validator nor event filter.
        if (i == 0) {
            box->setEnabled(false);
            box->setReadOnly(true);
            box->setToolTip(QStringLiteral("日報ID"));
            continue;
        }
        // A validator set by the derived form before this call is kept.
        if (!box->validator())
            box->setValidator(validator);
        box->installEventFilter(this);
    }
    boxPalette_ = boxes_.size() > 1 ? boxes_[1]->palette() : palette();
    if (auto* mode = findChild<QLabel*>(QStringLiteral("lblMode"))) {
        QFont f = mode->font();
        f.setBold(true);
        f.setPointSize(12);
        mode->setFont(f);
        mode->setStyleSheet(QStringLiteral("color: red;"));
    }
    // Result labels: right-aligned, bordered, light green.
    for (const char* name : {"lblDistance", "lblIdlingTime", "lblNormal", "lblTotal"})
        if (auto* l = findChild<QLabel*>(QLatin1String(name))) {
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setFrameShape(QFrame::Panel);
            l->setFrameShadow(QFrame::Sunken);
            // Needed for the label to paint the palette's window colour at all.
            l->setAutoFillBackground(true);
            QPalette p = l->palette();
            p.setColor(QPalette::Window, QColor(0xC0, 0xFF, 0xC0));
            l->setPalette(p);
        }
    if (auto* write = findChild<QPushButton*>(QStringLiteral("cmdWrite")))
        connect(write, &QPushButton::clicked, this, [this] {
            // Clicking the write button takes the focus from the box, so a failed check sets
            // refused_ just before the click arrives. That one click is swallowed, otherwise the
            // restored old value would be written at once.
            if (refused_) {
                refused_ = false;
                return;
            }
            cmdWrite_Click();
        });
    if (auto* close = findChild<QPushButton*>(QStringLiteral("cmdClose")))
        connect(close, &QPushButton::clicked, this, &QDialog::close);
}

DbConnection& FrmTripEntry::Db() const { return db_ ? *db_ : TheDb(); }

qint32 FrmTripEntry::TripId() const { return qint32(Val(tripText_)); }

QString FrmTripEntry::BoxText(int i) const { return TrimNull(Box(i)->text()); }

void FrmTripEntry::SetLastValid(int i) { lastValid_[size_t(i)] = Box(i)->text(); }

void FrmTripEntry::Message(const QString& text) { Dialogs().message(DialogIcon::None, kProgramTitle, text); }

void FrmTripEntry::SetEntryMode(bool unregistered)
{
    unregistered_ = unregistered;
    if (auto* mode = findChild<QLabel*>(QStringLiteral("lblMode")))
        mode->setText(unregistered ? QStringLiteral("未登録") : QStringLiteral("登録済み"));
}

void FrmTripEntry::ShowReadError(const QString& operation, const EntryRead& read)
{
    Message(EntryReadErrorText(operation, read.TimedOut, read.Error));
}

// Runs once, from the first showing or an earlier call. The flag is set first, and the trip ID is
// in box 0 before the derived class loads its row.
void FrmTripEntry::LoadForm()
{
    if (loaded_)
        return;
    loaded_ = true;
    Box(0)->setText(tripText_);
    LoadEntryRow();
}

void FrmTripEntry::showEvent(QShowEvent* event)
{
    if (!loaded_) {
        LoadForm();
        // Sized only after loading, so the fixed size fits the loaded content.
        adjustSize();
        setFixedSize(sizeHint());
        PlaceCentred(this);
        AnimateTrayZoom(this, false);
        SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
    }
    QDialog::showEvent(event);
}

void FrmTripEntry::closeEvent(QCloseEvent* event)
{
    // Answering no keeps the dialog open. The question is asked only while endCheck_ is set and no
    // row is registered.
    if (endCheck_ && unregistered_ &&
        !Dialogs().askYesNo(kProgramTitle, QStringLiteral("未登録のまま終了していいですか？"))) {
        event->ignore();
        return;
    }
    AnimateTrayZoom(this, true);
    event->accept();
    // Ends the dialog as rejected even after a successful write, so the result code on this path
    // does not tell whether the row was saved.
    QDialog::done(QDialog::Rejected);
}

// Checks, writes, informs the list and reports, in that order, and returns whether the row was
// written. A failed CheckBeforeWrite stops before the database is touched.
bool FrmTripEntry::cmdWrite_Click()
{
    if (!CheckBeforeWrite())
        return false;
    // Kept from before the write, since the message and the mode change below need the mode the
    // write started in.
    const bool insert = unregistered_;
    QString error;
    const bool ok = WriteEntryRow(Db(), table_, TripId(), insert, WrittenValues(), &error);
    if (ok) {
        if (auto* list = WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen")); list && list->isVisible())
            NotifyList(*list);
    }
    WriteMessages(insert, ok, error);
    // After a first insert the row exists, so the next write must update. A failed insert leaves
    // the mode as it was and can be tried again.
    if (ok && insert)
        SetEntryMode(false);
    return ok;
}

void FrmTripEntry::WordMessages(const QString& word, bool insert, bool ok, const QString& error)
{
    const QString id = u'「' + tripText_ + u'」';
    if (ok)
        Dialogs().message(DialogIcon::Information, insert ? QStringLiteral("登録完了") : QStringLiteral("更新完了"),
                          word + id + (insert ? QStringLiteral("を新規登録しました。") : QStringLiteral("を更新しました。")));
    else
        Dialogs().message(DialogIcon::Critical, QStringLiteral("登録エラー"),
                          word + id + (insert ? QStringLiteral("を登録できませんでした。") : QStringLiteral("を更新できませんでした。")) +
                              u'\n' + error);
}

void FrmTripEntry::EnterKey(int) { focusNextChild(); }

bool FrmTripEntry::eventFilter(QObject* watched, QEvent* event)
{
    int i = -1;
    for (size_t k = 1; k < boxes_.size(); ++k)
        if (boxes_[k] == watched)
            i = int(k);
    if (i < 0)
        return QDialog::eventFilter(watched, event);
    QLineEdit* box = Box(i);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Keeps the text from before editing as the one to restore if the new text is refused.
        SetLastValid(i);
        SelectAllText(box, true);
        // Selects again after the current event, since a mouse click that gave the focus would
        // otherwise clear the selection.
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
        break;
    case QEvent::FocusOut: {
        box->setPalette(boxPalette_);
        box->deselect();
        box->setText(TrimNull(box->text()));
        // Gets the trimmed text and may reformat it, so the last valid text is stored only
        // afterwards, in its final form.
        const BoxCheck check = CheckBox(i);
        if (check == BoxCheck::Pass) {
            refused_ = false;
            SetLastValid(i);
        } else {
            // Both refusals restore the former text: 1.2.3 typed over 120.5 goes back to 120.5.
            // Only Fail also returns the focus and blocks the next write click; RestoreOnly lets
            // the user move on.
            box->setText(lastValid_[size_t(i)]);
            if (check == BoxCheck::Fail) {
                refused_ = true;
                // Deferred, because the focus is still moving to another widget at this point.
                QTimer::singleShot(0, box, [box] { box->setFocus(); });
            }
        }
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EnterKey(i);
            // Consumed, so Enter cannot press the dialog's default button as well.
            return true;
        }
        // Typing on ends the refusal. If the box was left by Tab, no click has cleared the flag,
        // and it would swallow a later, valid write click.
        refused_ = false;
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
