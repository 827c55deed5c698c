/*
 * Edits the daily report settings on two tabs, of which the environment decides what is shown.
 * load() copies a DailyReportSettings into the widgets and StoreValues builds a new one from them,
 * so a field added to one needs its counterpart in the other. Template paths live in paths_ rather
 * than in their boxes, which show a form fitted to the window. loaded_ holds back the check box
 * handlers until load() has finished. OnOk checks the focused box, then the temperature choice,
 * and after that saves, tells the main screen and closes.
 */
#include "settingspages/FrmCtrl.h"

#include "ui_FrmCtrl.h"

#include "core/CompanionPrograms.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

FrmCtrl::FrmCtrl(QWidget* parent) : FrmCtrl(DailyReportEnvironment::Current(), parent) {}

FrmCtrl::FrmCtrl(const DailyReportEnvironment& env, QWidget* parent)
    : SettingsPage(QStringLiteral("frmCtrl"), SaveForm::AlwaysSave, parent),
      ui(std::make_unique<Ui::FrmCtrl>()),
      env_(env)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmCtrl"));
    InitCommandBar(ui->cmdExec_1, ui->cmdExec_0);
    for (int b = 0; b < 2; ++b) {
        BoxRule rule;
        rule.MaxLength = b == 0 ? 5 : 6;
        rule.Filter = KeyFilter::DigitsAndPoint;
        rule.Bad = BadValue::Silent;
        QLineEdit* box = co2(b);
        // A refused value takes the default back, not the last valid text.
        rule.Accept = [this, b, box](const QString& text) {
            // The default has to be set before the refusal is returned, so that it is already the
            // last valid text when the page puts the box right.
            const bool ok = DailyReportSettings::AcceptsCo2(b, text);
            if (!ok)
                SetLastValid(box, DailyReportSettings::Co2Default(b));
            return ok;
        };
        AddBox(box, rule);
    }
    for (int i = 0; i < 3; ++i) {
        templateBox(i)->installEventFilter(this);
        templateBox(i)->setContextMenuPolicy(Qt::NoContextMenu);
        connect(refButton(i), &QPushButton::clicked, this, [this, i] { chooseTemplate(i); });
        connect(openButton(i), &QPushButton::clicked, this, [this, i] { openTemplate(i); });
    }
    // clicked, unlike toggled, stays quiet when code calls setChecked, so filling the page does
    // not run this.
    connect(ui->chkSpdRev, &QCheckBox::clicked, this, [this] {
        if (loaded_)
            applySpdRev();
    });
    // Only switching the colour off acts: the four ticks are then passed through KeepFirstTwo,
    // since CheckTemps judges them together with this box.
    connect(ui->chkColor, &QCheckBox::clicked, this, [this](bool on) {
        if (!loaded_ || on)
            return;
        std::array<bool, 4> t;
        for (int i = 0; i < 4; ++i)
            t[i] = temp(i)->isChecked();
        t = DailyReportSettings::KeepFirstTwo(t);
        for (int i = 0; i < 4; ++i)
            temp(i)->setChecked(t[i]);
    });
    load();
}

FrmCtrl::~FrmCtrl() = default;

void FrmCtrl::load()
{
    loaded_ = false;
    const DailyReportSettings s = DailyReportSettings::Load(env_);
    ui->tabRept->setTabVisible(0, env_.ShowsQuorba());
    ui->tabRept->setTabVisible(1, env_.ShowsMirelka());
    ui->tabRept->setCurrentIndex(env_.ShowsQuorba() ? 0 : 1);
    if (env_.ShowsQuorba()) {
        setTemplate(0, s.ReptName);
        for (int i = 0; i < 2; ++i)
            eventType(i)->setEnabled(s.SysVerSet);
        // PrintType 2 is the second button and any other value the first. StoreValues saves 2 or 1
        // accordingly, so a 0 read here would be saved as 1.
        eventType(s.PrintType == 2 ? 1 : 0)->setChecked(true);
        for (int i = 0; i < 4; ++i) {
            event(i)->setChecked(s.Event[i]);
            temp(i)->setChecked(s.Temp[i]);
        }
        // Any GStart but 0 ticks the second button, and StoreValues writes that back as 1.
        startTime(s.GStart)->setChecked(true);
        ui->chkSpdRev->setChecked(s.SpdRev);
        ui->chkSpd70->setChecked(s.Spd70);
        // The same pairing as in applySpdRev, but a stored Spd70 tick stays as read even with
        // SpdRev off, where applySpdRev would clear it.
        for (int i = 0; i < 4; ++i)
            temp(i)->setEnabled(!s.SpdRev);
        ui->chkSpd70->setEnabled(s.SpdRev);
        SetBoxText(co2(0), s.CalVal);
        SetBoxText(co2(1), s.Exhaustn);
        ui->chkQUIVe->setVisible(s.DiagnosisShown);
        ui->chkExcel->setVisible(s.DiagnosisShown);
        ui->chkQUIVe->setChecked(s.PrtSindan);
        ui->chkExcel->setChecked(s.PrtEndExit);
    }
    if (env_.ShowsMirelka()) {
        setTemplate(1, s.MirelkaReptName);
        baseDate(s.BaseDate)->setChecked(true);
        ui->chkOutput->setChecked(s.ExcelPreview);
        ui->chkEditRept->setChecked(s.EditRept);
        if (env_.BBMode == 2) {
            for (QWidget* w : std::initializer_list<QWidget*>{ui->lblRptNormal, ui->lblRptBB, ui->lblReptName_2,
                                                              ui->cmdRept_2, ui->cmdConfig_2})
                w->setVisible(true);
            setTemplate(2, s.MirelkaReptNameBB);
        }
    }
    midNight(0)->setTime(s.MidNightStart);
    midNight(1)->setTime(s.MidNightEnd);
    ui->frPrint->setVisible(s.PrintShown);
    ui->chkColor->setChecked(s.GrpColor);
    loaded_ = true;
}

