// The measurement page on a real database: what it shows in each model, the boxes' checks,
// the Preference row it inserts or updates, the settings it writes, キャンセル, and a failed save.
#include "settings/AdminMenuNodes.h"
#include "settingspages/CorrectionPages.h"
#include "settingspages/FrmPreference.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "support/TestDb.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Exercises the measurement page from opening to saving: the values it shows, the checks on its
// boxes, and what OK and キャンセル write. The page works on three stores that must agree after a save:
// the Preference table, the settings file and TheConfig(). SetUp() gives each test a known file
// and configuration, and the tests read the results back through rows(), login() and accum().
// SystemModel decides which frames and keys are in play, so it has to be set before open(). Box
// checks run when focus leaves a box, which retype() and leave() imitate.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MeasurePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(db);
        qputenv("ZZ_SETTINGS_DIR", dir_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        QFile f(SettingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Holds none of the page's own keys, so a key that a test finds afterwards was written by
        // the test or by the page.
        f.write("[Config]\r\nZozevuzevaZar=True\r\n");
        f.close();
        saved_ = TheConfig();
        ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql));
        GlobalConfig& c = TheConfig();
        c.LoginInfo.DBEngine = 1;
        // 0 gives the classic layout; the GPS tests set 1 before they open the page.
        c.LoginInfo.SystemModel = 0;
        c.PreferenceConfig.DeadZone = 15;
        c.PreferenceConfig.UnitTime = 2;
        c.PreferenceConfig.SpeedLimit = 20;
        c.PreferenceConfig.IdleStart = 5;
        c.PreferenceConfig.EcoLimit = 15;
        c.PreferenceConfig.WaveLikeLimitHigh = 1;
        c.PreferenceConfig.SpdDist8 = false;
        c.PreferenceConfig.OptLimit = false;
        c.PreferenceConfig.DeadZoneRadius = 500;
        c.PreferenceConfig.HihyoukaCircle = 1;
        // The 330 is a time in seconds, while the page shows minutes: 330 / 60 gives 5, and saving
        // turns this into 5 * 60 = 300.
        c.AccumRevoExConfig = {1, 10, 330, 5, 0};
        c.DispEventEngine = true;
        c.DispEventIdling = false;
    }
    void TearDown() override
    {
        // The page goes before the connection and the configuration it works with; if it is
        // already gone, this is a delete of null.
        delete page.data();
        TheDb().close();
        GlobalConfig& c = TheConfig();
        c.LoginInfo = saved_.LoginInfo;
        c.PreferenceConfig = saved_.PreferenceConfig;
        c.AccumRevoExConfig = saved_.AccumRevoExConfig;
        c.DispEventEngine = saved_.DispEventEngine;
        c.DispEventIdling = saved_.DispEventIdling;
        WindowRegistry::Reset();
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }
    FrmPreference* open()
    {
        page = new FrmPreference;
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page));
        return page;
    }
    // Gives each row as comma-joined text in the order of the SELECT, which is not that of the
    // boxes: box 1 is UnitTime and box 2 SpeedLimit. Without ORDER BY, a test with several rows
    // can't rely on their order.
    static QStringList rows()
    {
        QStringList out;
        DbReader r = TheDb().query(QStringLiteral(
            "SELECT DeadZone,SpeedLimit,UnitTime,IdleStart,EcoLimit,WaveLikeLimitHigh,WaveLikeLimitLow FROM Preference"));
        while (r.next()) {
            QStringList v;
            for (int i = 0; i < 7; ++i)
                v << r.value(i).toString().trimmed();
            out << v.join(u',');
        }
        return out;
    }
    static void leave(QLineEdit* b)
    {
        b->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(b, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Types through key events so that the box can filter each character, which setText() would
    // bypass. An empty text sends no keys, hence clear().
    static void retype(QLineEdit* b, const QString& text)
    {
        b->setFocus();
        b->selectAll();
        if (text.isEmpty())
            b->clear();
        else
            QTest::keyClicks(b, text);
    }
    // A key that is missing from the file reads as an empty string, which the tests use to show
    // that it was not written.
    static QString get(const char* app, const char* section, const char* key)
    {
        return GetIniSetting(QString::fromLatin1(app), QString::fromLatin1(section), QString::fromLatin1(key));
    }
    static QString login(const char* key) { return get("Vantelo", "Login", key); }
    static QString accum(const char* key) { return get("veRedurUvo", "AccumRevoEx", key); }
    QStringList boxTexts(int from, int to) const
    {
        QStringList t;
        for (int b = from; b <= to; ++b)
            t << page->edit(b)->text();
        return t;
    }

    TestDb db;
    QTemporaryDir dir_;
    GlobalConfig saved_;
    ScopedDialogService dialogs;
    QPointer<FrmPreference> page;
};

} // namespace

