/*
 * Runs the general settings page: it fills seven text boxes and several switches from the global
 * configuration, checks what is typed and writes it back on OK. Boxes are addressed by number, 0
 * to 6, through edit(), and that numbering ties together the rules, the folder pickers and the
 * saving. The company code takes its own path on OK: it goes to the database when it differs from
 * the record in memory. The other values are collected, saved and passed on to the main screen
 * only once that step has succeeded.
 */
#include "settingspages/FrmAdminBaseConfig.h"

#include "ui_FrmAdminBaseConfig.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/MainScreenInterface.h"
#include "core/ValueConverters.h"
#include "settings/BaseConfigSettings.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// The folder boxes and the titles of their pickers.
QString pickerTitle(int box)
{
    switch (box) {
    case 1: return QStringLiteral("サポートシートの展開先を選択してください。");
    case 3: return QStringLiteral("運行データのバックアップアップ先を選択してください。");
    case 4: return QStringLiteral("地図データのインストール先を選択してください。");
    case 5: return QStringLiteral("住所データのインストール先を選択してください。");
    // An empty title marks a box without a folder picker, and PickFolder returns on it. A new
    // folder box needs a case here and a place in the {1, 3, 4, 5} lists.
    default: return QString();
    }
}

// The number boxes let a decimal point through, so a fraction is rounded here instead of being cut
// off by the cast.
qint64 wholeValue(const QString& text)
{
    return static_cast<qint64>(RoundHalfEven(Val(TrimNull(text))));
}
} // namespace

FrmAdminBaseConfig::FrmAdminBaseConfig(QWidget* parent)
    : SettingsPage(QStringLiteral("frmAdminBaseConfig"), SaveForm::AlwaysSave, parent),
      ui(std::make_unique<Ui::FrmAdminBaseConfig>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmAdminBaseConfig"));
    InitCommandBar(ui->cmdExec_1, ui->cmdExec_0);
    const GlobalConfig& config = TheConfig();
    const bool levelFive = config.FeatureFlags.HasLevelFive;

    for (int b = 0; b < 7; ++b) {
        // Made afresh for each box, so the message and limits of one case do not carry over to the
        // next.
        BoxRule rule;
        rule.Highlight = true;
        rule.Reset = LeaveReset::ColourAndSelection;
        rule.Bad = BadValue::Silent;
        switch (b) {
        case 0:
            rule.MaxLength = levelFive ? 16 : 12;
            rule.Filter = KeyFilter::DigitsAndPoint;
            rule.Accept = BaseConfigSettings::AcceptsCompanyCode;
            break;
        case 2:
            rule.MaxLength = 5;
            rule.Filter = KeyFilter::DigitsAndPoint;
            rule.Accept = BaseConfigSettings::AcceptsPort;
            // A port both programs would refuse is said at once, not dropped.
            rule.Bad = BadValue::Message;
            rule.Message = QStringLiteral("通信ポートは1～65535の範囲で入力してください");
            rule.RefusedKeyNote = rule.Message;
            break;
        case 6:
            rule.MaxLength = 4;
            rule.Filter = KeyFilter::DigitsAndPoint;
            rule.Accept = BaseConfigSettings::AcceptsRadius;
            break;
        // Boxes 1, 3, 4 and 5, the folders; length and key filter stay at the defaults of BoxRule.
        default:
            rule.Accept = BaseConfigSettings::AcceptsFolder;
            break;
        }
        AddBox(edit(b), rule);
    }

    const bool hasCompany = config.FeatureFlags.HasCompany;
    for (QWidget* w : {static_cast<QWidget*>(ui->frConsulting), static_cast<QWidget*>(ui->lblTitle_0),
                       static_cast<QWidget*>(ui->lblTitle_1), static_cast<QWidget*>(edit(0)),
                       static_cast<QWidget*>(edit(1))})
        w->setEnabled(hasCompany);
    ui->frExtension->hide();

    const BaseConfigSettings s = BaseConfigSettings::FromConfig(config);
    SetBoxText(edit(0), BaseConfigSettings::CompanyCodeText(config.CompanyIds, levelFive));
    SetBoxText(edit(1), s.ConsultingDir);
    SetBoxText(edit(2), QString::number(s.DBPort));
    ui->chkBackup->setChecked(s.BackupEnable);
    SetBoxText(edit(3), s.BackupDir);
    if (s.HasMap) {
        SetBoxText(edit(4), s.MapDir);
        SetBoxText(edit(5), s.AdrDir);
        ui->chkKakeizu->setChecked(s.HouseScale);
        (s.DispAddress ? ui->radGPS_ari : ui->radGPS_nashi)->setChecked(true);
    } else {
        // Only the radius row stays; the layout closes up around it.
        for (QWidget* w : {static_cast<QWidget*>(ui->lblTitle_4), static_cast<QWidget*>(ui->lblTitle_5),
                           static_cast<QWidget*>(ui->lblTitle_7), static_cast<QWidget*>(ui->lblTitle_8),
                           static_cast<QWidget*>(edit(4)), static_cast<QWidget*>(edit(5)),
                           static_cast<QWidget*>(ui->chkKakeizu), static_cast<QWidget*>(ui->radGPS_ari),
                           static_cast<QWidget*>(ui->radGPS_nashi)})
            w->hide();
        // Rows left with nothing but their spacer would still take their height.
        ui->houseRow->removeItem(ui->houseRowSpacer);
        ui->addressRow->removeItem(ui->addressRowSpacer);
        // removeItem only takes the spacer out of the layout and leaves it to the caller, so it
        // has to be deleted here, after the removal.
        delete ui->houseRowSpacer;
        delete ui->addressRowSpacer;
    }
    SetBoxText(edit(6), QString::number(s.Radius));
    ui->chkMirelka->setText(config.LoginInfo.SystemModel == 1 ? QStringLiteral("MIRELKAサポート専用機能を使用する")
                                                               : QStringLiteral("MIRELKA対応"));
    ui->chkMirelka->setChecked(s.Extension);
    ui->chkMainResize->setChecked(s.MainResize);

    for (int b : {1, 3, 4, 5})
        edit(b)->installEventFilter(this);
}

