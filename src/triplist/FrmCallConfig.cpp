/*
 * Edits the roll-call questions in memory and stores them as a new set only when asked. The
 * buttons change list_, ShowRows redraws the grid from it, and RegisterQuestionSet writes the
 * result and reloads the page. The check item and the photo folder settings are saved separately,
 * each by its own button. Closing asks for confirmation while list_ still holds unregistered
 * changes.
 */
#include "triplist/FrmCallConfig.h"

#include "core/CommonHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHooks.h"
#include "platform/Cp932.h"
#include "triplist/RollCallTexts.h"
#include "ui_FrmCallConfig.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace {
// Divisor that turns the layout's twip measures into pixels, for example 5880 / 15 = 392.
constexpr int kTwipsPerPixel = 15;
const QString kAddError = QStringLiteral("項目追加エラー");
} // namespace

FrmCallConfig::FrmCallConfig(QWidget* parent, DbConnection* db) : QWidget(parent), ui(std::make_unique<Ui::FrmCallConfig>()), db_(db)
{
    ui->setupUi(this);
    HookControl(ui->txtEdit_1);
    SetMaxLength(ui->txtEdit_1, 5);
    ui->txtEdit_1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    ui->txtEdit_0->installEventFilter(this);
    ui->txtEdit_1->installEventFilter(this);
    ui->txtEdit_2->installEventFilter(this);
    // One line of at most 100 bytes.
    connect(ui->txtEdit_2, &QPlainTextEdit::textChanged, this, [this] {
        // Pasted line breaks are removed first, then characters are dropped from the end until the
        // CP932 length fits. The limit counts bytes, so double-byte characters use it up twice as
        // fast as ASCII.
        QString t = ui->txtEdit_2->toPlainText();
        QString cut = t;
        cut.remove(u'\n');
        while (Cp932Length(cut) > kQuestionMaxBytes)
            cut.chop(1);
        if (cut != t) {
            // Without the blocker, setPlainText would emit textChanged and enter this handler
            // again. The cursor is then moved to the end because replacing the text resets it.
            const QSignalBlocker block(ui->txtEdit_2);
            ui->txtEdit_2->setPlainText(cut);
            ui->txtEdit_2->moveCursor(QTextCursor::End);
        }
    });

    // The check-item frame is offered only when this table exists. Its enabled state also serves
    // as the flag that LoadQuestionGrid reads before touching the combo box.
    const bool option = ExistsTable(Db(), QStringLiteral("QEVU_TenkoLog"));
    ui->frCallOption->setVisible(option);
    ui->frCallOption->setEnabled(option);
    const BackupConfig& image = TheConfig().ImageConfig;
    ui->chkSaveImage->setChecked(image.Enable);
    ui->txtEdit_0->setText(image.Dir);
    // The configured folder is the first fallback for the focus-out check in eventFilter; it is
    // taken as it stands, without testing that it exists.
    folderValid_ = image.Dir;

    QTableWidget* grid = ui->flxCall;
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setColumnWidth(0, 500 / kTwipsPerPixel);
    grid->setColumnWidth(1, 5880 / kTwipsPerPixel);
    grid->setColumnWidth(2, 500 / kTwipsPerPixel + 12);
    grid->setMinimumWidth((500 + 5880 + 500) / kTwipsPerPixel + 40);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        // Grid rows count from 0, the number box from 1. Updating rowValid_ as well keeps a later
        // rejected entry from bringing back an older number.
        ui->txtEdit_1->setText(QString::number(row + 1));
        rowValid_ = ui->txtEdit_1->text();
        ui->txtEdit_2->setPlainText(list_.Rows()[size_t(row)].Text);
    });
    connect(ui->cmdClear, &QPushButton::clicked, this, [this] {
        ui->txtEdit_1->clear();
        ui->txtEdit_2->clear();
        ui->txtEdit_2->setFocus();
    });
    // Target 0 names no row. CurrentRow() also gives 0 when nothing is selected, so cmdCall_1 then
    // makes the same call as this button.
    connect(ui->cmdCall_0, &QPushButton::clicked, this, [this] { EditQuestionRow(0, false); });
    connect(ui->cmdCall_1, &QPushButton::clicked, this, [this] { EditQuestionRow(CurrentRow(), false); });
    connect(ui->cmdCall_2, &QPushButton::clicked, this, [this] { EditQuestionRow(CurrentRow(), true); });
    connect(ui->cmdCall_3, &QPushButton::clicked, this, &FrmCallConfig::ToggleQuestionCancel);
    connect(ui->cmdCall_4, &QPushButton::clicked, this, [this] {
        // Registering is skipped when nothing was edited, so an unchanged list does not produce
        // another version.
        if (list_.HasQuestionChanges())
            RegisterQuestionSet();
    });
    connect(ui->cmdCall_5, &QPushButton::clicked, this, &FrmCallConfig::SetAlcoholCheckItem);
    connect(ui->cmdExec_1, &QPushButton::clicked, this, [this] {
        // Saving comes before close(), so the image settings are kept even if closeEvent then
        // holds the page open. cmdExec_0 closes without saving them.
        SaveImageSettings();
        close();
    });
    connect(ui->cmdExec_0, &QPushButton::clicked, this, &QWidget::close);
    LoadQuestionGrid();
}

