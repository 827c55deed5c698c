/*
 * Lists the rows of one master and turns the chosen one into an ID and an "ID:name" text. LoadForm
 * reads the properties once and builds the grid from them, so later changes to them have no effect
 * until it runs again. The buttons, a double-click, Enter and the close box all end in
 * ChooseCurrentRow or Cancel; the first stores a result and accepts, the second clears the result
 * and rejects.
 */
#include "masters/FrmSelectMaster.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "ui_FrmSelectMaster.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidgetItem>

namespace {
constexpr int kTwipsPerPixel = 15;
const QColor kWhite(255, 255, 255);
const QColor kLightYellow(255, 255, 128);
} // namespace

FrmSelectMaster::FrmSelectMaster(QWidget* parent, DbConnection* db)
    : QDialog(parent), ui(std::make_unique<Ui::FrmSelectMaster>()), db_(db)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    BBMode = TheConfig().BBMode;
    HighwayDistanceMode = TheConfig().FeatureFlags.HasHighwayDistance;
    QFont bold = ui->cmdExec_1->font();
    bold.setBold(true);
    ui->cmdExec_0->setFont(bold);
    ui->cmdExec_1->setFont(bold);
    connect(ui->cmdExec_1, &QPushButton::clicked, this, &FrmSelectMaster::ChooseCurrentRow);
    connect(ui->cmdExec_0, &QPushButton::clicked, this, &FrmSelectMaster::Cancel);
    connect(ui->flxMaster, &QTableWidget::cellDoubleClicked, this, [this] { ChooseCurrentRow(); });
    // The grid normally holds the focus and sees Enter before the dialog does, so the key is
    // caught there.
    ui->flxMaster->installEventFilter(this);
}

FrmSelectMaster::~FrmSelectMaster() = default;

void FrmSelectMaster::LoadForm()
{
    // Drops the result of an earlier use, so a dialog that is loaded again does not start with an
    // old choice.
    value_ = 0;
    strValue_.clear();
    const QString word = MasterKindWord(MasterType);
    setWindowTitle(word + QStringLiteral("選択"));
    ui->lblInfo->setText(word + QStringLiteral("を選択してください。"));
    // Only type 5 in highway distance mode gets the wide layout: its name column is 4030 / 15 =
    // 268 pixels instead of 2030 / 15 = 135, and the grid and the window widen with it.
    const bool wide = MasterType == 5 && HighwayDistanceMode;

    QTableWidget* grid = ui->flxMaster;
    QFont font = grid->font();
    font.setPointSize(9);
    font.setBold(true);
    grid->setFont(font);
    grid->horizontalHeader()->setFont(font);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setFocusPolicy(Qt::StrongFocus);
    QStringList headers{QString(), QString()};
    switch (MasterType) {
    case 4: headers = {QStringLiteral("ID"), QStringLiteral("車種名")}; break;
    case 5: headers = {QStringLiteral("ID"), QStringLiteral("所属名")}; break;
    case 6: headers = {QStringLiteral("車両No"), QStringLiteral("登録番号")}; break;
    case 7: headers = {QStringLiteral("ID"), QStringLiteral("乗務員名")}; break;
    case 8: headers = {QStringLiteral("ID"), QStringLiteral("場所名")}; break;
    // Other types keep the two blank headers set above.
    default: break;
    }
    grid->setHorizontalHeaderLabels(headers);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->setColumnWidth(0, 1000 / kTwipsPerPixel);
    grid->setColumnWidth(1, (wide ? 4030 : 2030) / kTwipsPerPixel);
    grid->setFixedWidth((wide ? 5380 : 3375) / kTwipsPerPixel);
    grid->setMinimumHeight(3855 / kTwipsPerPixel);

    MasterPickerOptions o;
    o.MasterType = MasterType;
    o.MasterSelectType = MasterSelectType;
    o.SelectDate = SelectDate;
    o.BBMode = BBMode;
    o.HighwayDistanceMode = HighwayDistanceMode;
    rows_ = LoadMasterList(db_ ? *db_ : TheDb(), o);
    grid->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        const QColor back = (r % 2 == 0) ? kWhite : kLightYellow;   // row 1 white
        auto* id = new QTableWidgetItem(rows_[size_t(r)].IdText);
        id->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* name = new QTableWidgetItem(rows_[size_t(r)].Name);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        id->setBackground(back);
        name->setBackground(back);
        grid->setItem(r, 0, id);
        grid->setItem(r, 1, name);
    }
    if (!rows_.empty()) {
        // PreselectedRow counts from 1 and the grid from 0, so a result of 1 selects grid row 0.
        // An empty list skips this block, since there is no item to scroll to.
        const int row = PreselectedRow(rows_, ID) - 1;
        grid->setCurrentCell(row, 0);
        grid->selectRow(row);
        grid->scrollToItem(grid->item(row, 0), QAbstractItemView::PositionAtTop);
    }
    // The stated width is a minimum: at least 3615 / 15 = 241 pixels, or 380 when wide, and more
    // if the layout asks for it. The height is the layout's own.
    setFixedSize(qMax((wide ? 5700 : 3615) / kTwipsPerPixel, sizeHint().width()), sizeHint().height());
}

// Returns without closing when there is no current row or when its ID text has a value below 1, so
// such rows can be shown but not chosen. An ID text of "12" with the name "A" gives the string
// "12:A".
void FrmSelectMaster::ChooseCurrentRow()
{
    const int r = ui->flxMaster->currentRow();
    if (r < 0 || r >= int(rows_.size()))
        return;
    const MasterPickerRow& row = rows_[size_t(r)];
    if (Val(row.IdText) < 1)
        return;
    value_ = row.ID;
    strValue_ = row.IdText + QLatin1Char(':') + row.Name;
    done(QDialog::Accepted);
}

void FrmSelectMaster::Cancel()
{
    value_ = 0;
    strValue_.clear();
    // Calls done directly because reject() is overridden to call Cancel, and going through it
    // would recurse without end.
    done(QDialog::Rejected);
}

void FrmSelectMaster::reject()
{
    // Reached by the window's close box; Esc is kept from it in keyPressEvent.
    Cancel();
}

void FrmSelectMaster::keyPressEvent(QKeyEvent* event)
{
    // Neither button is the window's cancel button: Esc does not close the picker.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool FrmSelectMaster::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->flxMaster && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ChooseCurrentRow();
            // The key is consumed even if the row was refused, so one press cannot also trigger
            // the grid or a default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