FrmAdminBaseConfig::~FrmAdminBaseConfig() = default;

QLineEdit* FrmAdminBaseConfig::edit(int box) const
{
    QLineEdit* boxes[] = {ui->txtEdit_0, ui->txtEdit_1, ui->txtEdit_2, ui->txtEdit_3,
                          ui->txtEdit_4, ui->txtEdit_5, ui->txtEdit_6};
    // box must be 0 to 6; the index is used as it comes.
    return boxes[box];
}

QCheckBox* FrmAdminBaseConfig::backup() const
{
    return ui->chkBackup;
}

QCheckBox* FrmAdminBaseConfig::houseScale() const
{
    return ui->chkKakeizu;
}

QRadioButton* FrmAdminBaseConfig::addressOn() const
{
    return ui->radGPS_ari;
}

QCheckBox* FrmAdminBaseConfig::mainResize() const
{
    return ui->chkMainResize;
}

void FrmAdminBaseConfig::PickFolder(int box)
{
    const QString title = pickerTitle(box);
    if (title.isEmpty())
        return;
    QLineEdit* b = edit(box);
    const QString chosen = Dialogs().chooseFolder(title, TrimNull(b->text()));
    // The chosen folder is the box's last valid value at once, so leaving the box keeps it.
    if (!chosen.isEmpty())
        SetBoxText(b, chosen);
}

// A double click on a folder box ends here: returning true keeps it from the line edit, which
// would otherwise select a word. Other events go on to the base class.
bool FrmAdminBaseConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int b : {1, 3, 4, 5}) {
            if (watched == edit(b)) {
                PickFolder(b);
                return true;
            }
        }
    }
    return SettingsPage::eventFilter(watched, event);
}

CompanyIds FrmAdminBaseConfig::typedCompany() const
{
    return BaseConfigSettings::ParseCompanyCode(edit(0)->text(), TheConfig().FeatureFlags.HasLevelFive);
}

bool FrmAdminBaseConfig::companyChanged() const
{
    // Without the table the box shows "0" and cannot be edited: nothing goes to the database.
    return TheConfig().FeatureFlags.HasCompany && !BaseConfigSettings::SameCompany(typedCompany(), TheConfig().CompanyIds);
}

bool FrmAdminBaseConfig::StoresToDatabase() const
{
    // The same test guards StoreValues, so this answer and the write agree as long as neither the
    // box nor the record changes in between.
    return companyChanged();
}

bool FrmAdminBaseConfig::StoreValues(QString& error)
{
    if (!companyChanged())
        return true;
    return BaseConfigSettings::WriteCompany(TheDb(), typedCompany(), TheConfig().FeatureFlags.HasLevelFive, error);
}

// Only a refused port stops the OK. A refused value in another box does not, and its text is read
// as ValidateBox left it.
void FrmAdminBaseConfig::OnOk()
{
    // The box being left is checked before its text is read; a refused port keeps the page
    // open on it, as leaving the box with the mouse does.
    if (auto* box = qobject_cast<QLineEdit*>(focusWidget()); box && !ValidateBox(box) && box == edit(2))
        return;
    // Both are taken before the record changes: once config.CompanyIds holds the new ids,
    // companyChanged would answer false.
    const CompanyIds ids = typedCompany();
    const bool writeCompany = companyChanged();
    // The row is written first: a failed write keeps the page open with what was typed, and
    // neither the settings nor the record take anything.
    if (!SavePage())
        return;
    GlobalConfig& config = TheConfig();
    if (writeCompany)
        config.CompanyIds = ids;
    // Starts from the current record, so values the page does not show, such as the map folders
    // when HasMap is false, are not replaced by the text of hidden boxes.
    BaseConfigSettings s = BaseConfigSettings::FromConfig(config);
    s.ConsultingDir = TrimNull(edit(1)->text());
    // The cast keeps 16 bits, so 70000 would turn into 4464; the range 1 to 65535 has to be
    // enforced by the box's rule beforehand.
    s.DBPort = static_cast<quint16>(wholeValue(edit(2)->text()));
    s.BackupEnable = ui->chkBackup->isChecked();
    s.BackupDir = TrimNull(edit(3)->text());
    if (s.HasMap) {
        s.MapDir = TrimNull(edit(4)->text());
        s.AdrDir = TrimNull(edit(5)->text());
        s.HouseScale = ui->chkKakeizu->isChecked();
        s.DispAddress = ui->radGPS_ari->isChecked();
    }
    s.Radius = static_cast<qint32>(wholeValue(edit(6)->text()));
    s.Extension = ui->chkMirelka->isChecked();
    s.MainResize = ui->chkMainResize->isChecked();
    s.Save(config);
    // There may be no main screen, hence the null test. It is told after Save, when the new values
    // have been handed over.
    if (MainScreenInterface* screen = TheMainScreen())
        screen->ApplyBaseConfig();
    close();
}
