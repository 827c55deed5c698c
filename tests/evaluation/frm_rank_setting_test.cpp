// The rank settings window offscreen: markers dragged with the mouse, the hidden share
// frames, the share boxes, OK storing the Rank row and MonCalc, and a save that fails.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "evaluation/EvaluationWindows.h"
#include "evaluation/FrmRankSetting.h"
#include "evaluation/RankBarWidget.h"
#include "settings/AdminMenuNodes.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the real settings window through synthetic mouse and key events, against a scratch
// settings store and a test database. SetUp gives the configuration, the threshold table and the
// Rank row known values; each test then opens the window, acts on its controls and compares three
// places: the database row, the in-memory globals and the stored settings. Those globals are
// shared by the whole process, so TearDown puts them back after closing the window. Bands are 4800
// twips for the full scale, and a band's width is (1 - threshold) × 4800, so 0.9 shows as 480.
class FrmRankSettingTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        ScratchSettingsTest::SetUp();
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        // 0.55 differs from the 0.9 given to every item in memory below, so a test can tell
        // whether the stop item's value came from the row or from the table.
        ASSERT_TRUE(TheDb().execute("UPDATE Rank SET RevPkExPoint=0.55 WHERE ID=1"));
        TheConfig() = GlobalConfig{};
        TheConfig().TensuHaibun01 = 50;
        TheConfig().TensuHaibun02 = 50;
        TheConfig().TaniKyori = 100;
        RankThresholdTable& t = TheRankThresholds();
        t = RankThresholdTable{};
        // These four values give bands of 480, 960, 1440 and 1920 twips, the starting widths the
        // drag tests count from.
        for (int i = 0; i < kRankItemCount; ++i)
            t.Item(i) = {0.9f, 0.8f, 0.7f, 0.6f};
        t.DefaultCriterionID = QStringLiteral("MODEL_GPS");
    }
    void TearDown() override
    {
        // The window goes first, while the database and the globals it works with still exist. If
        // it has already deleted itself the QPointer is null, and deleting null does nothing.
        delete window.data();
        TheDb().close();
        TheRankThresholds() = RankThresholdTable{};
        TheConfig() = GlobalConfig{};
        // One test registers the evaluation forms, so the registry and the settings pages are
        // emptied for the next one.
        WindowRegistry::Reset();
        ResetSettingsPages();
        ScratchSettingsTest::TearDown();
    }
    // Waits until the window is active, because the focus checks and key clicks depend on it. The
    // pointer is overwritten, so a test that opens a second window deletes the first one
    // beforehand.
    FrmRankSetting* open()
    {
        window = new FrmRankSetting;
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }
    RankBarWidget* editor() { return window->Editor(); }
    // Presses a marker, moves the pointer to the given editor x (twips) and, unless told
    // otherwise, releases it there.
    void drag(int index, double toTwipX, bool release = true)
    {
        RankBarWidget* e = editor();
        const QPoint from = e->MarkerCentre(index);
        QTest::mousePress(e, Qt::LeftButton, Qt::NoModifier, from);
        const QPointF to(e->ToPixels(toTwipX, 0).x(), from.y());
        // The move is built by hand with the left button in its button state, so the editor sees a
        // drag; sendEvent handles it before returning. The y of the marker is kept, so only the
        // horizontal position changes.
        QMouseEvent move(QEvent::MouseMove, to, e->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e, &move);
        if (release)
            QTest::mouseRelease(e, Qt::LeftButton, Qt::NoModifier, to.toPoint());
    }
    // Markers are numbered four to an item, with k running 0 to 3 for Ex, A, B and C; RankWave60
    // with k = 1 is the band saved as Wave60APoint.
    int width(int item, int k) { return editor()->Editor().BandWidth(4 * item + k); }
    // The column name is put into the SQL text because a bound parameter can't stand for a name;
    // callers pass literals.
    double column(const QString& name)
    {
        return TheDb().scalar(QStringLiteral("SELECT %1 FROM Rank WHERE ID=1").arg(name)).toDouble();
    }
    template <class T> T* child(const char* name) { return window->findChild<T*>(QLatin1String(name)); }
    void gesture(Qt::KeyboardModifiers modifiers)
    {
        QTest::mouseClick(child<QGroupBox>("frOption"), Qt::LeftButton, modifiers, QPoint(4, 4));
    }
    // Tab moves the focus out as a user would, which sets off the box's own checks. Events are
    // processed before and after, so focus changes have taken effect when the caller looks at the
    // result.
    void leave(QLineEdit* box)
    {
        box->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Selecting everything first makes the typed keys replace the old text. Real key clicks are
    // used because they pass through the box's input filtering.
    void retype(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        QCoreApplication::processEvents();
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    TestDb testDb_;
    // Turns null by itself when the window is deleted, which is why tests ask for null or hidden
    // after a closing button.
    QPointer<FrmRankSetting> window;
    ScopedDialogService dialogs;
};

} // namespace