void FrmCtrl::setTemplate(int index, const QString& path)
{
    // Nothing else assigns paths_, so the path, the box text and the tooltip stay in step.
    paths_[index] = path;
    templateBox(index)->setText(CompactPathForWindow(templateBox(index), path));
    templateBox(index)->setToolTip(path);
}

void FrmCtrl::chooseTemplate(int index)
{
    const QString current = paths_[index];
    const QString start = QFileInfo(current).isFile() ? current : ProgramFolder();
    const QString chosen = Dialogs().chooseOpenFile(QStringLiteral("テンプレート選択"), start,
                                                    QStringLiteral("ｴｸｾﾙﾌｧｲﾙ (*.xls;*.xlsx;*.xlsm)|*.xls;*.xlsx;*.xlsm"));
    // An empty answer leaves the template as it was; a name that is not an existing file clears
    // it.
    if (!chosen.isEmpty())
        setTemplate(index, QFileInfo(chosen).isFile() ? QDir::toNativeSeparators(chosen) : QString());
    // Runs after a cancel too: a file dialog can move the working directory, and relative paths
    // would then resolve elsewhere.
    QDir::setCurrent(ProgramFolder());
}

void FrmCtrl::openTemplate(int index)
{
    if (!TheConfig().ExcelAvailable) {
        Dialogs().message(DialogIcon::Warning, kProgramTitle, QStringLiteral("Excelを起動できません。"));
        return;
    }
    const QString path = TrimNull(paths_[index]);
    if (path.isEmpty()) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("日報設定"), QStringLiteral("日報帳票が設定されていません。"));
        return;
    }
    OpenExcelFile(path, true);
}

void FrmCtrl::applySpdRev()
{
    // The temperature boxes and chkSpd70 are enabled in turn, never together. Disabled temperature
    // boxes keep their ticks, and CheckPage and StoreValues still read them; the chkSpd70 tick is
    // cleared as soon as chkSpdRev goes off.
    const bool sep = ui->chkSpdRev->isChecked();
    for (int i = 0; i < 4; ++i)
        temp(i)->setEnabled(!sep);
    ui->chkSpd70->setEnabled(sep);
    if (!sep)
        ui->chkSpd70->setChecked(false);
}

bool FrmCtrl::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 3; ++i)
            if (watched == templateBox(i)) {
                chooseTemplate(i);
                return true;
            }
    }
    return SettingsPage::eventFilter(watched, e);
}

bool FrmCtrl::CheckPage()
{
    // Without the Quorba tab the temperature boxes were not loaded, so there is no choice to
    // judge.
    if (!env_.ShowsQuorba())
        return true;
    std::array<bool, 4> t;
    for (int i = 0; i < 4; ++i)
        t[i] = temp(i)->isChecked();
    // CheckTemps answers with the text to show, empty when the choice is allowed; the colour box
    // is part of the question.
    const QString refusal = DailyReportSettings::CheckTemps(t, ui->chkColor->isChecked());
    if (refusal.isEmpty())
        return true;
    Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), refusal);
    return false;
}

