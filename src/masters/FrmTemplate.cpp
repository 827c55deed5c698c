/*
 * Runs the settings page on which an evaluation template is picked, edited, saved, deleted or
 * replaced as the default. A pick in the combo box goes through LoadSelected into the working copy
 * t_, and ShowTemplate copies t_ into the widgets. Edits flow back piecemeal: a value box writes
 * t_ when it loses the focus and a dragged curve point writes it at once, while the name and
 * chkIdl are read on saving. SaveTemplate then checks t_ as a whole before handing it to the
 * store. A box's position in boxes_ decides which field of t_ it edits, so that numbering is
 * shared by loading, showing and checking.
 */
#include "masters/FrmTemplate.h"

#include "ui_FrmTemplate.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "core/ValueConverters.h"
#include "masters/CurveCanvas.h"
#include "masters/TemplateEditorHooks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QTimer>

namespace {

// Always the entry at index 0; LoadSelected recognises it by that position, not by its text.
const QString kNone = QStringLiteral("-----");
const QString kInputError = QStringLiteral("入力値エラー");
// Index of the stop criteria tab, which the constructor hides when useStop_ is off;
// ValidateTemplate turns to it only when useStop_ is on.
constexpr int kStopTab = 3;

QVector<float> Vec(const auto& values)
{
    return QVector<float>(values.begin(), values.end());
}

} // namespace

// The boxes must be collected before FillTemplateList runs, because that call ends in
// ShowTemplate, which indexes boxes_.
FrmTemplate::FrmTemplate(QWidget* parent)
    : SettingsPage(QStringLiteral("frmTemplate"), SaveForm::AlwaysSave, parent), ui(new Ui::FrmTemplate)
{
    ui->setupUi(this);
    // Read once, so the page loads, checks and saves the same set of fields for its whole life
    // even if the setting changes meanwhile.
    useStop_ = TheConfig().UseTemporarilyStop;
    // A bin number reported by a canvas is used unchecked as an index into SpdLoValues or
    // SpdHiValues, so these counts must fit those arrays.
    ui->picCanvas_0->setBinCount(11);
    ui->picCanvas_1->setBinCount(15);

    BoxRule name;
    name.MaxLength = 32;
    AddBox(ui->txtTemplate, name);
    BoxRule value;
    value.MaxLength = 4;
    value.Filter = KeyFilter::DigitsAndPoint;
    // The number in the object name must equal the position in boxes_, because ValidateValue and
    // ShowTemplate derive the field of t_ from it.
    for (int i = 0; i < kValueBoxes; ++i) {
        auto* box = findChild<QLineEdit*>(QStringLiteral("txtValue_%1").arg(i));
        Q_ASSERT(box);
        boxes_ << box;
        AddBox(box, value);
    }

    // clicked and activated fire for the operator's actions but not for setChecked or
    // setCurrentIndex, so code that changes the selection itself has to call the fill or load
    // method as well.
    connect(ui->optTemplate_0, &QAbstractButton::clicked, this, [this] { FillTemplateList(QString()); });
    connect(ui->optTemplate_1, &QAbstractButton::clicked, this, [this] { FillVehicleList(); });
    connect(ui->cmbTemplate, &QComboBox::activated, this, [this] { LoadSelected(); });
    // std::exchange reads and clears the flag in one step: the click that pulled the focus out of
    // a refused box is swallowed once, and the next click works.
    connect(ui->cmdExec_0, &QAbstractButton::clicked, this, [this] {
        if (!std::exchange(clickRefused_, false))
            close();
    });
    connect(ui->cmdExec_1, &QAbstractButton::clicked, this, [this] {
        if (!std::exchange(clickRefused_, false))
            SaveTemplate();
    });
    connect(ui->cmdExec_2, &QAbstractButton::clicked, this, [this] {
        if (!std::exchange(clickRefused_, false))
            DeleteTemplate();
    });
    connect(ui->cmdDef, &QAbstractButton::clicked, this, [this] { ChangeDefaultTemplate(); });
    connect(ui->picCanvas_0, &CurveCanvas::valueDragged, this, [this](int bin, float v) { t_.SpdLoValues[bin] = v; });
    connect(ui->picCanvas_1, &CurveCanvas::valueDragged, this, [this](int bin, float v) { t_.SpdHiValues[bin] = v; });

    t_.ClearValues();
    ui->lblDefaultTemplate->setText(TheRankThresholds().DefaultCriterionID);
    // This does not emit clicked, hence the explicit fill that follows.
    ui->optTemplate_0->setChecked(true);
    FillTemplateList(QString());
    // Every tab stays in the bar: the page is laid out (or scrolled) for the bar's whole width.
    ui->tabTemplate->setUsesScrollButtons(false);
    ui->tabTemplate->setCurrentIndex(0);
    RelabelBands();
    if (!useStop_)
        ui->tabTemplate->setTabVisible(kStopTab, false);
}

