// The custom tabulation dialog offscreen with recording workers: what each report kind hands
// over, the settings a ranking run writes for each vehicle-kind installation, the wave zone
// order, the numeric boxes and an unknown report kind.
#include "batch/FrmBatch.h"
#include "batch/FrmBatchWorkers.h"
#include "core/ConfigLoader.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The day the dialogs take as today. It lies inside June 2024, so the preset month runs from the
// 1st to the 30th.
const QDate kToday(2024, 6, 15);

// One call of the ranking worker. BikeMode is copied during the call because the dialog puts the
// global switch back afterwards, when it could no longer be seen.
struct RankingRun {
    BatchCondition Condition;
    BatchWaveSheetOptions Options;
    bool BikeMode = false;
};

// Fixture that replaces the three workers with recorders, one list per report kind, and points the
// settings store at a temporary folder. A test sets BBMode and stored settings before it builds
// the dialog, clicks, and then looks at the recorded lists, the scripted messages and the store.
class FrmBatchTest : public ::testing::Test {
protected:
    ScopedDialogService dialogs;
    QTemporaryDir settingsDir;
    QList<RankingRun> rankings;
    QList<BatchCondition> tripLists;
    QList<QPair<BatchCondition, QString>> buttonLists;

    // Values of the global configuration from before the test; TearDown writes them back so that
    // the order of the tests does not matter.
    bool excelBefore = false;
    qint16 bbModeBefore = 0;
    bool bikeBefore = false;
    qint32 modelBefore = 0;