TEST_F(FrmRankSettingTest, DraggedMarkersAreSavedWithMonCalc)
{
    open();
    EXPECT_EQ(width(RankWave80, 0), 480);

    // Past the left end: 100 %, shown while held.
    drag(4 * RankWave80 + 0, -3000, false);
    EXPECT_EQ(editor()->PercentText(), QStringLiteral("100%"));
    QTest::mouseRelease(editor(), Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
    EXPECT_EQ(editor()->PercentText(), QString());
    EXPECT_EQ(width(RankWave80, 0), 0);
    // Past the right end: 0 %; the others are pushed along.
    drag(4 * RankWave60 + 1, 20000);
    // A at the right end is 4800 wide, and B and C can't be narrower than A, so they end there
    // too. Ex lies on the other side and keeps 480.
    EXPECT_EQ(width(RankWave60, 1), 4800);
    EXPECT_EQ(width(RankWave60, 2), 4800);
    EXPECT_EQ(width(RankWave60, 3), 4800);
    EXPECT_EQ(width(RankWave60, 0), 480);

    // Ex dragged past B takes A and B along; C stays further right.
    drag(4 * RankWave40 + 0, RankBar::Left + 1700);
    // Ex lands near 1700, beyond A at 960 and B at 1440 but short of C at 1920. The exact width
    // depends on rounding to pixels, hence the comparison with its neighbours.
    EXPECT_GT(width(RankWave40, 0), 1440);
    EXPECT_EQ(width(RankWave40, 1), width(RankWave40, 0));
    EXPECT_EQ(width(RankWave40, 2), width(RankWave40, 0));
    EXPECT_EQ(width(RankWave40, 3), 1920);
    // C dragged past Ex takes all three.
    drag(4 * RankWave20 + 3, RankBar::Left + 200);
    EXPECT_LT(width(RankWave20, 3), 480);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(width(RankWave20, k), width(RankWave20, 3));

    // A band 1000 twips wide is saved as 0.79.
    editor()->Editor().SetBandWidth(4 * RankSpdLo + 2, 1000);
    child<QCheckBox>("chkMonthCalc")->setChecked(true);
    QTest::mouseClick(child<QPushButton>("cmdExec_1"), Qt::LeftButton);

    ASSERT_EQ(dialogs->messages(), QStringList{QStringLiteral("セーブが終了しました。")});
    // Closing may hide the window or delete it; both count as closed.
    EXPECT_TRUE(window.isNull() || window->isHidden());
    EXPECT_NEAR(column("Wave80ExPoint"), 1.0, 1e-6);
    EXPECT_NEAR(column("Wave60APoint"), 0.0, 1e-6);
    EXPECT_NEAR(column("Wave60ExPoint"), 0.9, 1e-6);
    EXPECT_NEAR(column("Wave40APoint"), column("Wave40ExPoint"), 1e-6);
    EXPECT_NEAR(column("Wave40CPoint"), 0.6, 1e-6);
    EXPECT_NEAR(column("SpdLoBPoint"), 0.79, 1e-6);
    EXPECT_NEAR(column("RevPkExPoint"), 0.55, 1e-6);   // no temporary-stop checking: untouched
    EXPECT_FLOAT_EQ(TheRankThresholds().SpdLo.B, 0.79f);
    EXPECT_TRUE(TheConfig().PreferenceConfig.MonCalc);
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "MonCalc", ""), QStringLiteral("True"));
    // The share frames were never revealed in this run, and the save leaves their settings
    // unwritten.
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "TensuHaibun01", "<none>"), QStringLiteral("<none>"));
}

TEST_F(FrmRankSettingTest, ThresholdsShowAsBandsAndTheStopRowFollowsTheSwitch)
{
    TheRankThresholds().Wave.Ex = 0.79f;
    open();
    // (1 - 0.79) × 4800 = 1008.
    EXPECT_EQ(width(RankWave, 0), 1008);
    EXPECT_FALSE(editor()->StopRow());
    EXPECT_EQ(editor()->Editor().LastItem(), RankTotal);
    delete window.data();

    // Classic model with temporary-stop checking: item 9 comes from the row, and is saved.
    TheConfig().UseTemporarilyStop = true;
    open();
    EXPECT_TRUE(editor()->StopRow());
    EXPECT_EQ(width(RankRevPk, 0), BandWidthForThreshold(0.55f));
    QTest::mouseClick(child<QPushButton>("cmdExec_1"), Qt::LeftButton);
    EXPECT_NEAR(column("RevPkExPoint"), 0.55, 1e-6);
    EXPECT_NEAR(column("RevPkAPoint"), 0.8, 1e-6);
    delete window.data();

    // Logger model, motorcycle bands: captions from the band limits.
    TheConfig().UseTemporarilyStop = false;
    TheConfig().LoginInfo.SystemModel = 1;
    TheConfig().BBMode = 1;
    TheConfig().SpeedBandLimits = {10, 20, 30, 40, 50};
    open();
    // The first two limits bound the lowest band, 10 to 20, and the open-ended top band starts at
    // the fourth limit, 40.
    EXPECT_EQ(editor()->Caption(RankWave20), QStringLiteral("10～20km/h"));
    EXPECT_EQ(editor()->Caption(RankWave80), QStringLiteral("40km/h以上"));
    EXPECT_EQ(editor()->Caption(RankWave), QStringLiteral("総 合"));
}