TEST_F(MeasurePageTest, ClassicModelShowsTheRecordAndSavesRowKeysAndRecord)
{
    ResetSettingsPages();
    RegisterCorrectionPages();
    EXPECT_EQ(PageForNode(QStringLiteral("4Menu")).FormName, QStringLiteral("Preference"));
    ResetSettingsPages();

    open();
    // Boxes 0 to 4 come from PreferenceConfig, 5 to 7 from AccumRevoExConfig, and 8 is the radius.
    // Box 6 shows 5 for the 330 seconds.
    EXPECT_EQ(boxTexts(0, 8), QStringList({"15", "2", "20", "5", "15", "10", "5", "5", "500"}));
    EXPECT_TRUE(page->workIdling(1)->isChecked());
    EXPECT_EQ(page->spdDist()->text(), "10");
    EXPECT_TRUE(page->accumRevoEx()->isChecked());
    EXPECT_TRUE(page->edit(6)->isEnabled());
    EXPECT_TRUE(page->frame("frAccumRevo")->isVisible());
    EXPECT_FALSE(page->frame("frPreferenceOpt")->isVisible());
    EXPECT_FALSE(page->frame("frEngineOnOff")->isVisible());
    EXPECT_FALSE(page->frame("frDeadZoneRadius")->isVisible());
    EXPECT_FALSE(page->deadCircle(0)->isChecked() || page->deadCircle(1)->isChecked());

    // Unticking congestion detection locks its boxes; the engine-brake tick is kept.
    page->enginebrake()->setChecked(true);
    page->accumRevoEx()->click();
    EXPECT_FALSE(page->edit(5)->isEnabled());
    EXPECT_FALSE(page->enginebrake()->isEnabled());

    const QByteArray gpsKeysBefore = login("DeadZoneRadius").toUtf8();
    retype(page->edit(0), QStringLiteral("2.5"));
    leave(page->edit(0));
    page->workIdling(0)->click();
    // This row differs from the expected result in each column, so a row left out of the update
    // would show. The 7 in WaveLikeLimitLow must become 0 as well.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO Preference (DeadZone,SpeedLimit,UnitTime,IdleStart,"
                                               "EcoLimit,WaveLikeLimitHigh,WaveLikeLimitLow) VALUES (1,1,1,1,1,1,7)")));
    page->ClickOk();
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_TRUE(page.isNull() || !page->isVisible());
    // Every row is updated; 2.5 goes in as 2.
    EXPECT_EQ(rows(), QStringList({"2,20,2,5,15,0,0", "2,20,2,5,15,0,0"}));
    const GlobalConfig& c = TheConfig();
    EXPECT_EQ(c.PreferenceConfig.DeadZone, 2);
    EXPECT_EQ(c.PreferenceConfig.WaveLikeLimitHigh, 0);
    EXPECT_EQ(c.PreferenceConfig.HihyoukaCircle, 0);   // neither option was selected
    EXPECT_EQ(c.AccumRevoExConfig.ARFlag, 0);
    // The tick is saved although its box was locked when OK was pressed.
    EXPECT_EQ(c.AccumRevoExConfig.Enginebrake, 1);
    // The record keeps seconds and the file minutes: box 6 holds 5, so 300 here and "5" under
    // ARTime below.
    EXPECT_EQ(c.AccumRevoExConfig.ARTime, 300);
    EXPECT_EQ(accum("ARFlag"), "0");
    EXPECT_EQ(accum("Enginebrake"), "1");
    EXPECT_EQ(accum("ARSpeed"), "10");
    EXPECT_EQ(accum("ARTime"), "5");
    EXPECT_EQ(accum("AROver"), "5");
    EXPECT_EQ(login("DeadZoneRadius").toUtf8(), gpsKeysBefore);   // GPS keys are not written
    EXPECT_TRUE(login("OptLimit").isEmpty());
}

