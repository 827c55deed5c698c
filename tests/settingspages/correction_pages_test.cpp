// The GPS correction page: what it shows from the settings file, which entries its boxes
// refuse, and what OK and キャンセル write.
#include "settings/AdminMenuNodes.h"
#include "settingspages/CorrectionPages.h"
#include "settingspages/FrmBusinessBikeSet.h"
#include "settingspages/FrmOpCorrectSet.h"
#include "settings/OpCorrectSettings.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "server/readers/GpsCorrection.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// First argument of every settings read and write in these tests.
const QString kVantelo = QStringLiteral("Vantelo");

// Raw bytes are compared so that any rewrite of the file shows, even a change of order or line
// ends. A file that cannot be opened gives an empty array.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file of its own for each test.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory must be in the environment before the location is initialised, so that the
        // settings path falls inside this test's temporary directory.
        qputenv("ZZ_SETTINGS_DIR", dir_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        QFile f(SettingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Holds none of the keys the pages use, so a page opened on this file shows its defaults.
        // The file is closed when f goes out of scope, before a test reads it.
        f.write("[Config]\r\nZozevuzevaZar=True\r\n");
    }
    void TearDown() override
    {
        WindowRegistry::Reset();
        qunsetenv("ZZ_SETTINGS_DIR");
        // The configuration outlives the test, while the directory is removed with dir_; clearing
        // the location keeps a later test from using a stale path.
        TheConfig().SettingsLocation = {};
    }
    // Tabs out of the box, because the boxes check their text when they lose the focus. The events
    // are processed before and after so that the focus change and its consequences are complete on
    // return.
    static void leave(QLineEdit* b)
    {
        b->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(b, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Selecting everything first makes the typed text replace the old one. Empty text needs
    // clear(), since keyClicks with an empty string sends no key at all.
    static void retype(QLineEdit* b, const QString& text)
    {
        b->setFocus();
        b->selectAll();
        if (text.isEmpty())
            b->clear();
        else
            QTest::keyClicks(b, text);
    }
    QTemporaryDir dir_;
    // Records the messages the pages raise, so no test waits for someone to close a box.
    ScopedDialogService dialogs;
};

// Runs the correction page as an active top-level window on the test's own settings file. Stored
// values have to be saved before open(), since the page shows what it finds when it is created.
class OpCorrectPageTest : public SettingsFileTest {
protected:
    FrmOpCorrectSet* open()
    {
        page = new FrmOpCorrectSet;
        page->show();
        page->activateWindow();
        // Only a widget in the active window can have the focus, and both the leave check and the
        // hasFocus() assertions depend on that.
        EXPECT_TRUE(QTest::qWaitForWindowActive(page));
        return page;
    }
    void TearDown() override
    {
        // The page goes first, while the settings location it works with is still valid.
        delete page.data();
        SettingsFileTest::TearDown();
    }
    // Reads the stored value back from the settings, not from the page, so it shows what was
    // really written.
    static QString login(const char* key) { return GetIniSetting(kVantelo, QStringLiteral("Login"), QString::fromLatin1(key)); }
    QPointer<FrmOpCorrectSet> page;
};

} // namespace

TEST_F(OpCorrectPageTest, NodeTwentyTwoOpensThePage)
{
    // Starts from an empty page registry, so the form can only come from RegisterCorrectionPages.
    ResetSettingsPages();
    RegisterCorrectionPages();
    EXPECT_EQ(PageForNode(QStringLiteral("22Menu")).FormName, QStringLiteral("frmOpCorrectSet"));
    QWidget parent;
    QWidget* created = CreateSettingsPage(QStringLiteral("frmOpCorrectSet"), &parent, 0);
    ASSERT_NE(qobject_cast<FrmOpCorrectSet*>(created), nullptr);
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmOpCorrectSet")), created);
    created->close();
    // Closing takes the page out of the window registry even while its parent still exists.
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmOpCorrectSet")), nullptr);
    ResetSettingsPages();
}

TEST_F(OpCorrectPageTest, EmptySettingsShowTheDefaultsWithEveryCorrectionOff)
{
    open();
    const QStringList want = {"30", "30", "30", "30", "30", "30", "5", "10", "600"};
    for (int b = 0; b < 9; ++b) {
        EXPECT_EQ(page->edit(b)->text(), want[b]) << b;
        // The default also counts as the last valid value, so a first refusal has something to
        // restore.
        EXPECT_EQ(page->lastValid(page->edit(b)), want[b]) << b;
        EXPECT_FALSE(page->edit(b)->isEnabled()) << b;
    }
    // Option 1 of a frame is its off button and option 0 its on button.
    for (int f = 0; f < 4; ++f)
        EXPECT_TRUE(page->option(f, 1)->isChecked()) << f;

    // "あり" enables its frame's boxes only.
    page->option(2, 0)->click();
    // Frame 2 owns boxes 4, 5 and 6; the other six stay disabled.
    for (int b = 0; b < 9; ++b)
        EXPECT_EQ(page->edit(b)->isEnabled(), b >= 4 && b <= 6) << b;
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("cmdExec_1"))->isEnabled());
}

