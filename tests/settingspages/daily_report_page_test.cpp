// The daily-report page: the tabs each model shows, the temperature check, the check-box
// rules, the CO2 boxes, the version gate of the outside report program and what OK writes.
#include "settings/AdminMenuNodes.h"
#include "settings/DailyReportSettings.h"
#include "settingspages/FrmCtrl.h"
#include "settingspages/InstallationPages.h"

#include "core/CompanionPrograms.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "coregui/WorkbookPresenter.h"
#include "fixtures/DamagedWorkbook.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Drives FrmCtrl through its own widgets and compares what it leaves behind with the INI file and
// the recorded dialogs. The fixture points the settings store at a temporary folder holding one
// unrelated key, so a report key read back as empty was not stored. Stored values must be put in
// place before open(), because the page loads them there and may already rewrite some. Results are
// read back after ClickOk(). File choices come from dialogs->pathAnswers, so a path is queued
// before the button is clicked.
const QString kGavrel = QStringLiteral("Gavrel");
const QString kRept = QStringLiteral("ReptSection");

// An unreadable file gives an empty array. The tests compare the whole file before and after, so a
// change to any key shows up.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Model 0 by default, with no navi and no program version. Tests for model 1 overwrite SystemModel
// afterwards. ProgramFolder is the root of the default template paths and need not exist.
DailyReportEnvironment recorder(bool navi = false, const QString& version = QString())
{
    DailyReportEnvironment env;
    env.SystemModel = 0;
    env.NaviFlg = navi;
    env.GavrelVersion = version;
    env.ProgramFolder = QStringLiteral("/opt/zz");
    return env;
}

class DailyReportPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable is set before InitSettingsLocation() so that SettingsFilePath() below lands
        // in the temporary folder.
        qputenv("ZZ_SETTINGS_DIR", dir_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        QFile f(SettingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Config]\r\nZozevuzevaZar=True\r\n");
        f.close();
    }
    void TearDown() override
    {
        // Deleting a null pointer is harmless, so this also serves tests that opened no page.
        delete page.data();
        WindowRegistry::Reset();
        qunsetenv("ZZ_SETTINGS_DIR");
        // The configuration outlives the fixture, while the folder is removed with dir_. Without
        // this reset the next test would start with a location that no longer exists.
        TheConfig().SettingsLocation = {};
    }
    // The pointer is overwritten, not deleted, so a test that opens a second page deletes the
    // first one beforehand. The wait for activation matters because the CO2 boxes react to
    // keyboard focus.
    FrmCtrl* open(const DailyReportEnvironment& env)
    {
        page = new FrmCtrl(env);
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page));
        return page;
    }
    static QString get(const char* key) { return GetIniSetting(kGavrel, kRept, QString::fromLatin1(key)); }
    static void put(const char* key, const char* value)
    {
        SaveIniSetting(kGavrel, kRept, QString::fromLatin1(key), QString::fromUtf8(value));
    }
    // Sets the boxes directly, in any combination. Three or four can be ticked in monochrome this
    // way, which the temperature check needs.
    void setTemps(std::array<bool, 4> t)
    {
        for (int i = 0; i < 4; ++i)
            page->temp(i)->setChecked(t[i]);
    }
    std::array<bool, 4> temps() const
    {
        std::array<bool, 4> t;
        for (int i = 0; i < 4; ++i)
            t[i] = page->temp(i)->isChecked();
        return t;
    }
    // The page may be deleted on closing or only hidden, and both count. The null test comes first
    // because isVisible() needs a living page.
    bool closed() const { return page.isNull() || !page->isVisible(); }

    QTemporaryDir dir_;
    ScopedDialogService dialogs;
    // Not an owner: it turns null by itself when the page is destroyed.
    QPointer<FrmCtrl> page;
};

} // namespace

TEST_F(DailyReportPageTest, NodeTwoOpensThePage)
{
    // Starting from an empty registry proves that the page found comes from
    // RegisterInstallationPages(). The reset at the end keeps the registrations out of other
    // tests.
    ResetSettingsPages();
    RegisterInstallationPages();
    EXPECT_EQ(PageForNode(QStringLiteral("2Menu")).FormName, QStringLiteral("frmCtrl"));
    QWidget parent;
    QWidget* created = CreateSettingsPage(QStringLiteral("frmCtrl"), &parent, 0);
    ASSERT_NE(qobject_cast<FrmCtrl*>(created), nullptr);
    created->close();
    ResetSettingsPages();
}