TEST_F(MeasurePageTest, GpsModelInsertsTheRowAndWritesTheLoginKeys)
{
    TheConfig().LoginInfo.SystemModel = 1;
    TheConfig().PreferenceConfig.SpdDist8 = true;
    // Written before open(), as the page reads this switch when it opens; 0 selects engineOnOff(1)
    // and locks the boxes that depend on it.
    SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QStringLiteral("EngineON_OFF_USE"),
                   QStringLiteral("0"));
    ASSERT_TRUE(TheDb().execute(QStringLiteral("DELETE FROM Preference")));
    open();
    // The first opening writes the event-button speed.
    EXPECT_EQ(login("OptLimitSpeed"), "3");
    EXPECT_EQ(page->edit(14)->text(), "3");
    EXPECT_EQ(page->spdDist()->text(), "8");
    EXPECT_FALSE(page->frame("frAccumRevo")->isVisible());
    EXPECT_TRUE(page->frame("frPreferenceOpt")->isVisible());
    EXPECT_FALSE(page->edit(14)->isVisible());
    EXPECT_TRUE(page->optLimit(0)->isChecked());
    EXPECT_TRUE(page->deadCircle(0)->isChecked());
    // No step of the test wrote these values, so they are the page's own defaults.
    EXPECT_EQ(boxTexts(9, 13), QStringList({"600", "10", "3", "300", "3600"}));
    // Engine on/off off: its boxes are locked, and saved as they stand.
    EXPECT_TRUE(page->engineOnOff(1)->isChecked());
    EXPECT_FALSE(page->edit(9)->isEnabled());
    EXPECT_FALSE(page->dispEventEngine()->isEnabled());

    // The hidden gesture on "不感帯" shows the non-evaluation frame.
    QTest::mouseClick(page->findChild<QLabel*>(QStringLiteral("lblEdit_0")), Qt::RightButton,
                      Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(page->frame("frDeadZoneRadius")->isVisible());

    page->optLimit(1)->click();
    // Selecting the second option turns HihyoukaCircle into 0; the first was selected for the 1 in
    // the record.
    page->deadCircle(1)->click();
    retype(page->edit(8), QStringLiteral("250"));
    leave(page->edit(8));
    page->ClickOk();
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_EQ(rows(), QStringList({"15,20,2,5,15,1,0"}));
    // OptLimit is stored as a word, unlike the switches below, which are stored as 0 or 1.
    EXPECT_EQ(login("OptLimit"), "True");
    EXPECT_EQ(login("DeadZoneRadius"), "250");
    EXPECT_EQ(login("HihyoukaCircle"), "0");
    EXPECT_EQ(login("EngineON_OFF_USE"), "0");
    EXPECT_EQ(login("NoRecSpan"), "600");
    EXPECT_EQ(login("ForceNoRecSpan"), "3600");
    EXPECT_EQ(login("DispEventEngine"), "1");
    EXPECT_EQ(login("DispEventIdling"), "0");
    EXPECT_EQ(login("OptLimitSpeed"), "3");
    // The congestion keys belong to the classic model and stay unwritten in this one.
    EXPECT_TRUE(accum("ARFlag").isEmpty());
    EXPECT_TRUE(TheConfig().PreferenceConfig.OptLimit);
    EXPECT_EQ(TheConfig().PreferenceConfig.DeadZoneRadius, 250);
}

