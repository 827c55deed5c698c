// The stop-sign check page: the defaults it shows, what its boxes refuse, and what OK writes
// to the settings file and the program-wide record.
#include "settings/AdminMenuNodes.h"
#include "settingspages/FrmTemporarilyStopSet.h"
#include "settingspages/InstallationPages.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"
#include "coregui/WindowRegistry.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test runs on a temporary settings folder whose file starts without any stop-sign values, so
// the record is filled with the loader's defaults before the page opens. The fixture then drives
// the real widgets with focus changes, key presses and clicks, and compares three places: the
// boxes, the settings file and TheConfig(). Message boxes go to a scripted dialog service, where
// their texts can be read back. The record, the environment variable and the window registry are
// shared by the whole process, so TearDown puts them back after each test.
const QString kVantelo = QStringLiteral("Vantelo");

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StopSignPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before anything is loaded, so TearDown can put back the record as it was before
        // this test.
        saved_ = TheConfig().TemporarilyStopConfig;
        qputenv("ZZ_SETTINGS_DIR", dir_.path().toUtf8());
        // The environment variable has to be set before this call, which settles where the
        // settings file lies; SettingsFilePath() is used only afterwards.
        ASSERT_TRUE(InitSettingsLocation());
        QFile f(SettingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Config]\r\nZozevuzevaZar=True\r\n");
        f.close();
        loadStartupValues();
    }
    void TearDown() override
    {
        // A page that has already deleted itself leaves the QPointer null, and deleting null does
        // nothing.
        delete page.data();
        TheConfig().TemporarilyStopConfig = saved_;
        WindowRegistry::Reset();
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }
    // The record as the start-up loader fills it from the settings file.
    static void loadStartupValues()
    {
        // The loader works on a copy and only the stop-sign part is taken over, so the other
        // start-up values in TheConfig() stay untouched.
        GlobalConfig loaded = TheConfig();
        LoadStartupFlags(loaded);
        TheConfig().TemporarilyStopConfig = loaded.TemporarilyStopConfig;
    }
    FrmTemporarilyStopSet* open()
    {
        page = new FrmTemporarilyStopSet;
        page->show();
        page->activateWindow();
        // Focus changes and hasFocus() depend on the window being active, so the tests wait for
        // that before they type.
        EXPECT_TRUE(QTest::qWaitForWindowActive(page));
        return page;
    }
    static void leave(QLineEdit* b)
    {
        // Tab moves the focus away as a user would, which sets off the box's check. Events are
        // processed again afterwards so that queued focus changes are finished before the caller
        // looks.
        b->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(b, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    static void retype(QLineEdit* b, const QString& text)
    {
        b->setFocus();
        b->selectAll();
        // An empty string would send no keys and leave the old text standing, so the box is
        // cleared directly. Otherwise the first key typed replaces the selection.
        if (text.isEmpty())
            b->clear();
        else
            QTest::keyClicks(b, text);
    }
    QStringList shown() const
    {
        QStringList texts;
        for (int b = 0; b < 4; ++b)
            texts << page->edit(b)->text();
        // Both button states go into one string: neither checked gives an empty entry and both
        // checked gives the two labels joined, so either state fails a comparison with a single
        // label.
        texts << (page->stopCont(0)->isChecked() ? "連続" : "") + QString(page->stopCont(1)->isChecked() ? "エリア計" : "");
        return texts;
    }
    static QString get(const char* key)
    {
        return GetIniSetting(kVantelo, QStringLiteral("TemporarilyStop"), QString::fromLatin1(key));
    }
    // Holds both for a page that is only hidden and for one deleted on closing.
    bool closed() const { return page.isNull() || !page->isVisible(); }

    QTemporaryDir dir_;
    ScopedDialogService dialogs;
    TemporarilyStopConfig saved_;
    QPointer<FrmTemporarilyStopSet> page;
};

} // namespace

