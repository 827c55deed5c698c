// The rank settings without a window: bar arithmetic, dragging with the order kept, the share
// boxes, and the save order (Rank row, then settings, then memory) with its failures.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "evaluation/RankSettings.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace {

// Checks how thresholds become bar widths and back, how a dragged marker moves its neighbours, and
// what a save writes or leaves alone. The bar tests need no database: a table with the same four
// thresholds for each item is loaded into an editor, dragged and stored back. The save tests share
// a fixture with scratch settings, a test database, the thresholds in memory and the
// configuration. They look at these places after a save, because a refused or failed one must
// leave them as they were.
RankThresholdTable Uniform(float ex, float a, float b, float c)
{
    RankThresholdTable t;
    for (int i = 0; i < kRankItemCount; ++i)
        t.Item(i) = {ex, a, b, c};
    t.DefaultCriterionID = QStringLiteral("MODEL_GPS");
    return t;
}

} // namespace

TEST(RankBarTest, WidthsAndThresholds)
{
    // The width is the distance from the 100 % end on a 4800 unit bar, and the threshold is
    // rounded to two decimals: 1 - 1000 / 4800 = 0.7917 gives 0.79. The way back gives 0.21 * 4800
    // = 1008, so a width need not survive the round trip.
    EXPECT_FLOAT_EQ(ThresholdForBandWidth(1000), 0.79f);
    EXPECT_EQ(BandWidthForThreshold(0.79f), 1008);
    EXPECT_EQ(BandWidthForThreshold(1.0f), 0);
    EXPECT_EQ(BandWidthForThreshold(0.0f), 4800);
    EXPECT_EQ(BandWidthForThreshold(0.5f), 2400);
    EXPECT_FLOAT_EQ(ThresholdForBandWidth(0), 1.0f);
    EXPECT_FLOAT_EQ(ThresholdForBandWidth(4800), 0.0f);
}

TEST(RankBarTest, DraggingPinsAtTheEndsAndPushesTheNeighbours)
{
    RankBarEditor e;
    e.Load(Uniform(0.9f, 0.8f, 0.7f, 0.6f), RankTotal);
    // Bands are numbered four to an item in the order Ex, A, B, C, so neighbours within an item
    // differ by one.
    const int ex = 4 * RankWave + 0, a = ex + 1, b = ex + 2, c = ex + 3;
    EXPECT_EQ(e.BandWidth(ex), 480);
    // The marker is placed by its left edge, 90 units before the band's end, so its centre sits on
    // the threshold.
    EXPECT_EQ(e.MarkerLeft(ex), RankBar::Left + 480 - 90);

    // Past the left end: 100 %; past the right end: 0 %.
    e.Press(a);
    e.Move(a, -5000);
    EXPECT_EQ(e.BandWidth(a), 0);
    EXPECT_EQ(e.MarkerLeft(a), RankBar::Left - 90);
    EXPECT_EQ(e.BandWidth(ex), 0);   // Ex is pushed along to the left
    // B keeps its loaded width, (1 - 0.7) * 4800 = 1440: a move to the left only pushes bands that
    // would end up wider than the dragged one.
    EXPECT_EQ(e.BandWidth(b), 1440);
    e.Move(a, 9000);
    EXPECT_EQ(e.BandWidth(a), 4800);
    EXPECT_EQ(e.BandWidth(b), 4800);
    EXPECT_EQ(e.BandWidth(c), 4800);
    e.Release();
    EXPECT_FALSE(e.Dragging());
    e.Move(a, -5000);   // not held: nothing moves
    EXPECT_EQ(e.BandWidth(a), 4800);

    // Ex dragged right past B takes A and B along; C is wider and stays.
    e.Load(Uniform(0.9f, 0.8f, 0.7f, 0.3f), RankTotal);
    e.Press(ex);
    e.Move(ex, 1500);   // marker left 2670 + 1500: centre at 4260, width 1980
    EXPECT_EQ(e.BandWidth(ex), 1980);
    EXPECT_EQ(e.BandWidth(a), 1980);
    EXPECT_EQ(e.BandWidth(b), 1980);
    EXPECT_EQ(e.BandWidth(c), 3360);
    e.Release();

    // C dragged left past Ex takes all three.
    e.Load(Uniform(0.9f, 0.8f, 0.7f, 0.6f), RankTotal);
    e.Press(c);
    // C starts at 0.4 * 4800 = 1920, and 1920 - 1790 = 130. Ex, A and B were at 480, 960 and 1440,
    // all wider than 130, so each is pulled down to it.
    e.Move(c, -1790);
    EXPECT_EQ(e.BandWidth(c), 130);
    EXPECT_EQ(e.BandWidth(b), 130);
    EXPECT_EQ(e.BandWidth(a), 130);
    EXPECT_EQ(e.BandWidth(ex), 130);
    // Other items are untouched, and item 9 is not loaded.
    EXPECT_EQ(e.BandWidth(4 * RankIdl + 3), 1920);
    EXPECT_EQ(e.BandWidth(4 * RankRevPk), 0);

    // The target starts with 0.5 throughout, a value not loaded into the editor, so a field that
    // Store writes can be told from one it skips.
    RankThresholdTable stored = Uniform(0.5f, 0.5f, 0.5f, 0.5f);
    e.Store(stored);
    EXPECT_FLOAT_EQ(stored.Wave.C, 0.97f);   // 1 - 130 / 4800 = 0.9729 -> 0.97
    EXPECT_FLOAT_EQ(stored.Idl.Ex, 0.9f);
    EXPECT_FLOAT_EQ(stored.RevPk.Ex, 0.5f);   // beyond the last item: kept
}