FrmTemplate::~FrmTemplate() = default;

// Returns null for an index outside the list, as QList::value does.
QLineEdit* FrmTemplate::valueBox(int index) const
{
    return boxes_.value(index);
}

CurveCanvas* FrmTemplate::canvas(int index) const
{
    return index == 0 ? ui->picCanvas_0 : ui->picCanvas_1;
}

// Asks the vehicle button, so the page also counts as listing by name when neither button is
// checked.
bool FrmTemplate::byName() const
{
    return !ui->optTemplate_1->isChecked();
}

// Changes the labels only for SystemModel 1 with BBMode 1 or 2; otherwise the texts from the form
// stay.
void FrmTemplate::RelabelBands()
{
    const GlobalConfig& c = TheConfig();
    if (c.LoginInfo.SystemModel != 1)
        return;
    QLabel* labels[] = {ui->lblBand_3, ui->lblBand_2, ui->lblBand_1, ui->lblBand_0};   // 20-40 .. 80 and over
    QStringList texts;
    if (c.BBMode == 1) {
        // Each limit is the lower end of a band and the upper end of the one before it. The fixed
        // limits give 20～40km/h, 40～60km/h, 60～80km/h and 80km/h以上.
        const auto l = c.BikeBands ? std::array<int, 4>{c.SpeedBandLimits[0], c.SpeedBandLimits[1],
                                                        c.SpeedBandLimits[2], c.SpeedBandLimits[3]}
                                   : std::array<int, 4>{20, 40, 60, 80};
        texts << QStringLiteral("%1～%2km/h").arg(l[0]).arg(l[1]) << QStringLiteral("%1～%2km/h").arg(l[1]).arg(l[2])
              << QStringLiteral("%1～%2km/h").arg(l[2]).arg(l[3]) << QStringLiteral("%1km/h以上").arg(l[3]);
    } else if (c.BBMode == 2) {
        texts << QStringLiteral("低速度帯") << QStringLiteral("中低速度帯") << QStringLiteral("中高速度帯")
              << QStringLiteral("高速度帯");
    } else {
        return;
    }
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(texts[i]);
}

// Names the pair of boxes 2 * pair and 2 * pair + 1 in an error message, with the same band names
// that RelabelBands puts on the page. Pair 4 is the total and keeps its text in every mode.
QString FrmTemplate::WavePairLabel(int pair) const
{
    static const char* const plain[] = {"80km/h以上", "60～80km/h", "40～60km/h", "20～40km/h", "総合"};
    const GlobalConfig& c = TheConfig();
    QString band = QString::fromUtf8(plain[pair]);
    if (pair < 4 && c.LoginInfo.SystemModel == 1) {
        if (c.BBMode == 1) {
            const std::array<int, 4> l = c.BikeBands
                ? std::array<int, 4>{c.SpeedBandLimits[0], c.SpeedBandLimits[1], c.SpeedBandLimits[2], c.SpeedBandLimits[3]}
                : std::array<int, 4>{20, 40, 60, 80};
            // With the limits 20, 40, 60 and 80, pair 1 gives lo 2 and the text 60～80km/h; pair 0
            // gives lo 3, which has no upper limit.
            const int lo = 3 - pair;   // the pairs run from the highest band down
            band = lo == 3 ? QStringLiteral("%1km/h以上").arg(l[3]) : QStringLiteral("%1～%2km/h").arg(l[lo]).arg(l[lo + 1]);
        } else if (c.BBMode == 2) {
            static const char* const named[] = {"高速度帯", "中高速度帯", "中低速度帯", "低速度帯"};
            band = QString::fromUtf8(named[pair]);
        }
    }
    return QStringLiteral("波状指数(") + band + QLatin1Char(')');
}