    void SetUp() override
    {
        // The variable has to be set before InitSettingsLocation, which then places the store in
        // the temporary folder. Done the other way round, the test would work on whatever location
        // was in force before.
        qputenv("ZZ_SETTINGS_DIR", settingsDir.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        BatchDialogFrame::SetTodayFunction([] { return kToday; });
        GlobalConfig& c = TheConfig();
        excelBefore = c.ExcelAvailable;
        bbModeBefore = c.BBMode;
        bikeBefore = c.BusinessBikeMode;
        modelBefore = c.LoginInfo.SystemModel;
        c.ExcelAvailable = true;
        c.LoginInfo.SystemModel = 1;   // a model that knows motorcycles
        FrmBatchWorkers& w = TheFrmBatchWorkers();
        // The inner c is the worker's condition and hides the configuration reference of the same
        // name, which is why the switch is read through TheConfig().
        w.RankingSheet = [this](BatchCondition& c, const BatchWaveSheetOptions& o, clsAlarmLong*, clsAlarmLong*) {
            rankings.append({c, o, TheConfig().BusinessBikeMode});
        };
        w.DriverTripList = [this](BatchCondition& c, clsAlarmLong*, clsAlarmLong*) { tripLists.append(c); };
        w.DriverButtonList = [this](BatchCondition& c, clsAlarmLong*, clsAlarmLong*, const QString& text) {
            buttonLists.append({c, text});
        };
    }
    void TearDown() override
    {
        TheFrmBatchWorkers() = DefaultFrmBatchWorkers();
        GlobalConfig& c = TheConfig();
        c.ExcelAvailable = excelBefore;
        c.BBMode = bbModeBefore;
        c.LoginInfo.SystemModel = modelBefore;
        c.BusinessBikeMode = bikeBefore;
        LoadWaveConfig();
        BatchDialogFrame::SetTodayFunction(nullptr);
        // The variable goes first, so the second call settles the location without the test's
        // folder.
        qunsetenv("ZZ_SETTINGS_DIR");
        InitSettingsLocation();
    }

    // Texts of the dialogs shown since entries was last cleared, in the order they appeared.
    // Comparing the whole list also catches an extra message.
    QStringList messages()
    {
        QStringList texts;
        for (const auto& e : dialogs->entries)
            texts << e.text;
        return texts;
    }
    // Reads the store directly instead of asking the dialog. A key that was not written comes back
    // as an empty string, which is how the tests recognise "not written".
    static QString ranking(const char* key)
    {
        return GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Ranking"), QString::fromLatin1(key));
    }
    // Puts a value in place as if an earlier run had left it; it must be called before the dialog
    // is built and shown.
    static void store(const char* key, int value)
    {
        SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Ranking"), QString::fromLatin1(key), value);
    }
    template <typename T>
    static T* child(const FrmBatch& dialog, const char* name)
    {
        // The lookup uses the object name and the widget type together. The check is an EXPECT
        // because the ASSERT macros return without a value and cannot stand in a function that
        // returns a pointer.
        T* w = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void click(const FrmBatch& dialog, const char* name)
    {
        // Looks the widget up by the common base class, so the same helper serves push buttons,
        // check boxes and radio buttons. On a check box a click toggles, so its effect depends on
        // the state before.
        QTest::mouseClick(child<QAbstractButton>(dialog, name), Qt::LeftButton);
    }
};

}   // namespace

TEST_F(FrmBatchTest, RankingRunWritesTheSettingsOfTheVehicleKindsAndRestoresTheBikeSwitch)
{
    // bbMode 0 stands for the standard kind alone, 1 for motorcycles alone and 2 for both, where
    // the radio buttons choose which kind a run covers.
    struct Case {
        qint16 bbMode;
        bool chooseBikes;
        bool bikeDuringRun;
        QStringList writtenZones;   // the zone keys written with the boxes' values
    };
    // An empty value after the equals sign means the key must stay unwritten. With mode 1 the
    // first two boxes, 8 and 12, go to the BB keys. With mode 2 both pairs are written whichever
    // kind was chosen, the BB keys then from boxes 3 and 4.
    const QList<Case> cases{
        {0, false, false, {"WaveZoneSafety=8", "WaveZoneNormal=12", "WaveZoneSafetyBB=", "WaveZoneNormalBB="}},
        {1, false, true, {"WaveZoneSafety=", "WaveZoneNormal=", "WaveZoneSafetyBB=8", "WaveZoneNormalBB=12"}},
        {2, false, false, {"WaveZoneSafety=8", "WaveZoneNormal=12", "WaveZoneSafetyBB=5", "WaveZoneNormalBB=25"}},
        {2, true, true, {"WaveZoneSafety=8", "WaveZoneNormal=12", "WaveZoneSafetyBB=5", "WaveZoneNormalBB=25"}},
    };
    for (const Case& k : cases) {
        // Gives every row its own number in a failure message: the rows with mode 2 become 20 and
        // 21.
        SCOPED_TRACE(k.bbMode * 10 + k.chooseBikes);
        // A new empty folder for each pass. Without it the 8, 12 and 50 stored by the pass before
        // would appear in place of the defaults 10, 15 and 100.
        QTemporaryDir fresh;
        qputenv("ZZ_SETTINGS_DIR", fresh.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        TheConfig().BBMode = k.bbMode;
        // The starting value the run has to come back to; rows two and four need true during the
        // run and false again after it.
        TheConfig().BusinessBikeMode = false;
        rankings.clear();

        FrmBatch dialog;
        dialog.SetMode(1);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("波状運転指数ランキング印刷"));
        EXPECT_EQ(child<QLabel>(dialog, "lblTitle")->text(), QStringLiteral("波状運転指数ランキングを印刷します"));
        // Nothing stored yet: the defaults.
        EXPECT_EQ(dialog.txtEdit(0)->text(), QStringLiteral("10"));
        EXPECT_EQ(dialog.txtEdit(1)->text(), QStringLiteral("15"));
        EXPECT_EQ(dialog.txtEdit(2)->text(), QStringLiteral("100"));
        EXPECT_EQ(child<QLabel>(dialog, "LabelZN")->text(), QStringLiteral("10～"));
        EXPECT_EQ(child<QRadioButton>(dialog, "OptBB_1")->isVisible(), k.bbMode == 2);
        EXPECT_FALSE(dialog.txtEdit(3)->isVisible());

        // Boxes 0 and 1 are the standard pair, box 2 is the distance unit, boxes 3 and 4 are the
        // motorcycle pair. The last two are filled even where they are hidden, so a run that
        // stored 5 and 25 in the wrong mode would show up in the zone keys.
        dialog.txtEdit(0)->setText(QStringLiteral("8"));
        dialog.txtEdit(1)->setText(QStringLiteral("12"));
        dialog.txtEdit(2)->setText(QStringLiteral("50"));
        dialog.txtEdit(3)->setText(QStringLiteral("5"));
        dialog.txtEdit(4)->setText(QStringLiteral("25"));
        if (k.chooseBikes) {
            // Choosing motorcycles swaps the visible pair, and the label for the start of the
            // normal zone follows the pair on view: 5 from box 3 instead of 8 from box 0.
            click(dialog, "OptBB_1");
            EXPECT_TRUE(dialog.txtEdit(3)->isVisible());
            EXPECT_FALSE(dialog.txtEdit(0)->isVisible());
            EXPECT_EQ(child<QLabel>(dialog, "LabelZN")->text(), QStringLiteral("5～"));
        }
        // Both boxes start checked because nothing is stored, so one click clears each. The other
        // two switches stay on, which lets the checks tell the four flags apart.
        click(dialog, "chkAddLine");           // cleared: 0
        click(dialog, "chkTaniKyoriDeAcc");    // cleared: 0
        click(dialog, "cmdPrint");

        EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
        // Exactly one run, checked before the reference below is taken from the list.
        ASSERT_EQ(rankings.size(), 1);
        const RankingRun& run = rankings[0];
        EXPECT_EQ(run.BikeMode, k.bikeDuringRun);
        EXPECT_FALSE(TheConfig().BusinessBikeMode);   // restored after the run
        EXPECT_EQ(run.Condition.BelongID, 0);
        EXPECT_EQ(run.Condition.RangeKind, 0);
        // The preset month of the fixed day, from midnight on 1 June to the last second of 30
        // June.
        EXPECT_EQ(run.Condition.FromDate, QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
        EXPECT_EQ(run.Condition.ToDate, QDateTime(QDate(2024, 6, 30), QTime(23, 59, 59)));
        // The options carry boxes 0 and 1 in all four rows, also in the last one, where
        // motorcycles were chosen; the values 5 and 25 reach only the stored keys.
        EXPECT_EQ(run.Options.WaveZoneSafety, 8);
        EXPECT_EQ(run.Options.WaveZoneNormal, 12);
        EXPECT_EQ(run.Options.TaniKyori, 50);
        EXPECT_FALSE(run.Options.AddLine);
        EXPECT_TRUE(run.Options.BackColor);

        // Key and value are joined so that one comparison covers the four keys, including those
        // that have to be empty.
        QStringList zones;
        for (const char* key : {"WaveZoneSafety", "WaveZoneNormal", "WaveZoneSafetyBB", "WaveZoneNormalBB"})
            zones << QStringLiteral("%1=%2").arg(QString::fromLatin1(key), ranking(key));
        EXPECT_EQ(zones, k.writtenZones);
        EXPECT_EQ(ranking("Tanikyori"), QStringLiteral("50"));
        EXPECT_EQ(ranking("BackColorFlg"), QStringLiteral("1"));
        EXPECT_EQ(ranking("AddLineFlg"), QStringLiteral("0"));
        EXPECT_EQ(ranking("TaniKyoriAccFlg"), QStringLiteral("1"));
        EXPECT_EQ(ranking("TaniKyoriDeAccFlg"), QStringLiteral("0"));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);   // the dialog closes after its run
    }
}

TEST_F(FrmBatchTest, StoredSettingsFillTheBoxesAndTheSwitchesDisableTheirBoxes)
{
    TheConfig().BBMode = 2;
    // Every value differs from its default, so a box that ignored the store would be noticed.
    store("WaveZoneSafety", 7);
    store("WaveZoneNormal", 9);
    store("WaveZoneSafetyBB", 20);
    store("WaveZoneNormalBB", 30);
    store("Tanikyori", 250);
    store("BackColorFlg", 0);
    store("AddLineFlg", 0);
    store("TaniKyoriAccFlg", 0);
    store("TaniKyoriDeAccFlg", 0);
    FrmBatch dialog;
    dialog.SetMode(1);
    dialog.show();
    QStringList texts;
    // The order is by box index, not by key: the distance unit 250 stands between the standard
    // pair and the motorcycle pair.
    for (int i = 0; i < 5; ++i)
        texts << dialog.txtEdit(i)->text();
    EXPECT_EQ(texts, (QStringList{"7", "9", "250", "20", "30"}));
    EXPECT_EQ(child<QLabel>(dialog, "LabelZN")->text(), QStringLiteral("7～"));
    // Boxes 0 and 1 depend on the colour and line switches, box 2 on the two distance switches.
    // All four are stored as 0 here, so the three boxes are disabled.
    EXPECT_FALSE(dialog.txtEdit(0)->isEnabled());
    EXPECT_FALSE(dialog.txtEdit(1)->isEnabled());
    EXPECT_FALSE(dialog.txtEdit(2)->isEnabled());
    EXPECT_TRUE(dialog.txtEdit(3)->isEnabled());
    // One switch of a pair is enough to enable its boxes: the line switch is still off here, and
    // below the acceleration switch is still off.
    click(dialog, "chkBackColor");
    EXPECT_TRUE(dialog.txtEdit(0)->isEnabled());
    EXPECT_TRUE(dialog.txtEdit(1)->isEnabled());
    click(dialog, "chkTaniKyoriDeAcc");
    EXPECT_TRUE(dialog.txtEdit(2)->isEnabled());
}

// The zone labels show the zones' colours, stored blue-green-red (&H00FFFFCC& safety, &H00CCFFFF&
// normal): light cyan and light yellow, as the ranking sheet fills its zones.
TEST_F(FrmBatchTest, ZoneLabelsAreLightCyanAndLightYellow)
{
    FrmBatch dialog;
    dialog.SetMode(1);
    dialog.show();
    // Takes the colour from the painted label and not from its palette, so a colour that is set
    // but not drawn would fail. The name comes in lower case as "#rrggbb", hence toUpper.
    const auto colour = [&](const char* name) {
        return child<QLabel>(dialog, name)->grab().toImage().pixelColor(1, 1).name(QColor::HexRgb).toUpper();
    };
    // In 00FFFFCC blue is FF, green FF and red CC, which reads #CCFFFF in red-green-blue order.
    // 00CCFFFF gives #FFFFCC in the same way.
    EXPECT_EQ(colour("Label1"), QStringLiteral("#CCFFFF"));
    EXPECT_EQ(colour("Label2"), QStringLiteral("#FFFFCC"));
}

TEST_F(FrmBatchTest, WaveZonesOutOfOrderStopTheRunAndWriteNothing)
{
    const QString zoneMessage = QStringLiteral("波状ゾーン値は、\nセーフティーゾーン＜ノーマルゾーンとしてください。");
    {
        TheConfig().BBMode = 0;
        FrmBatch dialog;
        dialog.SetMode(1);
        dialog.show();
        // Equal values are the boundary case: the safety value must be strictly below the normal
        // value, so 15 and 15 is refused.
        dialog.txtEdit(0)->setText(QStringLiteral("15"));
        dialog.txtEdit(1)->setText(QStringLiteral("15"));
        click(dialog, "cmdPrint");
        EXPECT_EQ(messages(), QStringList{zoneMessage});
        EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Warning);
        EXPECT_TRUE(rankings.isEmpty());
        // The check comes before anything is stored; a refused run leaves no half-written
        // settings.
        EXPECT_TRUE(ranking("WaveZoneSafety").isEmpty());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(child<QPushButton>(dialog, "cmdPrint")->isEnabled());

        // Without colours and lines the pair is disabled and not checked.
        dialogs->entries.clear();
        // Both switches start on, so these clicks turn them off. The pair still holds 15 and 15,
        // yet the run now goes through.
        click(dialog, "chkBackColor");
        click(dialog, "chkAddLine");
        click(dialog, "cmdPrint");
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(rankings.size(), 1);
    }
    {
        // Both kinds, "BBのみ": the motorcycle pair 20 and 15 is refused though 10 and 15 are in order.
        TheConfig().BBMode = 2;
        // The message and run lists live as long as the test, so they are emptied before the
        // second block counts again.
        dialogs->entries.clear();
        rankings.clear();
        FrmBatch dialog;
        dialog.SetMode(1);
        dialog.show();
        dialog.txtEdit(3)->setText(QStringLiteral("20"));
        dialog.txtEdit(4)->setText(QStringLiteral("15"));
        click(dialog, "OptBB_1");
        click(dialog, "cmdPrint");
        EXPECT_EQ(messages(), QStringList{zoneMessage});
        EXPECT_TRUE(rankings.isEmpty());
        // "標準のみ" checks the standard pair, which is in order.
        dialogs->entries.clear();
        // The motorcycle boxes still hold 20 and 15. The run succeeds because the check looks at
        // the pair of the chosen kind alone.
        click(dialog, "OptBB_0");
        click(dialog, "cmdPrint");
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(rankings.size(), 1);
    }
}