bool FrmCtrl::StoreValues(QString& error)
{
    DailyReportSettings s;
    s.ReptName = paths_[0];
    s.PrintType = eventType(1)->isChecked() ? 2 : 1;
    for (int i = 0; i < 4; ++i) {
        s.Event[i] = event(i)->isChecked();
        s.Temp[i] = temp(i)->isChecked();
    }
    s.GStart = startTime(1)->isChecked() ? 1 : 0;
    s.SpdRev = ui->chkSpdRev->isChecked();
    s.Spd70 = ui->chkSpd70->isChecked();
    s.CalVal = TrimNull(co2(0)->text());
    s.Exhaustn = TrimNull(co2(1)->text());
    // isHidden looks at the widget's own flag, as set by setVisible in load(). isVisible would
    // also be false while another tab is in front or the page is not on screen.
    s.DiagnosisShown = !ui->chkQUIVe->isHidden();
    s.PrtSindan = ui->chkQUIVe->isChecked();
    s.PrtEndExit = ui->chkExcel->isChecked();
    s.MirelkaReptName = paths_[1];
    s.MirelkaReptNameBB = paths_[2];
    s.BaseDate = baseDate(1)->isChecked() ? 1 : 0;
    s.ExcelPreview = ui->chkOutput->isChecked();
    s.EditRept = ui->chkEditRept->isChecked();
    s.MidNightStart = midNight(0)->time();
    s.MidNightEnd = midNight(1)->time();
    s.PrintShown = !ui->frPrint->isHidden();
    s.GrpColor = ui->chkColor->isChecked();
    if (!s.Save(env_)) {
        error = QStringLiteral("設定ファイルに書き込めません。");
        return false;
    }
    return true;
}

// The result of ValidateBox is not used here: a refused CO2 text falls back to its default and
// does not stop the OK.
void FrmCtrl::OnOk()
{
    // The box being left is checked before its text is read.
    if (auto* box = qobject_cast<QLineEdit*>(focusWidget()))
        ValidateBox(box);
    // A refused temperature choice keeps the page open with what was ticked.
    if (!CheckPage())
        return;
    SavePage();
    if (MainScreenInterface* screen = TheMainScreen())
        screen->ApplyGavrel();
    close();
}

// In the two-way getters, here and below, 0 means the first widget and any other index the second,
// which is why load() can pass a stored number straight in. The getters with an array need an
// index within it.
QWidget* FrmCtrl::tab(int index) const { return index == 0 ? ui->tabQuorba : ui->tabMirelka; }
QLineEdit* FrmCtrl::templateBox(int index) const
{
    QLineEdit* b[] = {ui->lblReptName_0, ui->lblReptName_1, ui->lblReptName_2};
    return b[index];
}
// The full path, where the text of templateBox may be shortened.
QString FrmCtrl::templatePath(int index) const { return paths_[index]; }
QPushButton* FrmCtrl::refButton(int index) const
{
    QPushButton* b[] = {ui->cmdRept_0, ui->cmdRept_1, ui->cmdRept_2};
    return b[index];
}
QPushButton* FrmCtrl::openButton(int index) const
{
    QPushButton* b[] = {ui->cmdConfig_0, ui->cmdConfig_1, ui->cmdConfig_2};
    return b[index];
}
QRadioButton* FrmCtrl::eventType(int index) const { return index == 0 ? ui->optEventType_0 : ui->optEventType_1; }
QCheckBox* FrmCtrl::event(int index) const
{
    QCheckBox* b[] = {ui->chkEvent_0, ui->chkEvent_1, ui->chkEvent_2, ui->chkEvent_3};
    return b[index];
}
QRadioButton* FrmCtrl::startTime(int index) const { return index == 0 ? ui->optStartTime_0 : ui->optStartTime_1; }
QCheckBox* FrmCtrl::temp(int index) const
{
    QCheckBox* b[] = {ui->chkTemp_0, ui->chkTemp_1, ui->chkTemp_2, ui->chkTemp_3};
    return b[index];
}
QCheckBox* FrmCtrl::spdRev() const { return ui->chkSpdRev; }
QCheckBox* FrmCtrl::spd70() const { return ui->chkSpd70; }
QLineEdit* FrmCtrl::co2(int index) const { return index == 0 ? ui->txtCO2_0 : ui->txtCO2_1; }
QCheckBox* FrmCtrl::diagnosis() const { return ui->chkQUIVe; }
QRadioButton* FrmCtrl::baseDate(int index) const { return index == 0 ? ui->optBaseDate_0 : ui->optBaseDate_1; }
QCheckBox* FrmCtrl::output() const { return ui->chkOutput; }
QCheckBox* FrmCtrl::editRept() const { return ui->chkEditRept; }
QTimeEdit* FrmCtrl::midNight(int index) const { return index == 0 ? ui->dtMidNight_0 : ui->dtMidNight_1; }
QCheckBox* FrmCtrl::colour() const { return ui->chkColor; }
QWidget* FrmCtrl::printFrame() const { return ui->frPrint; }
