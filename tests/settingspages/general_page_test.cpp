// The general page: the company code split into the Company row, the boxes' silent checks,
// the layout without map software, and what OK writes to the settings file, the program-wide
// record and the database.
#include "settings/AdminMenuNodes.h"
#include "settings/BaseConfigSettings.h"
#include "settingspages/FrmAdminBaseConfig.h"
#include "settingspages/InstallationPages.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "support/TestDb.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

const QString kVantelo = QStringLiteral("Vantelo");

// Fixes the split in both directions. Without the fifth level the last six digits are EID and the
// rest is ID: "1000001" gives 1 and 1, "123456789012" gives 123456 and 789012. With it, two-digit
// BID and SID follow EID, so the same twelve digits give 12, 345678, 90 and 12. A ten-digit code
// ends at BID and leaves SID at 0.
TEST(CompanyCode, SplitsFromTheRightAndShowsAsStored)
{
    struct Case { bool levelFive; const char* text; CompanyIds ids; };
    const Case cases[] = {
        {false, "1000001", {1, 1, 0, 0}},
        {true, "123456789012", {12, 345678, 90, 12}},
        {true, "1234567890", {12, 345678, 90, 0}},
        {false, "123456789012", {123456, 789012, 0, 0}},
    };
    for (const Case& c : cases) {
        const CompanyIds ids = BaseConfigSettings::ParseCompanyCode(QString::fromLatin1(c.text), c.levelFive);
        EXPECT_EQ((std::array<qint32, 4>{ids.ID, ids.EID, ids.BID, ids.SID}),
                  (std::array<qint32, 4>{c.ids.ID, c.ids.EID, c.ids.BID, c.ids.SID})) << c.text;
    }
    EXPECT_EQ(BaseConfigSettings::CompanyCodeText({1, 1, 0, 0}, false), "1000001");
    EXPECT_EQ(BaseConfigSettings::CompanyCodeText({12, 345678, 90, 12}, true), "123456789012");
    // The parts after ID are padded with zeros, EID to six digits, BID and SID to two. Without the
    // padding the 5 and the 3 could not be split back out of the text.
    EXPECT_EQ(BaseConfigSettings::CompanyCodeText({12, 5, 0, 3}, true), "12000005" "0003");
    // An ID of 0 gives plain "0" even though EID is 5, not "0000005".
    EXPECT_EQ(BaseConfigSettings::CompanyCodeText({0, 5, 0, 0}, false), "0");
}