TEST_F(FrmBatchTest, NumericBoxesTakeDigitsOnlyAndRefuseZero)
{
    TheConfig().BBMode = 0;
    FrmBatch dialog;
    dialog.SetMode(1);
    dialog.show();
    // Focus changes and hasFocus need an active window. Without these two lines the boxes would
    // not get the focus events that start their checks.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QLineEdit* unit = dialog.txtEdit(2);
    QLineEdit* safety = dialog.txtEdit(0);

    // Zero: the message, the previous value back, the focus kept.
    unit->setFocus();
    // Gaining the focus selects the whole text, so the next key replaces it. Otherwise typing 0
    // after 100 would give 1000, a valid number, and the refusal could not be tested.
    EXPECT_EQ(unit->selectedText(), QStringLiteral("100"));
    QTest::keyClicks(unit, QStringLiteral("0"));
    safety->setFocus();
    // Lets posted events run before the result is read, since the box takes the focus back after
    // the message.
    QApplication::processEvents();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("1以上の数値を入力してください。")});
    EXPECT_EQ(unit->text(), QStringLiteral("100"));
    EXPECT_TRUE(unit->hasFocus());

    // An empty box is refused the same way; leading zeros go; a full stop or a letter never enters.
    dialogs->entries.clear();
    // The value to return to is still 100, because the refused 0 was never accepted.
    unit->clear();
    safety->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(unit->text(), QStringLiteral("100"));
    unit->setFocus();
    unit->clear();
    // Of the five keys the stop and the letter are dropped, leaving 0, 0 and 7. The zeros stay
    // while the box has the focus and go when it is left, so 007 becomes 7.
    QTest::keyClicks(unit, QStringLiteral("0.0a7"));
    EXPECT_EQ(unit->text(), QStringLiteral("007"));
    safety->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(unit->text(), QStringLiteral("7"));
    // Still the one message from the empty box: 7 is valid and adds none.
    EXPECT_EQ(messages().size(), 1);

    // A new safety value moves the start of the normal zone.
    safety->selectAll();
    // The typed 06 replaces the old value and is tidied to 6 on leaving; the label is then built
    // from the tidied number.
    QTest::keyClicks(safety, QStringLiteral("06"));
    unit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(safety->text(), QStringLiteral("6"));
    EXPECT_EQ(child<QLabel>(dialog, "LabelZN")->text(), QStringLiteral("6～"));
    // Enter in a refused box shows the message and runs nothing.
    dialogs->entries.clear();
    // The last accepted value is 7 now, so that is what the refused 0 must fall back to, no longer
    // the 100 of the start.
    unit->selectAll();
    QTest::keyClicks(unit, QStringLiteral("0"));
    QTest::keyClick(unit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("1以上の数値を入力してください。")});
    EXPECT_TRUE(rankings.isEmpty());
    EXPECT_EQ(unit->text(), QStringLiteral("7"));
}