TEST_F(StopSignPageTest, NodeNinetyTwoOpensThePage)
{
    ResetSettingsPages();
    RegisterInstallationPages();
    EXPECT_EQ(PageForNode(QStringLiteral("92Menu")).FormName, QStringLiteral("frmTemporarilyStopSet"));
    QWidget parent;
    QWidget* created = CreateSettingsPage(QStringLiteral("frmTemporarilyStopSet"), &parent, 0);
    ASSERT_NE(qobject_cast<FrmTemporarilyStopSet*>(created), nullptr);
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmTemporarilyStopSet")), created);
    created->close();
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmTemporarilyStopSet")), nullptr);
    ResetSettingsPages();
}

TEST_F(StopSignPageTest, UntouchedPageShowsTheDefaultsAndOkWritesNothing)
{
    // Whole files are compared byte for byte, so even rewriting the same values in another layout
    // would show.
    const QByteArray before = readBytes(SettingsFilePath());
    open();
    EXPECT_EQ(shown(), QStringList({"2", "0", "30", "20", "連続"}));
    EXPECT_EQ(page->lastValid(page->edit(2)), "30");
    EXPECT_FALSE(page->changed());
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("cmdExec_1"))->isEnabled());
    page->ClickOk();
    EXPECT_TRUE(closed());
    EXPECT_EQ(readBytes(SettingsFilePath()), before);
}

TEST_F(StopSignPageTest, StoredValuesShowAsTheRecordHoldsThem)
{
    SaveIniSetting(kVantelo, QStringLiteral("TemporarilyStop"), QStringLiteral("StopTime"), QStringLiteral("7"));
    SaveIniSetting(kVantelo, QStringLiteral("TemporarilyStop"), QStringLiteral("StopCont"), QStringLiteral("1"));
    SaveIniSetting(kVantelo, QStringLiteral("TemporarilyStop"), QStringLiteral("Radius"), QStringLiteral("45"));
    // SetUp filled the record before these keys existed, so it is loaded again. StopSpeed and
    // Angle are not stored and keep their defaults, 0 and 20.
    loadStartupValues();
    open();
    EXPECT_EQ(shown(), QStringList({"7", "0", "45", "20", "エリア計"}));
}

TEST_F(StopSignPageTest, OnlyTheCountingModeClickedWritesAllFiveKeys)
{
    open();
    page->stopCont(1)->click();
    EXPECT_TRUE(page->changed());
    page->ClickOk();
    EXPECT_TRUE(closed());
    EXPECT_EQ(QStringList({get("StopTime"), get("StopCont"), get("StopSpeed"), get("Radius"), get("Angle")}),
              QStringList({"2", "1", "0", "30", "20"}));
    EXPECT_EQ(TheConfig().TemporarilyStopConfig.StopCont, 1);
    // The start-up loader reads back what was written.
    TheConfig().TemporarilyStopConfig = {};
    // The record has just been reset, so the 1 expected for StopCont must come from the file;
    // without that key the loader gives 0.
    loadStartupValues();
    EXPECT_EQ(TheConfig().TemporarilyStopConfig.StopCont, 1);
    EXPECT_EQ(TheConfig().TemporarilyStopConfig.Radius, 30);
}