// Gives the tests a test database, a settings file, real folders and a known program-wide record.
// The page fills itself from that record, so a test that needs other values must change
// TheConfig() before it calls open().
class GeneralPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(db);
        // TheConfig() is shared by the whole program, so the copy is taken before the lines below
        // change it, and TearDown puts it back.
        saved_ = TheConfig();
        // Has to come before InitSettingsLocation(), so that the settings location is worked out
        // from the temporary folder.
        qputenv("ZZ_SETTINGS_DIR", dir_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        // The file starts with this one entry. An empty string from get() therefore means that OK
        // did not store that key.
        QFile f(SettingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Config]\r\nZozevuzevaZar=True\r\n");
        f.close();
        ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql));
        // "nowhere" is left out on purpose: tests use it as a folder that does not exist. "other"
        // exists but differs from the loaded folders, so a change to it can be seen.
        for (const char* sub : {"consult", "backup", "map", "adr", "other"})
            ASSERT_TRUE(QDir(folders_.path()).mkpath(QString::fromLatin1(sub)));
        GlobalConfig& c = TheConfig();
        c.FeatureFlags.HasCompany = true;
        c.FeatureFlags.HasLevelFive = false;
        c.CompanyIds = {1, 1, 0, 0};
        c.ConsultingConfig.Dir = folder("consult");
        c.DBPort = 18500;
        c.CardDataBackup = {};
        c.CardDataBackup.Dir = folder("backup");
        c.MapConfig.MapVersion = 1;
        c.MapConfig.MapDir = folder("map");
        c.MapConfig.AdrDir = folder("adr");
        c.MapConfig.Radius = 300;
        c.HouseScale = 0;
        c.HouseScaleOn = false;
        c.DispAddress = 1;
        c.LoginInfo.SystemModel = 0;
        c.PreferenceConfig.NaviFlg = true;
        c.AdminAccount.SupportFlag = false;
        c.MainResize = true;
        // Leaves one row that matches CompanyIds above, shown on the page as "1000001".
        // companyRow() relies on there being a single row.
        ASSERT_TRUE(TheDb().execute(QStringLiteral("DELETE FROM Company")));
        ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO Company (ID, EID, BID, SID) VALUES (1, 1, 0, 0)")));
    }
    void TearDown() override
    {
        // The page goes first, while the database and the record it was filled from are still in
        // place. If a test has already deleted it, the QPointer is null and the delete does
        // nothing.
        delete page.data();
        TheDb().close();
        TheConfig() = saved_;
        WindowRegistry::Reset();
        qunsetenv("ZZ_SETTINGS_DIR");
    }
    QString folder(const char* sub) const { return folders_.path() + u'/' + QString::fromLatin1(sub); }
    // Waits until the window is active because leave() and retype() depend on keyboard focus. A
    // second call overwrites the pointer without deleting the old page, so a test that opens
    // several deletes each one before the next.
    FrmAdminBaseConfig* open()
    {
        page = new FrmAdminBaseConfig;
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page));
        return page;
    }
    // Tabs out of the box so that its check runs. The focus is set first, since a box that does
    // not have it cannot lose it, and the events are processed so that the check is done when this
    // returns.
    static void leave(QLineEdit* b)
    {
        b->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(b, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Sends keystrokes instead of calling setText(), so what the box refuses while typing is
    // refused here too. With the text selected the first key replaces it; an empty text has no
    // keys to send and needs clear(). The box keeps the focus, so its check on leaving has not run
    // yet.
    static void retype(QLineEdit* b, const QString& text)
    {
        b->setFocus();
        b->selectAll();
        if (text.isEmpty())
            b->clear();
        else
            QTest::keyClicks(b, text);
    }
    static QString get(const char* app, const char* section, const char* key)
    {
        return GetIniSetting(QString::fromLatin1(app), QString::fromLatin1(section), QString::fromLatin1(key));
    }
    // Reads the row and fails if there is a second one, which catches a save that adds a row where
    // it should replace it. An empty table gives four times -1, which cannot be mistaken for a
    // stored 0.
    std::array<qint32, 4> companyRow()
    {
        DbReader r = TheDb().query(QStringLiteral("SELECT ID, EID, BID, SID FROM Company"));
        std::array<qint32, 4> row{-1, -1, -1, -1};
        if (r.next())
            row = {r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt(), r.value(3).toInt()};
        EXPECT_FALSE(r.next());
        return row;
    }
    // A page that has been destroyed and one that is merely hidden both count as closed.
    bool closed() const { return page.isNull() || !page->isVisible(); }

    TestDb db;
    QTemporaryDir dir_;
    QTemporaryDir folders_;
    // Collects the messages of the whole test, so a check for an empty list also covers the steps
    // before it.
    ScopedDialogService dialogs;
    GlobalConfig saved_;
    QPointer<FrmAdminBaseConfig> page;
};

} // namespace

TEST_F(GeneralPageTest, NodeOneOpensThePageFilledFromTheRecord)
{
    ResetSettingsPages();
    RegisterInstallationPages();
    EXPECT_EQ(PageForNode(QStringLiteral("1Menu")).FormName, QStringLiteral("frmAdminBaseConfig"));
    ASSERT_TRUE(HasSettingsPage(QStringLiteral("frmAdminBaseConfig")));
    ResetSettingsPages();

    open();
    // In the order of the box numbers used by edit(): 0 company code, 1 consulting folder, 2 port,
    // 3 backup folder, 4 map folder, 5 address folder, 6 radius.
    const QStringList want = {"1000001", folder("consult"), "18500", folder("backup"), folder("map"), folder("adr"), "300"};
    for (int b = 0; b < 7; ++b) {
        EXPECT_EQ(page->edit(b)->text(), want[b]) << b;
        // The loaded text already counts as valid, so the first refused entry has something to
        // fall back to.
        EXPECT_EQ(page->lastValid(page->edit(b)), want[b]) << b;
    }
    EXPECT_TRUE(page->addressOn()->isChecked());
    EXPECT_FALSE(page->houseScale()->isChecked());
    EXPECT_TRUE(page->mainResize()->isChecked());
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("frExtension"))->isVisible());
    EXPECT_TRUE(page->edit(0)->isEnabled());
    // Every row fits the height the settings window gives its pages.
    EXPECT_LE(page->minimumSizeHint().height(), 542);
}

