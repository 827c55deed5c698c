// The three-level organisation ranking dialog: the level lists read from the offices, and the
// packed code, joined names and organisation selection a run hands to the ranking.
#include "batch/FrmBatchQEZ.h"
#include "batch/FrmBatchWorkers.h"
#include "batch/OrgLevels.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Joins text and code into one string, so a single list comparison checks the order, the wording
// and the value of a level list together: text East with value 3 becomes "East=3".
QStringList Entries(const QList<BatchListItem>& items)
{
    QStringList out;
    for (const auto& item : items)
        out << QStringLiteral("%1=%2").arg(item.Text).arg(item.Value);
    return out;
}

// Fixture with its own database and with the ranking worker replaced by a recorder. A click on the
// print button therefore ends in the two lists below instead of a printed sheet. The worker table,
// the configuration, the organisation selection and the connection are shared by the whole
// process, so TearDown puts them back for the next test.
class FrmBatchQEZTest : public ::testing::Test {
protected:
    TestDb tdb;
    ScopedDialogService dialogs;
    QList<BatchCondition> runs;
    // Filled together with runs: index i in both lists belongs to the same click.
    QList<OrgSelection> selections;
    bool excelBefore = false;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        // An ID packs three codes as level 1 * 10000 + level 2 * 100 + level 3, so 30102 is 3, 1
        // and 2. The names carry the matching parts, separated by hyphens. The rows add the
        // special cases: a shared code, a missing name part, a NULL name, a deleted office and an
        // ID below 10000.
        for (const char* sql : {"INSERT INTO Belongs (ID,Name) VALUES (30000,'East')",
                                "INSERT INTO Belongs (ID,Name) VALUES (30100,'East-Tokyo')",
                                "INSERT INTO Belongs (ID,Name) VALUES (40000,'West')",
                                "INSERT INTO Belongs (ID,Name) VALUES (40100,'West-Osaka')",
                                "INSERT INTO Belongs (ID,Name) VALUES (40300,'Solo')",
                                "INSERT INTO Belongs (ID,Name) VALUES (40200,NULL)",
                                "INSERT INTO Belongs (ID,Name) VALUES (30102,'East-Tokyo-G2')",
                                "INSERT INTO Belongs (ID,Name,REC_DelFlag) VALUES (30500,'East-Gone',1)",
                                "INSERT INTO Belongs (ID,Name) VALUES (900,'Head')"})
            ASSERT_TRUE(TheDb().execute(QString::fromUtf8(sql))) << sql << ": " << TheDb().lastError().toStdString();
        excelBefore = TheConfig().ExcelAvailable;
        TheConfig().ExcelAvailable = true;
        TheFrmBatchWorkers().RankingSheet = [this](BatchCondition& c, const BatchWaveSheetOptions&, clsAlarmLong*,
                                                   clsAlarmLong*) {
            // Both values are copied while the worker runs. The selection is a global that the
            // next click overwrites, so reading it after the clicks would show the last choice
            // three times.
            runs.append(c);
            selections.append(TheOrgSelection());
        };
    }
    void TearDown() override
    {
        TheFrmBatchWorkers() = DefaultFrmBatchWorkers();
        TheConfig().ExcelAvailable = excelBefore;
        TheOrgSelection() = {};
        TheDb().close();
    }
};

}   // namespace

TEST_F(FrmBatchQEZTest, LevelListsTakeEachCodeOnceUnderItsFirstName)
{
    // 30000, 30100 and 30102 all have level 1 code 3 and give one entry, East. 900 has level 1
    // code 0 and adds nothing.
    EXPECT_EQ(Entries(OrgLevels::FillOrgLevelCombo(TheDb(), 1)),
              (QStringList{"全事業部=0", "East=3", "West=4"}));
    // 40100 West-Osaka has code 1 already taken by Tokyo; 40300 has no level-2 part; an office
    // without a name is listed under its ID.
    EXPECT_EQ(Entries(OrgLevels::FillOrgLevelCombo(TheDb(), 2)),
              (QStringList{"全営業部=0", "Tokyo=1", "40200=2"}));
    // Only 30102 has a level 3 code other than 0, and its third name part is G2.
    EXPECT_EQ(Entries(OrgLevels::FillOrgLevelCombo(TheDb(), 3)), (QStringList{"全グループ=0", "G2=2"}));
    TheDb().close();
    // Without a connection the list still has one usable entry with code 0, under a different
    // text.
    EXPECT_EQ(Entries(OrgLevels::FillOrgLevelCombo(TheDb(), 1)), QStringList{"全所属=0"});
}

TEST_F(FrmBatchQEZTest, RunsHandOverThePackedCodeAndStayOpen)
{
    FrmBatchQEZ dialog;
    dialog.SetMode(1);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("波状運転指数ランキング印刷"));
    auto* level1 = dialog.findChild<QComboBox*>(QStringLiteral("cmbBelong_0"));
    auto* level2 = dialog.findChild<QComboBox*>(QStringLiteral("cmbBelong_1"));
    auto* level3 = dialog.findChild<QComboBox*>(QStringLiteral("cmbBelong_2"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("cmdPrint"));
    ASSERT_TRUE(level1 && level2 && level3 && ok);
    EXPECT_FALSE(level3->isVisible());
    EXPECT_FALSE(level3->isEnabled());

    struct Case {
        QString level1, level2;
        qint32 belongId;
        QString belongName;
        std::array<qint32, 3> ids;
    };
    // East alone packs to 3 * 10000 = 30000, Tokyo alone to 1 * 100 = 100. The last row sets both
    // lists back to their first entry, which the check of level2 after the loop relies on.
    const QList<Case> cases{
        {"East", "全営業部", 30000, "East-全営業部-全グループ", {3, 0, 0}},
        {"全事業部", "Tokyo", 100, "全事業部-Tokyo-全グループ", {0, 1, 0}},
        {"全事業部", "全営業部", 0, "全事業部-全営業部-全グループ", {0, 0, 0}},
    };
    // One dialog serves all the rows, so each row sets both lists; otherwise the choice of the row
    // before would leak into the packed code.
    for (const Case& k : cases) {
        level1->setCurrentIndex(level1->findText(k.level1));
        level2->setCurrentIndex(level2->findText(k.level2));
        QTest::mouseClick(ok, Qt::LeftButton);
    }
    // Stops here when a click was lost, because the loop below indexes runs and selections by
    // case.
    ASSERT_EQ(runs.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].BelongID, cases[i].belongId);
        EXPECT_EQ(runs[i].BelongName, cases[i].belongName);
        EXPECT_EQ(runs[i].DriverID, 0);
        EXPECT_EQ(runs[i].WaveKind, 0);
        EXPECT_EQ(runs[i].RangeKind, 0);
        for (int l = 0; l < 3; ++l)
            EXPECT_EQ(selections[i].Ids[static_cast<size_t>(l)], cases[i].ids[static_cast<size_t>(l)]);
        EXPECT_EQ(selections[i].Names[1], cases[i].level2);
    }
    // Still open and usable, the lists as the operator left them.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(level2->currentText(), QStringLiteral("全営業部"));
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(FrmBatchQEZTest, AnotherKindRunsNothing)
{
    FrmBatchQEZ dialog;
    dialog.SetMode(2);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    // The click reaches a dialog set to kind 2: no worker is called and the dialog does not close.
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_TRUE(dialog.isVisible());
}