TEST_F(OpCorrectPageTest, StoredValuesShowAsTheirLeadingNumberAndOnlyASwitchOfOneIsOn)
{
    const QString section = QStringLiteral("Login");
    // Each stored form covers one reading rule: 2 is not 1 and so counts as off, 30.0 shows as 30,
    // and 45s shows as 45. UmiHoseiSW is not stored at all, which also means off.
    SaveIniSetting(kVantelo, section, QStringLiteral("HaneHoseiSW"), QStringLiteral("1"));
    SaveIniSetting(kVantelo, section, QStringLiteral("HaneMiHoseiSW"), QStringLiteral("2"));
    SaveIniSetting(kVantelo, section, QStringLiteral("SaihosokuHoseiSW"), QStringLiteral("1.4"));
    SaveIniSetting(kVantelo, section, QStringLiteral("HaneTimeLimit"), QStringLiteral("30.0"));
    SaveIniSetting(kVantelo, section, QStringLiteral("RunSeaTime"), QStringLiteral("45s"));
    open();
    EXPECT_TRUE(page->option(0, 0)->isChecked());
    EXPECT_TRUE(page->option(1, 1)->isChecked());
    EXPECT_TRUE(page->option(2, 0)->isChecked());   // 1.4 rounds to 1
    EXPECT_TRUE(page->option(3, 1)->isChecked());
    EXPECT_EQ(page->edit(1)->text(), "30");
    EXPECT_EQ(page->edit(8)->text(), "45");
    EXPECT_TRUE(page->edit(0)->isEnabled());
    // Box 2 belongs to the second frame, whose stored 2 left it off.
    EXPECT_FALSE(page->edit(2)->isEnabled());

    // OK without an edit writes every key again, the switch of 2 as 0.
    page->ClickOk();
    EXPECT_EQ(login("HaneHoseiSW"), "1");
    EXPECT_EQ(login("HaneMiHoseiSW"), "0");
    EXPECT_EQ(login("SaihosokuHoseiSW"), "1");
    EXPECT_EQ(login("UmiHoseiSW"), "0");
    // In the order of the box indexes, so keys[b] is the entry that box b is saved under.
    const char* keys[] = {"HaneDSpeedLimit", "HaneTimeLimit", "HaneMiDSpeedLimit", "HaneMiTimeLimit", "HaneLostTime",
                          "HaneDSpeed",      "HaneCutTime",   "RunSeaDist",        "RunSeaTime"};
    const QStringList want = {"30", "30", "30", "30", "30", "30", "5", "10", "45"};
    for (int b = 0; b < 9; ++b)
        EXPECT_EQ(login(keys[b]), want[b]) << keys[b];
    // The page may delete itself on closing, so a null pointer is as good as a hidden page.
    EXPECT_TRUE(page.isNull() || !page->isVisible());
}