TEST_F(DailyReportPageTest, TabsFollowTheModel)
{
    struct Case { int model; bool navi; bool tab0; bool tab1; int current; };
    // Model 1 shows only the second tab. Model 0 shows the first, and the second as well when navi
    // is set. A hidden tab keeps its index, so the current index is 1 for model 1 although only
    // one tab is visible.
    const Case cases[] = {{1, false, false, true, 1}, {0, true, true, true, 0}, {0, false, true, false, 0}};
    for (const Case& c : cases) {
        DailyReportEnvironment env = recorder(c.navi);
        env.SystemModel = c.model;
        open(env);
        auto* tabs = page->findChild<QTabWidget*>(QStringLiteral("tabRept"));
        EXPECT_EQ(tabs->isTabVisible(0), c.tab0) << c.model << c.navi;
        EXPECT_EQ(tabs->isTabVisible(1), c.tab1) << c.model << c.navi;
        EXPECT_EQ(tabs->currentIndex(), c.current) << c.model << c.navi;
        delete page.data();
    }
}

TEST_F(DailyReportPageTest, GpsLoggerModelWritesNoOutsideProgramSetting)
{
    DailyReportEnvironment env = recorder();
    env.SystemModel = 1;
    open(env);
    // Index 1 is the second tab's set of controls, the one model 1 shows, with its own default
    // template name.
    EXPECT_EQ(page->templatePath(1), QDir::toNativeSeparators(QStringLiteral("/opt/zz/日報_GPS.xls")));
    page->baseDate(1)->setChecked(true);
    page->ClickOk();
    EXPECT_TRUE(closed());
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_EQ(get("BaseDate"), "1");
    EXPECT_EQ(get("ExcelPreview"), "1");
    // Temp1 and PTO belong to the outside program. They are absent from the starting file, so
    // empty here means OK did not store them.
    EXPECT_EQ(get("Temp1"), "");
    EXPECT_EQ(get("PTO"), "");
}