TEST_F(FrmRankSettingTest, HiddenShareFramesAndTheirBoxes)
{
    open();
    auto* hiritu = child<QGroupBox>("frHiritu");
    auto* tani = child<QGroupBox>("FrTani");
    EXPECT_TRUE(hiritu->isHidden());
    gesture(Qt::ControlModifier);   // not the gesture
    EXPECT_TRUE(hiritu->isHidden());
    gesture(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(hiritu->isHidden());
    EXPECT_FALSE(tani->isHidden());

    auto* share0 = child<QLineEdit>("TextEdit_0");
    auto* share1 = child<QLineEdit>("TextEdit_1");
    auto* unit = child<QLineEdit>("TextEdit_2");
    EXPECT_EQ(share0->text(), QStringLiteral("50"));
    EXPECT_EQ(unit->text(), QStringLiteral("100"));

    retype(share0, QStringLiteral("3x0"));   // letters are dropped
    EXPECT_EQ(share0->text(), QStringLiteral("30"));
    leave(share0);
    // The two shares add up to 100, so leaving one box with 30 sets the other to 70.
    EXPECT_EQ(share1->text(), QStringLiteral("70"));
    EXPECT_TRUE(dialogs->entries.isEmpty());

    retype(share0, QStringLiteral("0"));
    leave(share0);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("空欄または0は設定できません。")});
    // A refused entry gives way to the last accepted value, and the focus returns to the box.
    EXPECT_EQ(share0->text(), QStringLiteral("30"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(share0->hasFocus());

    dialogs->entries.clear();
    // 100 would leave 0 for the other share, so the old value comes back, this time without a
    // message.
    retype(share0, QStringLiteral("100"));
    leave(share0);
    EXPECT_EQ(share0->text(), QStringLiteral("30"));
    EXPECT_TRUE(dialogs->entries.isEmpty());

    retype(unit, QStringLiteral("250"));
    leave(unit);
    QTest::mouseClick(child<QPushButton>("cmdExec_1"), Qt::LeftButton);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("セーブが終了しました。")});
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "TensuHaibun01", ""), QStringLiteral("30"));
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "TensuHaibun02", ""), QStringLiteral("70"));
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "TaniKyori", ""), QStringLiteral("250"));
    EXPECT_EQ(TheConfig().TensuHaibun01, 30);
}

TEST_F(FrmRankSettingTest, WithoutTheRankRowTheFailureShowsAndNothingChanges)
{
    ASSERT_TRUE(TheDb().execute("DELETE FROM Rank"));
    open();
    // Changes a threshold first: had the failed save reached memory, Total.Ex would be 1.0 instead
    // of 0.9 below.
    drag(4 * RankTotal + 0, -3000);
    child<QCheckBox>("chkMonthCalc")->setChecked(true);
    QTest::mouseClick(child<QPushButton>("cmdExec_1"), Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("UpDateRankData でエラーが発生しました\n")));
    EXPECT_FALSE(window->isHidden());   // stays open
    EXPECT_FLOAT_EQ(TheRankThresholds().Total.Ex, 0.9f);
    EXPECT_FALSE(TheConfig().PreferenceConfig.MonCalc);
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "MonCalc", "<none>"), QStringLiteral("<none>"));

    // Cancel closes without storing.
    QTest::mouseClick(child<QPushButton>("cmdExec_0"), Qt::LeftButton);
    EXPECT_TRUE(window.isNull() || window->isHidden());
}

TEST_F(FrmRankSettingTest, TheSettingsTreeOpensIt)
{
    RegisterEvaluationForms();
    ASSERT_TRUE(HasSettingsPage(QStringLiteral("frmRankSetting")));
    EXPECT_EQ(PageForNode(QStringLiteral("71Child")).FormName, QStringLiteral("frmRankSetting"));
    QWidget host;
    std::unique_ptr<QWidget> page(CreateSettingsPage(QStringLiteral("frmRankSetting"), &host, 0));
    EXPECT_NE(qobject_cast<FrmRankSetting*>(page.get()), nullptr);
    // The page is also a child of host; deleting it here detaches it from its parent, so host
    // won't delete it again.
    page.reset();
    std::unique_ptr<QWidget> loaded(WindowRegistry::Load(QStringLiteral("frmRankSetting")));
    EXPECT_NE(qobject_cast<FrmRankSetting*>(loaded.get()), nullptr);
}