TEST_F(OpCorrectPageTest, BoxesRefuseZeroAndWhatTheImportServerCannotHold)
{
    // All four switches are turned on, because a disabled box could neither take the focus nor be
    // typed into.
    SaveIniSetting(kVantelo, QStringLiteral("Login"), QStringLiteral("HaneHoseiSW"), QStringLiteral("1"));
    SaveIniSetting(kVantelo, QStringLiteral("Login"), QStringLiteral("HaneMiHoseiSW"), QStringLiteral("1"));
    SaveIniSetting(kVantelo, QStringLiteral("Login"), QStringLiteral("SaihosokuHoseiSW"), QStringLiteral("1"));
    SaveIniSetting(kVantelo, QStringLiteral("Login"), QStringLiteral("UmiHoseiSW"), QStringLiteral("1"));
    open();
    struct Case { int box; const char* typed; const char* shown; const char* message; };
    // Text that reads as zero, including an empty box and abc, is refused with a message. A number
    // beyond 16 bits is replaced silently. The rows build on each other: 40000 in box 5 falls back
    // to 32767, which the row before had made the last valid value, and not to the default 30.
    const Case cases[] = {
        {7, "", "10", "距離は、0を設定できません。"},
        {0, "0", "30", "速度は、0を設定できません。"},
        {1, "abc", "30", "秒数は、0を設定できません。"},
        {1, "-5", "-5", nullptr},
        {1, "2.5", "2.5", nullptr},
        {8, "12abc", "12abc", nullptr},
        {5, "32767", "32767", nullptr},
        {5, "40000", "32767", nullptr},   // beyond 16 bits: the last valid value, no message
        {6, "99999", "5", nullptr},
    };
    for (const Case& c : cases) {
        dialogs->entries.clear();
        QLineEdit* b = page->edit(c.box);
        retype(b, QString::fromUtf8(c.typed));
        leave(b);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.shown)) << c.box << " " << c.typed;
        if (c.message) {
            EXPECT_EQ(dialogs->messages(), QStringList{QString::fromUtf8(c.message)}) << c.typed;
            // After a refusal the focus is back in the box, although Tab had moved it on.
            EXPECT_TRUE(b->hasFocus()) << c.typed;
        } else {
            EXPECT_TRUE(dialogs->messages().isEmpty()) << c.typed;
        }
    }
    page->ClickOk();
    EXPECT_EQ(login("HaneTimeLimit"), "2.5");
    // The box still shows 12abc, but only its leading number is saved.
    EXPECT_EQ(login("RunSeaTime"), "12");
    EXPECT_EQ(login("HaneDSpeed"), "32767");
    EXPECT_EQ(login("HaneCutTime"), "5");
}

TEST_F(OpCorrectPageTest, CancelWritesNothing)
{
    // Taken before the page opens, so a write on opening would be noticed as well as one on
    // cancelling.
    const QByteArray before = readBytes(SettingsFilePath());
    open();
    // The frame has to be switched on before its box 0 can be edited.
    page->option(0, 0)->click();
    retype(page->edit(0), QStringLiteral("45"));
    leave(page->edit(0));
    page->ClickCancel();
    EXPECT_EQ(readBytes(SettingsFilePath()), before);
}