// The hook is removed here while the text box still exists; ui is destroyed after this body has
// run.
FrmCallConfig::~FrmCallConfig() { UnhookControl(ui->txtEdit_1); }

DbConnection& FrmCallConfig::Db() const { return db_ ? *db_ : TheDb(); }

// Turns Qt's 0-based row into the 1-based one QuestionList is called with; Qt's -1 for no current
// cell becomes 0.
int FrmCallConfig::CurrentRow() const { return ui->flxCall->currentRow() + 1; }

void FrmCallConfig::ShowRows(int current)
{
    QTableWidget* grid = ui->flxCall;
    const std::vector<QuestionRow>& rows = list_.Rows();
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        auto* no = new QTableWidgetItem(QString::number(i + 1));
        no->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(i, 0, no);
        grid->setItem(i, 1, new QTableWidgetItem(rows[size_t(i)].Text));
        auto* mark = new QTableWidgetItem(rows[size_t(i)].cancelled() ? QStringLiteral("取消") : QString());
        mark->setTextAlignment(Qt::AlignCenter);
        grid->setItem(i, 2, mark);
    }
    // A number outside 1 to the row count leaves the selection alone, which also covers an empty
    // list.
    if (current >= 1 && current <= int(rows.size())) {
        grid->setCurrentCell(current - 1, 1);
        grid->selectRow(current - 1);
    }
}

void FrmCallConfig::LoadQuestionGrid()
{
    const std::vector<TenkoQuestion>& questions = TenkoQuestions();
    const qint32 latest = QuestionList::LatestVersion(questions);
    // Shows the number after the latest one: with version 4 stored, the label reads 5. With no
    // questions registered it reads 1.
    ui->lblTenkoID->setText(QString::number(latest + 1));
    ui->txtEdit_1->clear();
    rowValid_.clear();
    // Replaces the edited list, so unregistered changes are lost whenever this method runs.
    list_.Load(questions);
    ui->flxCall->setRowCount(0);
    const bool option = ui->frCallOption->isEnabled();
    if (option)
        ui->cmbNo->clear();
    if (latest == 0)
        return;
    int checked = 0;
    if (option) {
        ui->lblNowTenkoID->setText(QString::number(latest));
        ui->cmbNo->addItem(QStringLiteral("--"));
        // Counting starts at 1, so element 0 of the vector is passed over. Questions of older
        // versions are skipped as well.
        for (size_t i = 1; i < questions.size(); ++i)
            if (questions[i].TenkoID == latest) {
                ui->cmbNo->addItem(QString::number(questions[i].SeqNo));
                // The combo index of the item just added. "--" takes index 0, so for the third
                // question the count is 4 and checked becomes 3. If several questions are marked,
                // the last one wins; if none is, "--" stays selected.
                if (questions[i].CheckAlc != 0)
                    checked = ui->cmbNo->count() - 1;
            }
        ui->cmbNo->setCurrentIndex(checked);
    }
    ShowRows(1);
}

void FrmCallConfig::EditQuestionRow(int target, bool replace)
{
    const QuestionList::EditResult r =
        list_.EditQuestionRow(target, replace, Val(ui->txtEdit_1->text()), ui->txtEdit_2->toPlainText());
    // A refusal carries a message and the box to correct: 1 is the row number, anything else the
    // question text. The grid is not redrawn in that case.
    if (!r.Message.isEmpty()) {
        Dialogs().message(DialogIcon::Warning, kAddError, r.Message);
        (r.FocusBox == 1 ? static_cast<QWidget*>(ui->txtEdit_1) : ui->txtEdit_2)->setFocus();
        return;
    }
    // After an insertion the number box follows the row the question actually received, which may
    // differ from what was typed. A replacement leaves the box as it is.
    if (!replace) {
        ui->txtEdit_1->setText(QString::number(r.Row));
        rowValid_ = ui->txtEdit_1->text();
    }
    ShowRows(r.Row);
}

void FrmCallConfig::ToggleQuestionCancel()
{
    const int row = CurrentRow();
    if (row < 1)
        return;
    const QString refused = list_.ToggleQuestionCancel(row);
    if (!refused.isEmpty())
        Dialogs().message(DialogIcon::Warning, QStringLiteral("点呼内容重複エラー"), refused);
    // Redrawn after a refusal too, which also puts the selection back on the same row.
    ShowRows(row);
}