// Selects the entry equal to `select`; an empty or unknown name falls back to entry 0, which
// clears the page.
void FrmTemplate::FillTemplateList(const QString& select)
{
    QComboBox* list = ui->cmbTemplate;
    list->clear();
    list->addItem(kNone, 0);
    bool ok = false;
    const QStringList names = ListTemplateNames(TheDb(), &ok);
    int chosen = 0;
    for (const QString& n : names) {
        list->addItem(n);
        if (!select.isEmpty() && n == select)
            chosen = list->count() - 1;   // the last equal entry wins
    }
    list->setCurrentIndex(chosen);
    LoadSelected();
}

// Each entry carries the vehicle's ID as item data, from which LoadSelected finds the template
// name.
void FrmTemplate::FillVehicleList()
{
    QComboBox* list = ui->cmbTemplate;
    list->clear();
    list->addItem(kNone, qint64(0));
    for (const TemplateVehicle& v : ListTemplateVehicles(TheDb()))
        list->addItem(v.Caption, v.ID);
    list->setCurrentIndex(0);
    LoadSelected();
}

// Replaces t_ with the selected template, so unsaved edits are lost. Whenever no name or no
// template is found, the page shows cleared values.
void FrmTemplate::LoadSelected()
{
    t_.ClearValues();
    QString name;
    const int index = ui->cmbTemplate->currentIndex();
    if (index > 0) {
        if (byName()) {
            name = ui->cmbTemplate->currentText();
        } else {
            // A vehicle whose row cannot be read any more shows the cleared template.
            name = VehicleTemplateName(TheDb(), ui->cmbTemplate->currentData().toLongLong()).value_or(QString());
        }
    }
    if (!name.isEmpty()) {
        if (auto loaded = LoadTemplate(TheDb(), name, useStop_, t_))
            t_ = *loaded;
        else
            t_.ClearValues();
    }
    ShowTemplate();
}

// Brings the widgets in line with t_. Boxes 0 to 15 match ItemValues by index; the later boxes
// belong to the stop criteria and are left alone when useStop_ is off.
void FrmTemplate::ShowTemplate()
{
    ui->txtTemplate->setText(t_.Name);
    SetLastValid(ui->txtTemplate, t_.Name);
    for (int i = 0; i < 16; ++i)
        SetBoxText(boxes_[i], SingleText(t_.ItemValues[i]));
    // ItemValues[16] is edited through this check box, which is ticked only for exactly 1;
    // SaveTemplate writes back 1 or 0.
    ui->chkIdl->setChecked(t_.ItemValues[16] == 1.0f);
    ui->picCanvas_0->setValues(Vec(t_.SpdLoValues));
    ui->picCanvas_1->setValues(Vec(t_.SpdHiValues));
    if (!useStop_)
        return;
    SetBoxText(boxes_[16], SingleText(t_.StopRate100));
    SetBoxText(boxes_[17], SingleText(t_.StopRate0));
    // Boxes 18 to 28 hold the 11 low factors and boxes 29 to 43 the 15 high ones, which ends
    // exactly at kValueBoxes.
    for (int i = 0; i < 11; ++i)
        SetBoxText(boxes_[18 + i], FormatFixed(t_.StopLoFactors[i], 1));
    for (int i = 0; i < 15; ++i)
        SetBoxText(boxes_[29 + i], FormatFixed(t_.StopHiFactors[i], 1));
}

// Moves one box into t_. Text that is not a number is replaced by the last valid text and the
// focus may leave; only a factor of 100 or more returns false. In both cases t_ keeps its old
// value.
bool FrmTemplate::ValidateValue(int i)
{
    QLineEdit* box = boxes_[i];
    const QString text = TrimNull(box->text()).trimmed();
    if (!IsNumericText(text)) {
        box->setText(lastValid(box));
        return true;
    }
    const float value = float(Val(text));
    if (i < 16 || (!useStop_ && i < 17)) {
        SetLastValid(box, text);
        t_.ItemValues[i] = value;
    } else if (i == 16 || i == 17) {
        SetLastValid(box, text);
        (i == 16 ? t_.StopRate100 : t_.StopRate0) = value;
    } else {
        if (value >= 100) {
            box->setText(lastValid(box));
            return false;
        }
        // The factor is read back from the formatted text, so t_ holds exactly what the box shows:
        // 1.23 is shown and stored as 1.2.
        const QString shown = FormatFixed(value, 1);
        box->setText(shown);
        SetLastValid(box, shown);
        const float factor = float(Val(shown));
        if (i < 29)
            t_.StopLoFactors[i - 18] = factor;
        else
            t_.StopHiFactors[i - 29] = factor;
    }
    return true;
}