namespace {

// Besides the settings file, this page can change the running configuration when it saves. The
// fixture therefore keeps a copy and puts the affected fields back, so that the tests do not
// depend on their order.
class BusinessBikePageTest : public SettingsFileTest {
protected:
    void SetUp() override
    {
        SettingsFileTest::SetUp();
        saved_ = TheConfig();
        TheConfig().LoginInfo.SystemModel = 1;
    }
    FrmBusinessBikeSet* open()
    {
        page = new FrmBusinessBikeSet;
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page));
        return page;
    }
    void TearDown() override
    {
        delete page.data();
        // Restored field by field rather than as a whole, because the copy also holds this test's
        // settings location, which the base TearDown clears.
        TheConfig().BusinessBikeMode = saved_.BusinessBikeMode;
        TheConfig().BikeBands = saved_.BikeBands;
        TheConfig().SpeedSpan = saved_.SpeedSpan;
        TheConfig().SpeedBandLimits = saved_.SpeedBandLimits;
        TheConfig().CutThreshold = saved_.CutThreshold;
        TheConfig().CutSpeedLow = saved_.CutSpeedLow;
        TheConfig().CutSpeedHigh = saved_.CutSpeedHigh;
        TheConfig().LoginInfo.SystemModel = saved_.LoginInfo.SystemModel;
        SettingsFileTest::TearDown();
    }
    static QString get(const char* section, const char* key)
    {
        return GetIniSetting(kVantelo, QString::fromLatin1(section), QString::fromLatin1(key));
    }
    // All eight boxes in index order, so one comparison covers the whole page.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (int b = 0; b < 8; ++b)
            texts << page->edit(b)->text();
        return texts;
    }
    // The bands are derived from box 1, the lowest speed, and box 0, the width: band k starts at
    // the lowest speed plus k times the width.
    QStringList bandTexts() const
    {
        QStringList texts;
        for (int k = 0; k < 4; ++k)
            texts << page->band(k)->text();
        return texts;
    }
    GlobalConfig saved_;
    QPointer<FrmBusinessBikeSet> page;
};

} // namespace

TEST_F(BusinessBikePageTest, NodeNinetyOpensThePageWithTheStoredValuesAndTheModeUntouched)
{
    ResetSettingsPages();
    RegisterCorrectionPages();
    EXPECT_EQ(PageForNode(QStringLiteral("90Menu")).FormName, QStringLiteral("frmBusinessBikeSet"));
    ResetSettingsPages();

    SaveIniSetting(kVantelo, QStringLiteral("10k"), QStringLiteral("10kSW"), QStringLiteral("0"));
    SaveIniSetting(kVantelo, QStringLiteral("WaveDLL"), QStringLiteral("SpeedSpan"), QStringLiteral("15"));
    SaveIniSetting(kVantelo, QStringLiteral("CutSpeed"), QStringLiteral("CutSpeedHigh"), QStringLiteral("99"));
    const QByteArray before = readBytes(SettingsFilePath());
    // Agrees with the stored 10kSW of 0, and the page must leave both alone when it opens.
    TheConfig().BusinessBikeMode = false;
    open();
    EXPECT_EQ(readBytes(SettingsFilePath()), before);   // opening writes nothing, "10kSW" included
    EXPECT_EQ(boxTexts(), QStringList({"15", "20", "5", "10", "20", "40", "0", "99"}));
    // The stored width of 15 is added to the default lowest speed of 20, giving 35, 50 and 65; the
    // last band has no upper end.
    EXPECT_EQ(bandTexts(), QStringList({"20km/h ～ 35km/h", "35km/h ～ 50km/h", "50km/h ～ 65km/h", "65km/h ～ "}));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("frSet"))->isVisible());
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("cmdExec_1"))->isEnabled());

    // OK untouched closes without writing.
    page->ClickOk();
    EXPECT_TRUE(page.isNull() || !page->isVisible());
    EXPECT_EQ(readBytes(SettingsFilePath()), before);
}

TEST_F(BusinessBikePageTest, PresetsFillEveryBoxAndTheBands)
{
    open();
    page->preset10()->click();
    EXPECT_EQ(boxTexts(), QStringList({"10", "10", "2", "5", "10", "20", "0", "59"}));
    EXPECT_EQ(bandTexts(), QStringList({"10km/h ～ 20km/h", "20km/h ～ 30km/h", "30km/h ～ 40km/h", "40km/h ～ "}));
    // A preset also replaces the last valid values, so a refusal afterwards goes back to 59 and
    // not to the value from before the preset.
    EXPECT_EQ(page->lastValid(page->edit(7)), "59");
    EXPECT_TRUE(page->changed());
    page->preset20()->click();
    // Every box but the seventh, which is 0 in both presets, differs from the first preset, so a
    // box left unfilled would show.
    EXPECT_EQ(boxTexts(), QStringList({"20", "20", "5", "10", "20", "40", "0", "180"}));
    EXPECT_EQ(bandTexts(), QStringList({"20km/h ～ 40km/h", "40km/h ～ 60km/h", "60km/h ～ 80km/h", "80km/h ～ "}));
}