TEST_F(MeasurePageTest, BoxesRefuseValuesAsTheirChecksSay)
{
    TheConfig().LoginInfo.SystemModel = 1;
    SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QStringLiteral("EngineON_OFF_USE"),
                   QStringLiteral("1"));
    open();
    EXPECT_TRUE(page->edit(9)->isEnabled());
    // Their hidden gestures show the engine frame and the event-button speed.
    const auto all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    QTest::mouseClick(page->frame("frPreference"), Qt::RightButton, all, QPoint(4, 4));
    EXPECT_TRUE(page->frame("frEngineOnOff")->isVisible());
    QTest::mouseClick(page->findChild<QLabel*>(QStringLiteral("lblOptLimit")), Qt::RightButton, all);
    EXPECT_TRUE(page->edit(14)->isVisible());
    // message is null where the old value comes back, or the new one is kept, without a word;
    // stays tells whether the box must still have the focus after leave().
    struct Case { int box; const char* typed; const char* shown; const char* message; bool stays; };
    // The cases run on one page, so their order counts. Box 9 is back at 600 after the first case,
    // and box 13 then refuses 600 because it must be greater than box 9. Box 11 takes 0, but the
    // range of box 14 starts at 1. Box 8 reports a 0 yet lets the focus go.
    const Case cases[] = {
        {9, "1", "600", "秒数は、[2～9999]の範囲で設定してください。", true},
        {12, "", "300", "秒数は、[2～9999]の範囲で設定してください。", true},
        {10, "256", "10", "速度は、[0～255]の範囲で設定してください。", true},
        {11, "0", "0", nullptr, false},
        {13, "600", "3600", "未記録時間帯検出時の最低時間間隔 ＜ 強制未記録時間帯検出時の最低時間間隔としてください。", true},
        {14, "0", "3", "速度は、[1～255]の範囲で設定してください。", true},
        {2, "", "20", nullptr, false},
        {2, "0", "20", nullptr, false},
        {3, "..", "5", nullptr, false},
        {8, "0", "500", "0 は設定できません。", false},
        {0, "2.5", "2.5", nullptr, false},
    };
    for (const Case& c : cases) {
        dialogs->entries.clear();
        QLineEdit* b = page->edit(c.box);
        retype(b, QString::fromUtf8(c.typed));
        leave(b);
        QCoreApplication::processEvents();
        EXPECT_EQ(b->text(), QString::fromUtf8(c.shown)) << c.box << " " << c.typed;
        if (c.message)
            EXPECT_EQ(dialogs->messages(), QStringList{QString::fromUtf8(c.message)}) << c.box << " " << c.typed;
        else
            EXPECT_TRUE(dialogs->messages().isEmpty()) << c.box << " " << c.typed;
        EXPECT_EQ(b->hasFocus(), c.stays) << c.box << " " << c.typed;
    }
    // The point is refused where seconds and speeds of GPS tracks are typed.
    retype(page->edit(9), QStringLiteral("1.5"));
    // The point is dropped as it is typed, so 1.5 arrives as 15; box 0 above takes 2.5 as it
    // stands.
    EXPECT_EQ(page->edit(9)->text(), "15");
}

TEST_F(MeasurePageTest, CancelWritesNothing)
{
    const QStringList before = rows();
    // Taken before open(), so the later comparison also covers anything the page might write on
    // opening in the classic model.
    const QByteArray file = readBytes(SettingsFilePath());
    open();
    page->accumRevoEx()->click();
    retype(page->edit(1), QStringLiteral("9"));
    leave(page->edit(1));
    page->ClickCancel();
    EXPECT_TRUE(page.isNull() || !page->isVisible());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(readBytes(SettingsFilePath()), file);
    EXPECT_EQ(TheConfig().PreferenceConfig.UnitTime, 2);
    EXPECT_EQ(TheConfig().AccumRevoExConfig.ARFlag, 1);
}

TEST_F(MeasurePageTest, AFailedSaveKeepsThePageOpenAndChangesNothing)
{
    // The page still opens, since its values come from TheConfig(); the missing table is met when
    // OK saves.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("DROP TABLE Preference")));
    const QByteArray file = readBytes(SettingsFilePath());
    open();
    retype(page->edit(2), QStringLiteral("30"));
    leave(page->edit(2));
    page->accumRevoEx()->click();
    page->ClickOk();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().startsWith(QStringLiteral("データ更新時にエラーが発生しました\n")));
    EXPECT_TRUE(page && page->isVisible());
    EXPECT_EQ(page->edit(2)->text(), "30");
    // The box keeps the typed 30, but the record and the file must not run ahead of a row that was
    // not saved.
    EXPECT_EQ(TheConfig().PreferenceConfig.SpeedLimit, 20);
    EXPECT_EQ(TheConfig().AccumRevoExConfig.ARFlag, 1);
    EXPECT_EQ(readBytes(SettingsFilePath()), file);
}