TEST(RankBarTest, ShareBoxes)
{
    // Accepted shares lie between 1 and 99. An empty box counts as zero, and 100 is already too
    // large because the other share could then only be 0.
    const struct {
        const char* text;
        ShareBoxCheck check;
    } cases[] = {{"30", ShareBoxCheck::Accepted},   {"99", ShareBoxCheck::Accepted},   {"0", ShareBoxCheck::ZeroRefused},
                 {"", ShareBoxCheck::ZeroRefused},  {"00", ShareBoxCheck::ZeroRefused}, {"100", ShareBoxCheck::Reverted},
                 {"250", ShareBoxCheck::Reverted}};
    for (const auto& c : cases)
        EXPECT_EQ(CheckShareBox(QString::fromLatin1(c.text)), c.check) << c.text;
    qint32 v = 0;
    // The optional second argument receives the parsed number, and blanks around the digits do not
    // matter.
    CheckShareBox(QStringLiteral(" 30 "), &v);
    EXPECT_EQ(v, 30);
}

namespace {
class RankSaveTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        // The base class has to prepare the scratch settings first, since the saves below write to
        // the settings store.
        ScratchSettingsTest::SetUp();
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(db_.open(testDb_.connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
        // 0.55 differs from both the 0.9 in memory and the 0.11 that input() enters, so the column
        // shows whether a save touched it.
        ASSERT_TRUE(db_.execute("UPDATE Rank SET RevPkExPoint=0.55 WHERE ID=1"));
        memory_ = Uniform(0.9f, 0.8f, 0.7f, 0.6f);
        config_.PreferenceConfig.MonCalc = false;
        config_.TensuHaibun01 = 50;
        config_.TensuHaibun02 = 50;
    }
    double column(const char* name)
    {
        // A column name cannot be a bound parameter, so it is put into the SQL text; callers pass
        // literals.
        return db_.scalar(QStringLiteral("SELECT %1 FROM Rank WHERE ID=1").arg(QLatin1String(name))).toDouble();
    }
    // Starts from the current memory_ and changes one threshold in each of three items. The shares
    // default to empty, which is refused when the weighting is shown, so a call with true has to
    // supply them.
    RankSettingsInput input(bool weighting, const char* s0 = "", const char* s1 = "", const char* unit = "")
    {
        RankSettingsInput in;
        in.Edited = memory_;
        in.Edited.Wave20.Ex = 0.79f;
        in.Edited.Total.C = 0.25f;
        in.Edited.RevPk.Ex = 0.11f;
        in.WeightingShown = weighting;
        in.Share0 = QString::fromLatin1(s0);
        in.Share1 = QString::fromLatin1(s1);
        in.UnitDistance = QString::fromLatin1(unit);
        // The opposite of the fixture's configuration, so a save that reaches the settings is
        // visible there.
        in.MonCalc = true;
        return in;
    }
    QString stored(const char* key) { return GetIniSetting("Vantelo", "Login", QLatin1String(key), "<none>"); }
    TestDb testDb_;
    DbConnection db_;
    RankThresholdTable memory_;
    GlobalConfig config_;
};
}