TEST_F(DailyReportPageTest, TemperatureCheckRefusesAndKeepsThePageOpen)
{
    struct Case { std::array<bool, 4> temps; bool colour; const char* message; };
    // Nothing ticked is refused, three in monochrome exceed the limit of two, and four pass in
    // colour. A null message marks the accepted case.
    const Case cases[] = {
        {{false, false, false, false}, false, "印刷温度を選択して下さい。"},
        {{true, true, true, false}, false, "モノクロ印刷時の印刷温度は２つまでです。"},
        {{true, true, true, true}, true, nullptr},
    };
    for (const Case& c : cases) {
        // Read before open(), so a write made while the page loads would fail the comparison as
        // well as one made by the refused OK.
        const QByteArray before = readBytes(SettingsFilePath());
        dialogs->entries.clear();
        open(recorder(true));   // navi: both options offered, colour included
        page->colour()->setChecked(c.colour);
        setTemps(c.temps);
        page->ClickOk();
        if (c.message) {
            EXPECT_EQ(dialogs->messages(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(dialogs->entries.first().title, QStringLiteral("確認"));
            EXPECT_FALSE(closed());
            // A refusal leaves the ticks as the user set them, so they can be corrected.
            EXPECT_EQ(temps(), c.temps);
            EXPECT_EQ(readBytes(SettingsFilePath()), before);
        } else {
            EXPECT_TRUE(closed());
            EXPECT_EQ(QStringList({get("Temp1"), get("Temp2"), get("Temp3"), get("Temp4"), get("GrpColor")}),
                      QStringList({"1", "1", "1", "1", "1"}));
        }
        delete page.data();
    }
}

TEST_F(DailyReportPageTest, CheckBoxRules)
{
    open(recorder(true));
    EXPECT_FALSE(page->spd70()->isEnabled());
    // Ticking spdRev enables spd70 and disables the temperature boxes. Unticking it reverses both
    // and also clears spd70.
    page->spdRev()->click();
    EXPECT_TRUE(page->spd70()->isEnabled());
    EXPECT_FALSE(page->temp(0)->isEnabled());
    // Ticked now so that there is a tick to be cleared when spdRev goes off.
    page->spd70()->click();
    page->spdRev()->click();
    EXPECT_FALSE(page->spd70()->isEnabled());
    EXPECT_FALSE(page->spd70()->isChecked());
    EXPECT_TRUE(page->temp(3)->isEnabled());

    page->colour()->setChecked(true);
    // Three boxes are ticked. When colour goes off, the first and third are the first two ticked
    // and stay, and only the fourth is cleared.
    setTemps({true, false, true, true});
    page->colour()->click();   // unticked: the first two ticked stay
    EXPECT_EQ(temps(), (std::array<bool, 4>{true, false, true, false}));
    // All four are set while colour is off, so the next click turns it on.
    setTemps({true, true, true, true});
    page->colour()->click();   // ticking changes nothing
    EXPECT_EQ(temps(), (std::array<bool, 4>{true, true, true, true}));
}

TEST_F(DailyReportPageTest, Co2BoxesTakeTheirDefaultBackWhenRefused)
{
    open(recorder());
    struct Case { int box; const char* typed; const char* shown; };
    // Box 0 takes 100 but refuses 100.5, 200, 0 and blank, falling back to 38.2. Box 1 takes 0.5
    // but refuses 1, falling back to 0.0187.
    const Case cases[] = {
        {0, "100", "100"}, {0, "100.5", "38.2"}, {0, "0", "38.2"}, {0, "", "38.2"},
        {0, "50", "50"}, {0, "200", "38.2"},   // the default, not the last valid text
        {1, "0.5", "0.5"}, {1, "1", "0.0187"},
    };
    for (const Case& c : cases) {
        QLineEdit* b = page->co2(c.box);
        b->setFocus();
        b->selectAll();
        // Typing an empty string would send no key and leave the selected text in place, so the
        // blank case clears the box instead.
        if (*c.typed)
            QTest::keyClicks(b, QString::fromLatin1(c.typed));
        else
            b->clear();
        // Tab moves the focus away, and the text is checked on leaving the box.
        QTest::keyClick(b, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(b->text(), QString::fromLatin1(c.shown)) << c.box << " " << c.typed;
    }
    // Letters are dropped.
    page->co2(0)->setFocus();
    page->co2(0)->selectAll();
    QTest::keyClicks(page->co2(0), QStringLiteral("1a2"));
    EXPECT_EQ(page->co2(0)->text(), "12");
    // At most five characters can be typed.
    page->co2(0)->selectAll();
    // 12345 is far above the accepted range but stands, because the box has not been left yet.
    QTest::keyClicks(page->co2(0), QStringLiteral("1234567"));
    EXPECT_EQ(page->co2(0)->text(), "12345");
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(DailyReportPageTest, VersionGateOfTheOutsideProgram)
{
    struct Case { const char* version; bool print; bool diagnosis; };
    const Case cases[] = {
        {"", false, false}, {"1.3.0.10", false, false}, {"1.3.0.11", true, false},
        {"3.1.0.1", true, true}, {"1.3.11.0", false, false},
    };
    for (const Case& c : cases) {
        const DailyReportEnvironment env = recorder(false, QString::fromLatin1(c.version));
        EXPECT_EQ(DailyReportSettings::IsReportOptionSupported(0, env), c.print) << c.version;
        EXPECT_EQ(DailyReportSettings::IsReportOptionSupported(1, env), c.diagnosis) << c.version;
    }
    // Navi offers option 1 without any program version, but an option number of 2 is refused even
    // then.
    EXPECT_FALSE(DailyReportSettings::IsReportOptionSupported(2, recorder(true)));
    EXPECT_TRUE(DailyReportSettings::IsReportOptionSupported(1, recorder(true)));

    // Options not offered are hidden and their stored switches reset.
    put("GrpColor", "1");
    put("PrtSindan", "1");
    put("PrtEndExit", "0");
    open(recorder(false, QStringLiteral("1.3.0.11")));
    EXPECT_FALSE(page->printFrame()->isHidden());
    EXPECT_TRUE(page->colour()->isChecked());
    EXPECT_TRUE(page->diagnosis()->isHidden());
    EXPECT_EQ(get("PrtSindan"), "0");
    delete page.data();
    open(recorder(false, QStringLiteral("1.3.0.10")));
    EXPECT_TRUE(page->printFrame()->isHidden());
    EXPECT_EQ(get("GrpColor"), "0");
}

TEST_F(DailyReportPageTest, StoredValuesLoadAndSaveBack)
{
    // Without SysVer a stored dispatch type is rewritten as the event log.
    SaveIniSetting(QStringLiteral("rgReptName"), QStringLiteral("UserSection"), QStringLiteral("PrintType"), QStringLiteral("2"));
    // 5 matches none of the start choices. The page falls back to the first one, and OK later
    // stores 0.
    put("GStart", "5");
    SaveIniSetting(QStringLiteral("RegReptTime"), QStringLiteral("UserSection"), QStringLiteral("MidNightStart"), QStringLiteral("abc"));
    SaveIniSetting(QStringLiteral("RegReptTime"), QStringLiteral("UserSection"), QStringLiteral("MidNightEnd"), QStringLiteral("abc"));
    put("CalVal", "40.50");
    open(recorder());
    // The rewrite is already in the file here, before OK is clicked.
    EXPECT_EQ(GetIniSetting(QStringLiteral("rgReptName"), QStringLiteral("UserSection"), QStringLiteral("PrintType")), "1");
    EXPECT_TRUE(page->eventType(0)->isChecked());
    EXPECT_FALSE(page->eventType(0)->isEnabled());
    EXPECT_TRUE(page->startTime(0)->isChecked());
    // Text that is not a time gives the defaults, 22:00 for the start and 5:00 for the end.
    EXPECT_EQ(page->midNight(0)->time(), QTime(22, 0));
    EXPECT_EQ(page->midNight(1)->time(), QTime(5, 0));
    // The stored 40.50 is shown as a number without its trailing zero, and saved that way. The
    // other box has no stored value and shows its default.
    EXPECT_EQ(page->co2(0)->text(), "40.5");
    EXPECT_EQ(page->co2(1)->text(), "0.0187");
    EXPECT_EQ(temps(), (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(page->templatePath(0), QDir::toNativeSeparators(QStringLiteral("/opt/zz/日報_カスタム_EV.xls")));

    // A chosen file that does not exist empties the template.
    dialogs->pathAnswers << dir_.filePath(QStringLiteral("missing.xls"));
    page->refButton(0)->click();
    EXPECT_EQ(page->templatePath(0), QString());
    EXPECT_EQ(page->templateBox(0)->text(), QString());
    page->ClickOk();
    EXPECT_TRUE(closed());
    EXPECT_EQ(GetIniSetting(QStringLiteral("RegReptTime"), QStringLiteral("UserSection"), QStringLiteral("MidNightStart")), "22:00:00");
    EXPECT_EQ(GetIniSetting(QStringLiteral("RegReptTime"), QStringLiteral("UserSection"), QStringLiteral("MidNightEnd")), "05:00:00");
    EXPECT_EQ(GetIniSetting(QStringLiteral("rgReptName"), QStringLiteral("UserSection"), QStringLiteral("ReptName")), "");
    EXPECT_EQ(QStringList({get("GStart"), get("CalVal"), get("Exhaustn"), get("Warn"), get("PrtSindan"), get("GrpColor")}),
              QStringList({"0", "40.5", "0.0187", "1", "0", "0"}));

    // With SysVer a dispatch type is kept and shown.
    SaveIniSetting(QStringLiteral("RegDlent"), QStringLiteral("Login"), QStringLiteral("SysVer"), QStringLiteral("1.0"));
    // Set to 2 again because the first opening turned it into 1.
    SaveIniSetting(QStringLiteral("rgReptName"), QStringLiteral("UserSection"), QStringLiteral("PrintType"), QStringLiteral("2"));
    delete page.data();
    open(recorder());
    EXPECT_TRUE(page->eventType(1)->isChecked());
    EXPECT_TRUE(page->eventType(1)->isEnabled());
}

TEST_F(DailyReportPageTest, CancelWritesNothing)
{
    // Taken before open(), so both loading and cancelling must leave the file untouched. The two
    // edits below differ from the defaults, so writing them would show.
    const QByteArray before = readBytes(SettingsFilePath());
    open(recorder(true));
    page->midNight(0)->setTime(QTime(23, 0));
    page->temp(2)->setChecked(true);
    page->ClickCancel();
    EXPECT_TRUE(closed());
    EXPECT_EQ(readBytes(SettingsFilePath()), before);
}

// A damaged template shown from the page: the viewer's error box with the reader's reason,
// and the page stays open.
TEST_F(DailyReportPageTest, PreviewOfADamagedTemplateSaysWhy)
{
    const bool excel = TheConfig().ExcelAvailable;
    TheConfig().ExcelAvailable = true;
    InstallWorkbookViewer();
    open(recorder());
    struct Case {
        const char* name;
        std::function<bool(const QString&)> write;
        const char* reason;
    };
    // 1048577 is one past the last worksheet row and XFE one past the last column, XFD. 200
    // shifted left by 20 is 209,715,200 bytes, or 200 MiB, well over the 64 MiB in the expected
    // message.
    const Case cases[] = {
        {"row past the last", [](const QString& p) { return WriteWorkbookWithCell(p, QStringLiteral("A1048577")); }, "A1048577"},
        {"column past XFD", [](const QString& p) { return WriteWorkbookWithCell(p, QStringLiteral("XFE1")); }, "XFE1"},
        {"inflating sheet", [](const QString& p) { return WriteInflatingWorkbook(p, qint64(200) << 20); }, "64 MiB を超えます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is overwritten in each pass, and one page serves all three, which shows
        // that it stays usable after an error.
        const QString path = dir_.filePath(QStringLiteral("日報.xlsx"));
        ASSERT_TRUE(c.write(path));
        dialogs->entries.clear();
        dialogs->pathAnswers << path;
        page->refButton(0)->click();
        page->openButton(0)->click();
        const QStringList m = dialogs->messages();
        // Exactly one message: choosing the damaged file is silent, and only opening it reports.
        // The size is asserted before m[0] is read.
        ASSERT_EQ(m.size(), 1);
        EXPECT_TRUE(m[0].startsWith(QStringLiteral("エクセルを開く際に、エラーが発生しました\n"))) << m[0].toStdString();
        EXPECT_TRUE(m[0].contains(QString::fromUtf8(c.reason))) << m[0].toStdString();
        EXPECT_TRUE(page->isVisible());
    }
    SetWorkbookViewer(nullptr);
    TheConfig().ExcelAvailable = excel;
}

// 参照 offers the workbook types in Qt's form, .xlsx among them, and takes the chosen one.
TEST_F(DailyReportPageTest, TheTemplateChooserListsWorkbooksInQtsForm)
{
    DailyReportEnvironment env = recorder();
    env.SystemModel = 1;
    open(env);
    const QString chosen = dir_.filePath(QStringLiteral("日報_自社.xlsx"));
    // The file is created, though empty, because choosing a path that does not exist would clear
    // the template.
    QFile f(chosen);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    dialogs->pathAnswers << chosen;
    QTest::mouseClick(page->refButton(1), Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("テンプレート選択"));
    EXPECT_EQ(dialogs->filters, QStringList{QStringLiteral("ｴｸｾﾙﾌｧｲﾙ (*.xls *.xlsx *.xlsm)")});
    EXPECT_EQ(page->templatePath(1), chosen);
}

TEST_F(DailyReportPageTest, OpeningATemplateWithoutExcelOrPath)
{
    const bool excel = TheConfig().ExcelAvailable;
    open(recorder());
    // Changed after the page is open, so the page has to look at the flag when the button is
    // clicked.
    TheConfig().ExcelAvailable = false;
    page->openButton(0)->click();
    TheConfig().ExcelAvailable = true;
    // The missing file empties the template path, so the second click gets past the Excel check
    // and stops at the missing template.
    dialogs->pathAnswers << dir_.filePath(QStringLiteral("missing.xls"));
    page->refButton(0)->click();
    page->openButton(0)->click();
    TheConfig().ExcelAvailable = excel;
    EXPECT_EQ(dialogs->messages(), QStringList({"Excelを起動できません。", "日報帳票が設定されていません。"}));
}