TEST_F(GeneralPageTest, ChangedCodesReplaceTheRowAndAnUnchangedOneWritesNothing)
{
    struct Case { bool levelFive; const char* typed; std::array<qint32, 4> row; };
    const Case cases[] = {
        {false, "2000003", {2, 3, 0, 0}},
        {true, "123456789012", {12, 345678, 90, 12}},
        {true, "1234567890", {12, 345678, 90, 0}},
    };
    for (const Case& c : cases) {
        TheConfig().FeatureFlags.HasLevelFive = c.levelFive;
        open();
        retype(page->edit(0), QString::fromLatin1(c.typed));
        page->ClickOk();
        EXPECT_TRUE(closed()) << c.typed;
        EXPECT_TRUE(dialogs->messages().isEmpty()) << c.typed;
        EXPECT_EQ(companyRow(), c.row) << c.typed;
        const CompanyIds& ids = TheConfig().CompanyIds;
        EXPECT_EQ((std::array<qint32, 4>{ids.ID, ids.EID, ids.BID, ids.SID}), c.row) << c.typed;
        // The next round opens a fresh page, filled from the record this round has just saved.
        delete page.data();
    }
    // The code as stored, untouched: without the table a write would fail and keep the page open.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("DROP TABLE Company")));
    open();
    // The last case was typed with ten digits, but the record now holds 12, 345678, 90 and 0, and
    // SID 0 is written out as "00".
    EXPECT_EQ(page->edit(0)->text(), "1234567890" "00");
    page->ClickOk();
    EXPECT_TRUE(closed());
    EXPECT_TRUE(dialogs->messages().isEmpty());
    // The unchanged code skips just the Company row; the other settings are still stored.
    EXPECT_EQ(get("Vantelo", "Login", "DBPort"), "18500");
}

// The database write has to come before the settings file and the record are touched. In the other
// order the new port would be stored although the save failed.
TEST_F(GeneralPageTest, AFailedCompanyWriteKeepsThePageOpenAndStoresNothing)
{
    ASSERT_TRUE(TheDb().execute(QStringLiteral("DROP TABLE Company")));
    open();
    retype(page->edit(0), QStringLiteral("2000003"));
    retype(page->edit(2), QStringLiteral("12345"));
    page->ClickOk();
    EXPECT_FALSE(closed());
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().startsWith(QStringLiteral("データ更新時にエラーが発生しました\n")));
    EXPECT_EQ(TheConfig().CompanyIds.ID, 1);
    EXPECT_EQ(TheConfig().DBPort, 18500);
    EXPECT_EQ(get("Vantelo", "Login", "DBPort"), "");
    // The typed port stays in the box, so the operator can try again without entering it anew.
    EXPECT_EQ(page->edit(2)->text(), "12345");
}