// Adds the check on leaving a box to the base class's handling, whose result is returned
// unchanged. Once the page is closing, no box is checked.
bool FrmTemplate::eventFilter(QObject* watched, QEvent* event)
{
    const bool handled = SettingsPage::eventFilter(watched, event);
    if (event->type() != QEvent::FocusOut || closing_)
        return handled;
    // Any other watched widget, or one that is no line edit, gives -1 and is passed over.
    const int index = boxes_.indexOf(static_cast<QLineEdit*>(qobject_cast<QLineEdit*>(watched)));
    if (index < 0)
        return handled;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Another window taking the focus (a message box) is not leaving the box.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return handled;
    if (!ValidateValue(index)) {
        QLineEdit* box = boxes_[index];
        // During FocusOut the application already reports the widget receiving the focus. If the
        // mouse moved it to a button, that button's click is still to come and has to be ignored.
        clickRefused_ = qobject_cast<QAbstractButton*>(QApplication::focusWidget()) != nullptr
                        && reason == Qt::MouseFocusReason;
        // Deferred to the event loop because the focus change is still under way; with the box as
        // context, nothing runs if it has been destroyed.
        QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
    }
    return handled;
}

void FrmTemplate::closeEvent(QCloseEvent* event)
{
    // Set before the base class runs, so that focus lost through closing does not trigger a check.
    closing_ = true;
    SettingsPage::closeEvent(event);
}

// Checks the values against each other and reports only the first broken rule. It relies on t_,
// which the boxes fill as they are left; only the name is read from its box.
bool FrmTemplate::ValidateTemplate()
{
    // Shows the message and moves to the faulty widget, before or after it according to
    // focusFirst. The tab is turned before the focus is set, since a box on a hidden tab cannot
    // take it; tab -1 leaves the tab as it is.
    auto fail = [this](const QString& message, QWidget* focus, int tab, bool focusFirst) {
        auto move = [&] {
            if (tab >= 0 && ui->tabTemplate->currentIndex() != tab)
                ui->tabTemplate->setCurrentIndex(tab);
            focus->setFocus(Qt::OtherFocusReason);
        };
        if (focusFirst)
            move();
        Dialogs().message(DialogIcon::Warning, kInputError, message);
        if (!focusFirst)
            move();
        return false;
    };
    if (TrimNull(ui->txtTemplate->text()).trimmed().isEmpty())
        return fail(QStringLiteral("テンプレート名を入力して下さい。"), ui->txtTemplate, -1, false);
    const auto& v = t_.ItemValues;
    // The first value of a pair must be strictly smaller: 3 and 3 is refused. Pair 2 compares v[4]
    // with v[5] and sends the focus to box 4.
    for (int pair = 0; pair < 5; ++pair) {
        if (!(v[2 * pair] < v[2 * pair + 1]))
            return fail(WavePairLabel(pair) + QStringLiteral("の入力に誤りがあります。"), boxes_[2 * pair], 0, false);
    }
    const QString acDe = QStringLiteral("急加速・急減速の入力に誤りがあります。");
    // v[12] and v[13] are the divisors of the comparison below, so zero is ruled out first.
    if (v[12] == 0)
        return fail(acDe, boxes_[12], 0, false);
    if (v[13] == 0)
        return fail(acDe, boxes_[13], 0, false);
    // With v[10] = 2, v[11] = 3 and both divisors 4, 0.75 is greater than 0.5 and passes; equal
    // quotients are refused.
    if (!(SafeDivide(v[11], v[13]) > SafeDivide(v[10], v[12])))
        return fail(acDe, boxes_[10], 0, false);
    if (useStop_) {
        if (t_.StopRate100 < t_.StopRate0)
            return fail(QStringLiteral("一時停止率の入力に誤りがあります。"), boxes_[16], kStopTab, true);
        for (int i = 0; i < 11; ++i) {
            if (t_.StopLoFactors[i] == 0)
                return fail(QStringLiteral("速度分布倍率(低速度帯)の入力に誤りがあります。"), boxes_[18 + i], kStopTab, true);
        }
        for (int i = 0; i < 15; ++i) {
            if (t_.StopHiFactors[i] == 0)
                return fail(QStringLiteral("速度分布倍率(高速度帯)の入力に誤りがあります。"), boxes_[29 + i], kStopTab, true);
        }
    }
    return true;
}