TEST_F(RankSaveTest, SavesRowSettingsAndMemoryInThatOrder)
{
    ScopedDialogService dialogs;
    // The empty share boxes do not stop this save, because they are checked only while the
    // weighting is shown.
    ASSERT_TRUE(SaveRankSettings(db_, input(false), memory_, config_));
    EXPECT_NEAR(column("Wave20ExPoint"), 0.79, 1e-6);
    EXPECT_NEAR(column("TotalCPoint"), 0.25, 1e-6);
    EXPECT_NEAR(column("RevPkExPoint"), 0.55, 1e-6);   // untouched without temporary-stop checking
    EXPECT_EQ(stored("MonCalc"), QStringLiteral("True"));
    EXPECT_EQ(stored("TensuHaibun01"), QStringLiteral("<none>"));   // frames hidden: shares not saved
    EXPECT_TRUE(config_.PreferenceConfig.MonCalc);
    EXPECT_FLOAT_EQ(memory_.Wave20.Ex, 0.79f);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("セーブが終了しました。"));
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("登録完了"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Information);

    // 30 and 70 make the required total of 100. With temporary-stop checking on, the RevPk item is
    // written as well.
    RankSettingsInput withStops = input(true, "30", "70", "120");
    withStops.UseTemporarilyStop = true;
    ASSERT_TRUE(SaveRankSettings(db_, withStops, memory_, config_));
    EXPECT_NEAR(column("RevPkExPoint"), 0.11, 1e-6);
    EXPECT_EQ(stored("TensuHaibun01"), QStringLiteral("30"));
    EXPECT_EQ(stored("TensuHaibun02"), QStringLiteral("70"));
    EXPECT_EQ(stored("TaniKyori"), QStringLiteral("120"));
    EXPECT_EQ(config_.TensuHaibun01, 30);
    EXPECT_EQ(config_.TaniKyori, 120);
}

TEST_F(RankSaveTest, RefusedOrFailedSaveChangesNothing)
{
    ScopedDialogService dialogs;
    const struct {
        const char* s0;
        const char* s1;
        const char* message;
        int focus;
    } cases[] = {
        {"", "50", "点数配分(波状指数％)は、空欄または0は設定できません。", 0},
        {"50", "0", "点数配分(急加減速回数％)は、空欄または0は設定できません。", 1},
        {"40", "50", "点数配分比率は、合計で100としてください。", 0},
    };
    for (const auto& c : cases) {
        // Entries pile up in the dialog service, so they are cleared to count just this case's
        // message.
        dialogs->entries.clear();
        // -1 is neither box, so a focus left unset would fail the comparison.
        int focus = -1;
        EXPECT_FALSE(SaveRankSettings(db_, input(true, c.s0, c.s1, "5"), memory_, config_, &focus));
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(focus, c.focus);
    }
    // The row still has its initial 0.9 and not the edited 0.79: the shares are checked before
    // anything is written.
    EXPECT_NEAR(column("Wave20ExPoint"), 0.9, 1e-6);
    EXPECT_EQ(stored("MonCalc"), QStringLiteral("<none>"));
    EXPECT_EQ(stored("TaniKyori"), QStringLiteral("<none>"));
    EXPECT_FLOAT_EQ(memory_.Wave20.Ex, 0.9f);

    // Without row 1 the update changes nothing: the failure, not "saved".
    ASSERT_TRUE(db_.execute("DELETE FROM Rank"));
    dialogs->entries.clear();
    EXPECT_FALSE(SaveRankSettings(db_, input(true, "30", "70", "5"), memory_, config_));
    ASSERT_EQ(dialogs->entries.size(), 1);
    // Only the fixed first line is compared; the error detail follows after the line break.
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("UpDateRankData でエラーが発生しました\n")));
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("ロダミナ"));
    // The row is written first, so its failure must keep the edited values out of memory,
    // configuration and settings alike.
    EXPECT_FLOAT_EQ(memory_.Wave20.Ex, 0.9f);
    EXPECT_FALSE(config_.PreferenceConfig.MonCalc);
    EXPECT_EQ(config_.TensuHaibun01, 50);
    EXPECT_EQ(stored("TensuHaibun01"), QStringLiteral("<none>"));
    EXPECT_EQ(stored("MonCalc"), QStringLiteral("<none>"));

    // A failing statement rolls back and leaves the connection usable.
    ASSERT_TRUE(db_.execute("INSERT INTO Rank (ID) VALUES (1)"));
    // The missing column makes the rank update fail as a statement, unlike the case above, where
    // it ran but matched no row.
    ASSERT_TRUE(db_.execute("ALTER TABLE Rank DROP COLUMN IdlCPoint"));
    QString error;
    EXPECT_FALSE(UpDateRankData(db_, memory_, false, &error));
    EXPECT_FALSE(error.isEmpty());
    // PostgreSQL refuses further statements in a failed transaction until it is rolled back, so
    // this succeeds only if the rollback took place.
    EXPECT_TRUE(db_.execute("UPDATE Rank SET WaveExPoint=0.5 WHERE ID=1"));

    RankPoints p;
    // Reading the Wave item still works without IdlCPoint, and it returns the 0.5 written just
    // above.
    EXPECT_TRUE(ReadRankItem(db_, RankWave, p));
    EXPECT_FLOAT_EQ(p.Ex, 0.5f);
}