TEST_F(GeneralPageTest, BoxesSilentlyPutBackWhatTheyRefuse)
{
    open();
    // The cases run in order on one page, and a refused entry falls back to the last accepted one.
    // So 1001 returns to the loaded 300, while the empty radius returns to 1000, accepted one step
    // before. 0 and 1000 are the ends of the radius range.
    struct Case { int box; QString typed; QString shown; };
    const Case cases[] = {
        {0, "123456", "1000001"},
        {0, "1.2.3.4", "1000001"},
        {0, "7654321", "7654321"},
        {2, "19999", "19999"},
        {6, "1001", "300"},
        {6, "0", "0"},
        {6, "1000", "1000"},
        {6, "", "1000"},
        {1, folder("nowhere"), folder("consult")},
        {1, folder("other"), folder("other")},
        {3, "", folder("backup")},
    };
    for (const Case& c : cases) {
        QLineEdit* b = page->edit(c.box);
        retype(b, c.typed);
        leave(b);
        EXPECT_EQ(b->text(), c.shown) << c.box << " " << c.typed.toStdString();
    }
    EXPECT_TRUE(dialogs->messages().isEmpty());
    // Letters cannot be typed into the numeric boxes.
    retype(page->edit(6), QStringLiteral("1a2"));
    // The box is not left after this, so the 12 expected below was saved straight from its text.
    EXPECT_EQ(page->edit(6)->text(), "12");

    page->backup()->setChecked(true);
    page->houseScale()->setChecked(true);
    page->findChild<QRadioButton*>(QStringLiteral("radGPS_nashi"))->setChecked(true);
    page->mainResize()->setChecked(false);
    page->ClickOk();
    EXPECT_TRUE(closed());
    EXPECT_EQ(get("Vantelo", "Login", "DBPort"), "19999");
    EXPECT_EQ(get("regRadius", "RadiusSection", "Radius"), "12");
    EXPECT_EQ(get("Vantelo", "Consulting", "DIR"), folder("other"));
    EXPECT_EQ(get("Vantelo", "BkUp", "ENABLE"), "1");
    // The emptied box had gone back to the loaded folder, and that folder is what gets stored.
    EXPECT_EQ(get("Vantelo", "BkUp", "DIR"), folder("backup"));
    EXPECT_EQ(get("RegAtlas", "PathSection", "MapDir"), folder("map"));
    EXPECT_EQ(get("Vantelo", "MAP", "HouseScale"), "1");
    // radGPS_nashi stands for 0; the page was loaded with 1, which checks addressOn().
    EXPECT_EQ(get("Vantelo", "MAP", "DispAddress"), "0");
    EXPECT_EQ(get("Vantelo", "Login", "MainResize"), "0");
    EXPECT_EQ(get("Vantelo", "FlashData", "NaviFlg"), "1");   // the hidden flag, as loaded
    EXPECT_EQ(get("Vantelo", "Login", "Halcyra"), "");
    const GlobalConfig& c = TheConfig();
    EXPECT_EQ(c.CompanyIds.ID, 7);
    EXPECT_EQ(c.CompanyIds.EID, 654321);
    EXPECT_EQ(c.DBPort, 19999);
    EXPECT_EQ(c.MapConfig.Radius, 12);
    EXPECT_TRUE(c.HouseScaleOn);
    EXPECT_EQ(c.DispAddress, 0);
    EXPECT_FALSE(c.MainResize);
    EXPECT_TRUE(c.CardDataBackup.Enable);
    EXPECT_EQ(companyRow(), (std::array<qint32, 4>{7, 654321, 0, 0}));
}

// Unlike the other boxes, the port gives a message when it refuses a value. Both ends, 1 and
// 65535, are accepted; 0, 65536 and an empty box are not.
TEST_F(GeneralPageTest, PortTakesTheProgramsRangeAndSaysWhatItRefuses)
{
    open();
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("lblInfo_0"))->text(), QStringLiteral("(1～65535)"));
    QLineEdit* port = page->edit(2);
    struct Case { const char* typed; const char* shown; bool refused; };
    const Case cases[] = {
        {"40001", "40001", false}, {"65536", "40001", true}, {"0", "40001", true},
        {"", "40001", true},       {"1", "1", false},        {"65535", "65535", false},
    };
    const QString message = QStringLiteral("通信ポートは1～65535の範囲で入力してください");
    for (const Case& c : cases) {
        // The messages pile up over the cases, so the count before each one marks where its own
        // begin.
        const qsizetype before = dialogs->messages().size();
        retype(port, QString::fromLatin1(c.typed));
        leave(port);
        EXPECT_EQ(port->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(dialogs->messages().mid(before), c.refused ? QStringList{message} : QStringList{}) << c.typed;
    }

    // A letter typed into the port does not vanish without a word: the range is said beside it.
    retype(port, QStringLiteral("12"));
    QToolTip::hideText();
    QTest::keyClicks(port, QStringLiteral("a"));
    EXPECT_EQ(port->text(), QStringLiteral("12"));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), message);
    QToolTip::hideText();
    QTest::keyClicks(port, QStringLiteral("3"));
    EXPECT_EQ(port->text(), QStringLiteral("123"));

    // OK pressed with a refused port in the box: the message, the page stays, nothing stored.
    retype(port, QStringLiteral("70000"));
    // Clicks the real button rather than calling ClickOk(), so the mouse and focus events of a
    // press take part.
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("cmdExec_1")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->messages().last(), message);
    EXPECT_FALSE(closed());
    // Falls back to 65535, the last value accepted on leaving the box. The 123 typed in between
    // was never left, so it does not count.
    EXPECT_EQ(port->text(), "65535");
    EXPECT_EQ(get("Vantelo", "Login", "DBPort"), "");

    retype(port, QStringLiteral("40001"));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("cmdExec_1")), Qt::LeftButton);
    EXPECT_TRUE(closed());
    EXPECT_EQ(get("Vantelo", "Login", "DBPort"), "40001");
    EXPECT_EQ(TheConfig().DBPort, 40001);
}