TEST_F(FrmBatchTest, DriverListsTakeAMonthAndADriver)
{
    // Only the tests that read offices and drivers open a database, so it is local here and not
    // part of the fixture.
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    for (const char* sql : {"INSERT INTO Belongs (ID,Name) VALUES (30000,'East')",
                            "INSERT INTO Drivers (ID,Name,BelongID) VALUES (7,'Sato',30000)",
                            "INSERT INTO Drivers (ID,Name,BelongID) VALUES (9,'Ito',30000)"})
        ASSERT_TRUE(TheDb().execute(QString::fromUtf8(sql))) << sql;
    {
        FrmBatch dialog;
        // Kind 2 takes a driver and a single month: the office list, the choice of a free period
        // and the ranking's settings frame disappear, while the wave choice in Frame2 stays.
        dialog.SetMode(2);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("乗務員別運行一覧表印刷"));
        EXPECT_FALSE(child<QComboBox>(dialog, "cmbBelong")->isVisible());
        EXPECT_FALSE(child<QRadioButton>(dialog, "optDate_1")->isVisible());
        EXPECT_FALSE(child<QWidget>(dialog, "Frame3")->isVisible());
        EXPECT_TRUE(child<QLabel>(dialog, "Lbl_MonthOut")->isVisible());
        EXPECT_TRUE(child<QWidget>(dialog, "Frame2")->isVisible());
        auto* driver = child<QComboBox>(dialog, "cmbDriver");
        ASSERT_TRUE(driver->isVisible());
        // The two drivers and the entry for all drivers, which carries 0.
        ASSERT_EQ(driver->count(), 3);   // all offices' drivers
        // Found by driver ID, so the test does not depend on how the list is sorted.
        driver->setCurrentIndex(driver->findData(9));
        // February of a leap year, which makes the end of the period the 29th.
        child<QDateEdit>(dialog, "dtMonth")->setDate(QDate(2024, 2, 1));
        click(dialog, "optWave_1");
        click(dialog, "cmdPrint");
        ASSERT_EQ(tripLists.size(), 1);
        const BatchCondition& c = tripLists[0];
        EXPECT_EQ(c.DriverID, 9);
        EXPECT_EQ(c.WaveKind, 1);
        EXPECT_EQ(c.RangeKind, 0);
        EXPECT_EQ(c.BelongID, 0);
        EXPECT_EQ(c.ShowTimes, 0);
        EXPECT_EQ(c.FromDate, QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
        EXPECT_EQ(c.ToDate, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
        EXPECT_TRUE(ranking("Tanikyori").isEmpty());   // only a ranking run writes settings
    }
    {
        FrmBatch dialog;
        // Kind 3 has no wave choice, so the condition must hand over 0 for it.
        dialog.SetMode(3);
        dialog.show();
        EXPECT_EQ(child<QLabel>(dialog, "lblTitle")->text(), QStringLiteral("乗務員別ボタン一覧を印刷します"));
        EXPECT_FALSE(child<QWidget>(dialog, "Frame2")->isVisible());
        click(dialog, "cmdPrint");
        ASSERT_EQ(buttonLists.size(), 1);
        EXPECT_EQ(buttonLists[0].first.DriverID, 0);   // "全乗務員"
        EXPECT_EQ(buttonLists[0].first.WaveKind, 0);
        EXPECT_TRUE(buttonLists[0].second.isEmpty());
        // The recorded lists span the blocks: the one trip list of the first block must still be
        // the only one, which shows that the button list went to its own worker alone.
        EXPECT_TRUE(tripLists.size() == 1 && rankings.isEmpty());
    }
    {
        // The ranking hands over the chosen office.
        FrmBatch dialog;
        dialog.SetMode(1);
        dialog.show();
        auto* belong = child<QComboBox>(dialog, "cmbBelong");
        belong->setCurrentIndex(belong->findData(30000));
        click(dialog, "cmdPrint");
        ASSERT_EQ(rankings.size(), 1);
        // The ranking gets the ID and the name of the chosen entry; the driver stays 0, as this
        // kind offers none.
        EXPECT_EQ(rankings[0].Condition.BelongID, 30000);
        EXPECT_EQ(rankings[0].Condition.BelongName, QStringLiteral("East"));
        EXPECT_EQ(rankings[0].Condition.DriverID, 0);
    }
    TheDb().close();
}

TEST_F(FrmBatchTest, AnUnknownReportKindLeavesOnlyCancel)
{
    // 4 is a kind the dialog does not know. 0 stands for a dialog on which SetMode was not called
    // at all; both must end in the same state.
    for (int mode : {4, 0}) {
        FrmBatch dialog;
        if (mode)
            dialog.SetMode(mode);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("帳票指定エラー"));
        EXPECT_EQ(child<QLabel>(dialog, "lblTitle")->text(), QStringLiteral("帳票指定エラー"));
        EXPECT_FALSE(child<QPushButton>(dialog, "cmdPrint")->isEnabled());
        EXPECT_FALSE(child<QComboBox>(dialog, "cmbBelong")->isEnabled());
        EXPECT_FALSE(child<QDateEdit>(dialog, "dtMonth")->isEnabled());
        EXPECT_FALSE(child<QWidget>(dialog, "Frame3")->isVisible());
        // A disabled button ignores the click, so none of the three recorders may have an entry.
        click(dialog, "cmdPrint");
        EXPECT_TRUE(rankings.isEmpty() && tripLists.isEmpty() && buttonLists.isEmpty());
        click(dialog, "cmdCancel");
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(FrmBatchTest, TheRealWorkersRunOnAnEmptyDatabase)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    // Takes out the recorders that SetUp installed, so the clicks reach the program's own workers.
    TheFrmBatchWorkers() = DefaultFrmBatchWorkers();
    // Each worker tells the operator why nothing was written, and the dialog closes.
    const QStringList expected{QStringLiteral("評価基準テンプレートがありません。"), QStringLiteral("運行データがありません。"),
                               QStringLiteral("該当データがありません。")};
    // The kinds count from 1 and the expected texts from 0, hence mode - 1 below.
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        dialogs->entries.clear();
        FrmBatch dialog;
        dialog.SetMode(mode);
        dialog.show();
        click(dialog, "cmdPrint");
        EXPECT_EQ(messages(), QStringList{expected[mode - 1]});
        // The dialog closes as after a successful run, although the worker only gave its message.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    TheDb().close();
}
