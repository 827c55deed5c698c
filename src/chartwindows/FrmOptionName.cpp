/*
 * Loads the six names of one owner into edit boxes at the first showing and writes them back on
 * confirmation. The owner and the connection must therefore be set before the dialog is shown.
 * Closing with success depends on SaveOptionNames: a missing first name or a failed write keeps
 * the dialog open with the typed text intact.
 */
#include "chartwindows/FrmOptionName.h"

#include "ui_FrmOptionName.h"

#include "chartwindows/OptionNames.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "trip/TripLoader.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
// Maps an index to its edit box so that loops can walk the names in order. k must be 0 to 5, as
// there is no range check.
QLineEdit* Box(Ui::FrmOptionName& f, int k)
{
    QLineEdit* boxes[] = {f.txtEdit_0, f.txtEdit_1, f.txtEdit_2, f.txtEdit_3, f.txtEdit_4, f.txtEdit_5};
    return boxes[k];
}
} // namespace

FrmOptionName::FrmOptionName(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::FrmOptionName>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (int k = 0; k < 6; ++k)
        Box(*ui, k)->installEventFilter(this);
    connect(ui->cmdExec_0, &QPushButton::clicked, this, [this] { cmdExec_Click(0); });
    connect(ui->cmdExec_1, &QPushButton::clicked, this, [this] { cmdExec_Click(1); });
}

FrmOptionName::~FrmOptionName() = default;

void FrmOptionName::showEvent(QShowEvent* event)
{
    // Loading waits for the first showing because the owner is not known in the constructor. A
    // later showing keeps what the boxes hold.
    if (!loaded_) {
        loaded_ = true;
        FormLoad();
    }
    QDialog::showEvent(event);
}

void FrmOptionName::FormLoad()
{
    try {
        value_ = 0;
        // Without an owner ID above 0 the boxes and the save button are disabled, so no row can be
        // written for owner 0.
        const bool editable = driverId_ > 0;
        for (int k = 0; k < 6; ++k) {
            // Set before the text is filled in, so a stored name longer than 50 characters is cut
            // to 50 in the box.
            Box(*ui, k)->setMaxLength(50);
            Box(*ui, k)->setEnabled(editable);
        }
        ui->cmdExec_1->setEnabled(editable);
        ui->lblDriver->setText(driverName_);
        std::array<QString, 6> names;
        DbConnection& db = db_ ? *db_ : TheDb();
        ReadOptionNames(db, driverId_, names, TheConfig().LoginInfo.SystemModel);
        for (int k = 0; k < 6; ++k)
            Box(*ui, k)->setText(names[size_t(k)]);
    } catch (...) {
    }
}

bool FrmOptionName::SaveOptionNames()
{
    std::array<QString, 6> names;
    for (int k = 0; k < 6; ++k)
        names[size_t(k)] = TrimNull(Box(*ui, k)->text());
    // Only the first name is required; the other five may be saved empty.
    if (names[0].isEmpty()) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("入力値確認"), QStringLiteral("ボタン名称1を入力してください。"));
        ui->txtEdit_0->setFocus();
        return false;
    }
    QString error;
    DbConnection& db = db_ ? *db_ : TheDb();
    if (!WriteOptionNames(db, driverId_, names, &error)) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("更新エラー"),
                          QStringLiteral("更新処理中にエラーが発生しました。\n") + error);
        return false;
    }
    return true;
}

void FrmOptionName::cmdExec_Click(int index)
{
    try {
        if (index == 1) {
            if (!SaveOptionNames())
                return;
            // Set before accept() so that the caller finds Value at 1 as soon as the modal call
            // returns.
            value_ = 1;
            accept();
        } else {
            reject();
        }
    } catch (...) {
    }
}

bool FrmOptionName::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, QColor(255, 255, 128));
        box->setPalette(p);
        // Selecting everything lets the first typed character replace the old name.
        box->selectAll();
        break;
    }
    case QEvent::FocusOut:
        // An empty palette drops the highlight colour and goes back to the inherited one.
        box->setPalette(QPalette());
        box->deselect();
        // Brings the start of a long name back into view.
        box->setCursorPosition(0);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Enter moves to the next field and is consumed here; passed on, it could press the
            // dialog's default button.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