TEST_F(BusinessBikePageTest, BoxesRefuseValuesOutsideTheirRange)
{
    open();
    struct Case { int box; const char* typed; const char* shown; const char* message; };
    // Both ends of a range belong to it: 5 is taken as a width while 4 and 25 are refused. The
    // first two rows fall back to 20 because no other width has been accepted yet, and the
    // accepted 5 stays for the band check after the loop.
    const Case cases[] = {
        {0, "25", "20", "速度幅は、5～20で設定してください。"},
        {0, "4", "20", "速度幅は、5～20で設定してください。"},
        {0, "5", "5", nullptr},
        {1, "21", "20", "速度帯最低速度は、5～20で設定してください。"},
        {3, "0", "10", "波状計算閾値は、1以上で設定してください。"},
        {3, "", "10", "波状計算閾値は、1以上で設定してください。"},
        {7, "181", "180", "速度ﾃﾞｰﾀ有効幅は、0～180で設定してください。"},
        {6, "", "", nullptr},   // empty counts as 0 and is taken
        {7, "", "", nullptr},
    };
    for (const Case& c : cases) {
        dialogs->entries.clear();
        QLineEdit* b = page->edit(c.box);
        retype(b, QString::fromUtf8(c.typed));
        leave(b);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.shown)) << c.box << " " << c.typed;
        if (c.message) {
            EXPECT_EQ(dialogs->messages(), QStringList{QString::fromUtf8(c.message)}) << c.typed;
            EXPECT_TRUE(b->hasFocus()) << c.typed;
        } else {
            EXPECT_TRUE(dialogs->messages().isEmpty()) << c.typed;
        }
    }
    // The accepted band width shows in the bands at once.
    EXPECT_EQ(page->band(0)->text(), "20km/h ～ 25km/h");
    page->ClickOk();
    EXPECT_EQ(get("WaveDLL", "SpeedSpan"), "5");
    // The boxes left empty are stored as 0, not as empty text.
    EXPECT_EQ(get("CutSpeed", "CutSpeedLow"), "0");
    EXPECT_EQ(get("CutSpeed", "CutSpeedHigh"), "0");
}

// The refusal's message box takes the focus from the box while the refused width is still in it:
// the bands keep showing the width the page holds, before, while and after the message is up.
TEST_F(BusinessBikePageTest, BandsShowTheAcceptedWidthWhileARefusalIsUp)
{
    open();
    const QStringList accepted = bandTexts();
    ASSERT_EQ(accepted.value(0), "20km/h ～ 40km/h");
    QStringList whileUp;
    // Called while the message is up. It captures locals by reference, so it is cleared at the end
    // of the test, before they go out of scope.
    dialogs->onMessage = [&](const ScriptedDialogService::Entry&) {
        // What a modal message box does to the page: another window becomes active.
        QWidget box;
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        // Read while the other window still has the focus, the moment at which the refused text
        // could reach the bands.
        whileUp = bandTexts();
    };
    for (const char* typed : {"25", "4"}) {
        dialogs->entries.clear();
        // Emptied so that the result of the first width cannot pass for that of the second.
        whileUp.clear();
        page->activateWindow();   // back from the message, as when it is closed
        ASSERT_TRUE(QTest::qWaitForWindowActive(page));
        retype(page->edit(0), QString::fromLatin1(typed));
        leave(page->edit(0));
        // Exactly one message: losing the focus to the message box must not start a second check
        // of the same text.
        ASSERT_EQ(dialogs->messages(), QStringList{"速度幅は、5～20で設定してください。"}) << typed;
        EXPECT_EQ(whileUp, accepted) << typed;
        EXPECT_EQ(bandTexts(), accepted) << typed;
    }
    dialogs->onMessage = nullptr;
}