bool FrmCallConfig::RegisterQuestionSet()
{
    const QStringList texts = list_.RegisteredTexts();
    if (texts.isEmpty()) {
        Dialogs().message(DialogIcon::Warning, kAddError, QStringLiteral("点呼内容を入力してください。"));
        return false;
    }
    QString error;
    // The leading :: is needed: inside this class the plain name finds the member function, not
    // the free one that writes to the database. On failure list_ is not reloaded, so the edits
    // remain for another try.
    if (!::RegisterQuestionSet(Db(), TenkoQuestions(), texts, nullptr, &error)) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("点呼マスタ登録エラー"), QStringLiteral("点呼マスタ登録中：\n") + error);
        return false;
    }
    LoadQuestionGrid();
    return true;
}

void FrmCallConfig::SetAlcoholCheckItem()
{
    const qint32 latest = QuestionList::LatestVersion(TenkoQuestions());
    if (latest < 1)
        return;
    const int p = ui->cmbNo->currentIndex();
    QString error;
    // The combo position is passed, 0 standing for no check item. qMax covers the -1 of a combo
    // that was never filled.
    if (!::SetAlcoholCheckItem(Db(), latest, qMax(0, p), &error)) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("点呼マスタ更新エラー"), QStringLiteral("点呼マスタ更新中：\n") + error);
        return;
    }
    const QString text = p > 0 ? GetRollCallQuestionText(latest, p) : QStringLiteral("未設定");
    Dialogs().message(DialogIcon::Information, QStringLiteral("点呼マスタ更新"),
                      QStringLiteral("ｱﾙｺｰﾙ検査機器の目視確認項目を\n「") + text + QStringLiteral("」\nにセットしました。"));
}

void FrmCallConfig::SaveImageSettings()
{
    BackupConfig& image = TheConfig().ImageConfig;
    image.Enable = ui->chkSaveImage->isChecked();
    SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Image"), QStringLiteral("ENABLE"),
                   image.Enable ? QStringLiteral("1") : QStringLiteral("0"));
    image.Dir = ui->txtEdit_0->text().trimmed();
    SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Image"), QStringLiteral("DIR"), image.Dir);
}

void FrmCallConfig::closeEvent(QCloseEvent* event)
{
    // The question is asked only when there are changes; answering no ignores the event and the
    // page stays open.
    if (list_.HasQuestionChanges() &&
        !Dialogs().askYesNo(QStringLiteral("点呼マスタ登録確認"),
                            QStringLiteral("点呼マスタにおいて追加・取消されたデータがあります。\r\n登録せずに終了していいですか？"))) {
        event->ignore();
        return;
    }
    event->accept();
}

bool FrmCallConfig::eventFilter(QObject* watched, QEvent* event)
{
    // Swallows Enter so that typing cannot start a second line; pasted breaks are handled by the
    // textChanged handler.
    if (watched == ui->txtEdit_2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    if (watched == ui->txtEdit_0) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A cancelled chooser returns an empty string and leaves the box unchanged. The
            // double-click is consumed either way, so the box does not also select a word.
            const QString dir = Dialogs().chooseFolder(QStringLiteral("写真データの保存先を選択してください。"),
                                                       ui->txtEdit_0->text().trimmed());
            if (!dir.isEmpty())
                ui->txtEdit_0->setText(dir);
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            // On leaving, an existing folder becomes the new fallback; an empty or unknown one is
            // replaced by the last accepted text.
            const QString t = ui->txtEdit_0->text().trimmed();
            if (!t.isEmpty() && QFileInfo(t).isDir())
                folderValid_ = t;
            else
                ui->txtEdit_0->setText(folderValid_);
        }
    }
    if (watched == ui->txtEdit_1 && event->type() == QEvent::FocusOut) {
        const QString t = ui->txtEdit_1->text().trimmed();
        if (IsNumericText(t)) {
            const int n = int(Val(t));
            // Leaving the number box fetches that row's text. With 3 rows, 2 shows the second
            // question, while 0 or 4 clears the text box. Text typed there before is overwritten.
            ui->txtEdit_2->setPlainText(n >= 1 && n <= list_.Count() ? list_.Rows()[size_t(n - 1)].Text : QString());
            rowValid_ = t;
        } else {
            ui->txtEdit_1->setText(rowValid_);
        }
    }
    // The cast leaves out txtEdit_2, which is a QPlainTextEdit. The event is not consumed, so the
    // box still handles its own focus change.
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            SelectAllText(box, false);
    }
    return QWidget::eventFilter(watched, event);
}