// The name in the text box, not the selected entry, decides the outcome: an existing name is
// updated, a new one inserted, and the current default is refused.
void FrmTemplate::SaveTemplate()
{
    if (!ValidateTemplate())
        return;
    const QString name = NormalizeTemplateName(ui->txtTemplate->text());
    t_.Name = name;
    t_.ItemValues[16] = ui->chkIdl->isChecked() ? 1.0f : 0.0f;
    if (name == TheRankThresholds().DefaultCriterionID) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("更新不可"),
                          QStringLiteral("デフォルトテンプレートは更新できません。"));
        return;
    }
    DbConnection& db = TheDb();
    const QDateTime now = QDateTime::currentDateTime();
    QString error;
    if (TemplateExists(db, name)) {
        // Saving over the selected entry needs no question; it is asked only when the typed name
        // hits a different template while listing by name.
        if (byName() && ui->cmbTemplate->currentText() != name
            && !Dialogs().askYesNo(QStringLiteral("上書き確認"),
                                   QStringLiteral("既に名前が存在します。\n上書きしてもよろしいですか？")))
            return;
        if (!UpdateTemplate(db, t_, useStop_, now, &error)) {
            Dialogs().message(DialogIcon::Critical, QStringLiteral("登録エラー"),
                              QStringLiteral("「") + name + QStringLiteral("」を更新できませんでした。\n") + error);
            return;
        }
        Dialogs().message(DialogIcon::Information, QStringLiteral("更新完了"),
                          QStringLiteral("「") + name + QStringLiteral("」を更新しました。"));
        if (byName()) {
            // Moves the list to the saved name by exact, case-sensitive match. No reload follows,
            // as t_ already holds what was written.
            const int at = ui->cmbTemplate->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
            if (at >= 0)
                ui->cmbTemplate->setCurrentIndex(at);
        }
        return;
    }
    if (!InsertTemplate(db, t_, useStop_, now, &error)) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("登録エラー"),
                          QStringLiteral("「") + name + QStringLiteral("」を登録できませんでした。\n") + error);
        return;
    }
    Dialogs().message(DialogIcon::Information, QStringLiteral("登録完了"),
                      QStringLiteral("「") + name + QStringLiteral("」を新規登録しました。"));
    // Refilling adds the new name to the list, selects it and loads the template back from the
    // database.
    if (byName())
        FillTemplateList(name);
}

// Deletes the template named in the text box. An empty or unknown name ends silently, and the
// operator is asked only after the default and the vehicle assignments have been ruled out.
void FrmTemplate::DeleteTemplate()
{
    DbConnection& db = TheDb();
    const QString name = NormalizeTemplateName(ui->txtTemplate->text());
    if (name.isEmpty() || !TemplateExists(db, name))
        return;
    const QString refused = QStringLiteral("削除不可");
    if (name == TheRankThresholds().DefaultCriterionID) {
        Dialogs().message(DialogIcon::Information, refused, QStringLiteral("デフォルトテンプレートは削除できません。"));
        return;
    }
    const int users = VehiclesUsingTemplate(db, name);
    // A negative count is not taken as "unused"; the deletion stops.
    if (users < 0)
        return;
    if (users > 0) {
        Dialogs().message(DialogIcon::Warning, refused, name + QStringLiteral(" は車両に割当てられているため削除できません。"));
        return;
    }
    if (!Dialogs().askYesNo(QStringLiteral("削除確認"),
                            QStringLiteral("「") + name + QStringLiteral("」を削除します。\nよろしいですか？")))
        return;
    QString error;
    // The leading :: selects the store's function, which the member of the same name would
    // otherwise hide.
    if (!::DeleteTemplate(db, name, &error)) {
        // The operator learns why the row stayed.
        Dialogs().message(DialogIcon::Critical, refused,
                          QStringLiteral("「") + name + QStringLiteral("」を削除できませんでした。\n") + error);
        return;
    }
    // Back to entry 0, which also clears the page.
    if (byName())
        FillTemplateList(QString());
}

// Without a registered chooser the button does nothing, and an empty answer keeps the current
// default.
void FrmTemplate::ChangeDefaultTemplate()
{
    const DefaultTemplateChooser& chooser = CurrentDefaultTemplateChooser();
    if (!chooser)
        return;
    const QString chosen = chooser(window(), TheRankThresholds().DefaultCriterionID);
    if (chosen.isEmpty())
        return;
    // SaveTemplate and DeleteTemplate compare against this value, so the protection moves to the
    // new default at once.
    TheRankThresholds().DefaultCriterionID = chosen;
    ui->lblDefaultTemplate->setText(chosen);
}