TEST_F(GeneralPageTest, ThePickedFolderIsTheBoxsLastValidValue)
{
    open();
    // Queues one answer for the scripted folder picker. The first PickFolder() uses it up, so the
    // later call gets none and counts as cancelled.
    dialogs->pathAnswers << folder("other");
    page->PickFolder(4);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].kind, "folder");
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("地図データのインストール先を選択してください。"));
    EXPECT_EQ(page->edit(4)->text(), folder("other"));
    retype(page->edit(4), folder("nowhere"));
    leave(page->edit(4));
    // Returns to the picked folder and not to the loaded map folder, so picking also updates the
    // last valid value.
    EXPECT_EQ(page->edit(4)->text(), folder("other"));
    // A cancelled picker leaves the box as it was.
    page->PickFolder(1);
    EXPECT_EQ(page->edit(1)->text(), folder("consult"));
}

TEST_F(GeneralPageTest, WithoutMapSoftwareOnlyTheRadiusRowIsShownAndStored)
{
    // These have to be set before open(), because the page takes its layout from the record.
    TheConfig().MapConfig.MapVersion = 0;
    TheConfig().LoginInfo.SystemModel = 1;
    TheConfig().AdminAccount.SupportFlag = true;
    open();
    for (const char* name : {"lblTitle_4", "lblTitle_5", "lblTitle_7", "lblTitle_8", "txtEdit_4", "txtEdit_5",
                             "chkKakeizu", "radGPS_ari", "radGPS_nashi"})
        EXPECT_FALSE(page->findChild<QWidget*>(QString::fromLatin1(name))->isVisible()) << name;
    QWidget* radius = page->edit(6);
    QWidget* frMap = page->findChild<QWidget*>(QStringLiteral("frMap"));
    QWidget* frMain = page->findChild<QWidget*>(QStringLiteral("frMainScreen"));
    EXPECT_TRUE(radius->isVisible());
    // The radius row sits at the top of the map frame, and the main-screen frame right under it.
    EXPECT_LT(radius->mapTo(frMap, QPoint(0, 0)).y(), frMap->height() / 2 + 1);
    // y() counts from the parent's top edge, so this gap is meaningful just as long as both frames
    // have the same parent.
    EXPECT_LT(frMain->y() - (frMap->y() + frMap->height()), 40);
    // The map frame closes up to the height of the one-row port frame.
    EXPECT_NEAR(frMap->height(), page->findChild<QWidget*>(QStringLiteral("frKVXPort"))->height(), 4);
    retype(page->edit(6), QStringLiteral("50"));
    page->ClickOk();
    EXPECT_TRUE(closed());
    EXPECT_EQ(get("regRadius", "RadiusSection", "Radius"), "50");
    // The record still holds a map folder, but rows that are not shown are not written, so these
    // keys stay missing from the file.
    EXPECT_EQ(get("RegAtlas", "PathSection", "MapDir"), "");
    EXPECT_EQ(get("Vantelo", "MAP", "HouseScale"), "");
    EXPECT_EQ(get("Vantelo", "MAP", "DispAddress"), "");
    EXPECT_EQ(get("Vantelo", "Login", "Halcyra"), "1");
    EXPECT_EQ(get("Vantelo", "FlashData", "NaviFlg"), "");
}

TEST_F(GeneralPageTest, WithoutTheCompanyTableTheConsultingFrameIsDisabled)
{
    TheConfig().FeatureFlags.HasCompany = false;
    TheConfig().CompanyIds = {};
    // With the table gone, a write to it would fail and bring up a message. The page closing
    // without one shows that OK leaves the company code alone.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("DROP TABLE Company")));
    open();
    EXPECT_FALSE(page->edit(0)->isEnabled());
    EXPECT_FALSE(page->edit(1)->isEnabled());
    EXPECT_EQ(page->edit(0)->text(), "0");
    page->ClickOk();
    EXPECT_TRUE(closed());
    EXPECT_TRUE(dialogs->messages().isEmpty());
}