TEST_F(StopSignPageTest, BoxesRefuseValuesOutsideTheirRange)
{
    open();
    // A null message means the value is accepted without a dialog. The rows share one page and
    // their order matters: "05" is accepted, so the refused "10" after it falls back to "05" and
    // not to "2".
    struct Case { int box; const char* typed; const char* shown; const char* message; };
    const Case cases[] = {
        {0, "0", "2", "停止判定時間は、1～9(秒)で設定してください。"},
        {0, "", "2", "停止判定時間は、1～9(秒)で設定してください。"},
        {0, "05", "05", nullptr},
        {0, "10", "05", "停止判定時間は、1～9(秒)で設定してください。"},   // the last valid value, not the one at opening
        {1, "6", "0", "停止上限速度は、0～5(km/h)で設定してください。"},
        {1, "5", "5", nullptr},
        {1, "", "", nullptr},   // empty counts as 0 and is taken
        {2, "19", "30", "交差点半径は、20～50(m)で設定してください。"},
        {2, "51", "30", "交差点半径は、20～50(m)で設定してください。"},
        {2, "", "30", "交差点半径は、20～50(m)で設定してください。"},
        {2, "50", "50", nullptr},
        {3, "36", "20", "進入方向範囲は、20～35(度)で設定してください。"},
        {3, "", "20", "進入方向範囲は、20～35(度)で設定してください。"},
        {3, "35", "35", nullptr},
    };
    for (const Case& c : cases) {
        // Emptied for each row, so the exact comparison below sees only that row's message.
        dialogs->entries.clear();
        QLineEdit* b = page->edit(c.box);
        retype(b, QString::fromUtf8(c.typed));
        leave(b);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.shown)) << c.box << " " << c.typed;
        if (c.message) {
            EXPECT_EQ(dialogs->messages(), QStringList{QString::fromUtf8(c.message)}) << c.box << " " << c.typed;
            // A refusal returns the focus to the box. Its text is valid again by then, so moving
            // on to the next row's box raises no second message.
            EXPECT_TRUE(b->hasFocus()) << c.box << " " << c.typed;
        } else {
            EXPECT_TRUE(dialogs->messages().isEmpty()) << c.box << " " << c.typed;
        }
    }
    page->ClickOk();
    EXPECT_TRUE(closed());
    // Numbers are written, not the text of the boxes: "05" is stored as 5 and the empty speed box
    // as 0.
    EXPECT_EQ(QStringList({get("StopTime"), get("StopCont"), get("StopSpeed"), get("Radius"), get("Angle")}),
              QStringList({"5", "0", "0", "50", "35"}));
    const TemporarilyStopConfig& c = TheConfig().TemporarilyStopConfig;
    EXPECT_EQ((std::array<qint16, 5>{c.StopTime, c.StopCont, c.StopSpeed, c.Radius, c.Angle}),
              (std::array<qint16, 5>{5, 0, 0, 50, 35}));
}

TEST_F(StopSignPageTest, KeysOtherThanDigitsAreDroppedAndBackspaceMarksTheChange)
{
    const QByteArray before = readBytes(SettingsFilePath());
    open();
    QLineEdit* b = page->edit(2);
    b->setFocus();
    // At position 0 with nothing selected, a key that was let through would show in front of "30",
    // and Backspace has nothing to delete.
    b->setCursorPosition(0);
    QTest::keyClicks(b, QStringLiteral("a.-"));
    EXPECT_EQ(b->text(), "30");
    EXPECT_FALSE(page->changed());
    // Backspace at the start changes nothing in the box but still counts as an edit.
    QTest::keyClick(b, Qt::Key_Backspace);
    EXPECT_EQ(b->text(), "30");
    EXPECT_TRUE(page->changed());
    // At most two characters.
    b->selectAll();
    QTest::keyClicks(b, QStringLiteral("456"));
    EXPECT_EQ(b->text(), "45");
    // The box holds 45 at this point, a valid radius, so the 30 left in the record shows that
    // Cancel drops the edit.
    page->ClickCancel();
    EXPECT_TRUE(closed());
    EXPECT_EQ(readBytes(SettingsFilePath()), before);
    EXPECT_EQ(TheConfig().TemporarilyStopConfig.Radius, 30);
}

TEST_F(StopSignPageTest, AFileThatCannotBeWrittenKeepsThePageOpenAndTheRecordAsItWas)
{
    open();
    page->stopCont(1)->click();
    // The settings file turned into a folder: nothing can be written to it.
    const QString path = SettingsFilePath();
    // The file has to go first, because mkdir fails while the name is taken.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    page->ClickOk();
    EXPECT_FALSE(closed());
    ASSERT_EQ(dialogs->messages().size(), 1);
    // Only the fixed first line is compared; the text after the line break is left open.
    EXPECT_TRUE(dialogs->messages().first().startsWith(QStringLiteral("データ更新時にエラーが発生しました\n")));
    // The record still holds the value from before the click, so a failed write must not reach it.
    // The page also stays marked as changed.
    EXPECT_EQ(TheConfig().TemporarilyStopConfig.StopCont, 0);
    EXPECT_TRUE(page->changed());
}