TEST_F(BusinessBikePageTest, SavingTakesEffectAtOnceOnlyWithMotorcycleDataInHand)
{
    // The order of the passes matters: without motorcycle data the configuration must still hold
    // its initial limits, and the pass with it changes them.
    for (const bool mode : {false, true}) {
        TheConfig().BusinessBikeMode = mode;
        open();
        page->preset10()->click();
        page->ClickOk();
        EXPECT_TRUE(page.isNull() || !page->isVisible()) << mode;
        // The switch is written from the mode in force, while the other values are stored the same
        // way in both passes.
        EXPECT_EQ(get("10k", "10kSW"), mode ? "1" : "0") << mode;
        EXPECT_EQ(get("WaveDLL", "SpeedSpan"), "10");
        EXPECT_EQ(get("WaveDLL", "CutThreshold0"), "2");
        EXPECT_EQ(get("CutSpeed", "CutSpeedHigh"), "59");
        const GlobalConfig& c = TheConfig();
        EXPECT_EQ(c.BusinessBikeMode, mode);
        const std::array<qint16, 4> limits = {c.SpeedBandLimits[0], c.SpeedBandLimits[1], c.SpeedBandLimits[2],
                                              c.SpeedBandLimits[3]};
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces. In the first pass the limits in memory stay 20 to 80 although the file
        // already holds the new width.
        EXPECT_EQ(limits, (mode ? std::array<qint16, 4>{10, 20, 30, 40} : std::array<qint16, 4>{20, 40, 60, 80}));
        EXPECT_EQ(c.CutSpeedHigh, mode ? 59 : 180);
        // The next pass assigns a new page to the same pointer, so this one is deleted here if
        // closing has not done so already.
        delete page.data();
    }
}

TEST_F(BusinessBikePageTest, DiscardedKeysLeaveThePageUnchanged)
{
    const QByteArray before = readBytes(SettingsFilePath());
    open();
    QLineEdit* b = page->edit(2);
    b->setFocus();
    // These boxes drop letters, the point and the minus sign as they are typed, and a dropped key
    // does not count as a change. The correction page's boxes accept such text.
    QTest::keyClicks(b, QStringLiteral("a.-"));
    EXPECT_FALSE(page->changed());
    QTest::keyClick(b, Qt::Key_Backspace);
    EXPECT_TRUE(page->changed());
    page->ClickCancel();
    EXPECT_EQ(readBytes(SettingsFilePath()), before);
}

// The import server reads what the page wrote, at its next GPS-logger import.
TEST_F(OpCorrectPageTest, TheImportServerReadsWhatThePageWrote)
{
    open();
    // Frame 1 stays off, so its switch must reach the server as 0. The other three frames are on,
    // which enables each box edited here.
    page->option(0, 0)->click();
    page->option(2, 0)->click();
    page->option(3, 0)->click();
    const struct { int box; const char* typed; } edits[] = {{0, "45"}, {1, "2.5"}, {5, "-5"}, {8, "12abc"}};
    for (const auto& e : edits) {
        page->edit(e.box)->setFocus();
        page->edit(e.box)->selectAll();
        QTest::keyClicks(page->edit(e.box), QString::fromLatin1(e.typed));
        leave(page->edit(e.box));
    }
    page->ClickOk();
    // Goes through the server's own reader instead of GetIniSetting, so it checks that both sides
    // agree on the keys and on how the numbers are read.
    const GpsCorrectionSettings s = ReadGpsCorrectionSettings();
    EXPECT_EQ(s.HaneHoseiSW, 1);
    EXPECT_EQ(s.HaneMiHoseiSW, 0);
    EXPECT_EQ(s.SaihosokuHoseiSW, 1);
    EXPECT_EQ(s.UmiHoseiSW, 1);
    EXPECT_EQ(s.HaneDSpeedLimit, 45);
    EXPECT_EQ(s.HaneTimeLimit, 2);   // 2.5, halves to even
    EXPECT_EQ(s.HaneDSpeed, -5);
    EXPECT_EQ(s.RunSeaTime, 12);
    // This box was not edited: OK writes the defaults too, and the server reads them back.
    EXPECT_EQ(s.HaneCutTime, 5);
    EXPECT_EQ(s.RunSeaDist, 10);
}
