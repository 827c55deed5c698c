// The default-template dialog and the vehicle template assignment page on a real database:
// names in upper case, the preselection, OK only with a template chosen, the Rank update; the
// vehicle list, its selection buttons, the search taken literally, the assignment written and
// shown in place, and a refused update that leaves the list as it was.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/RankThreshold.h"
#include "core/ValueConverters.h"
#include "masters/FrmSaveTemplateTrucks.h"
#include "masters/FrmSelectTemplate.h"
#include "masters/TemplateAssignment.h"
#include "masters/TemplateAssignmentPages.h"
#include "masters/TemplateEditorHooks.h"
#include "settings/AdminMenuNodes.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the default-template dialog and the vehicle assignment page as an operator would, by
// clicks on widgets found by object name, and checks the result both on screen and in the tables.
// The fixture seeds Criterion and Trucks through db, and the tests hand that same connection to
// the dialog or page, so stored values can be read back with Text. ScopedDialogService supplies
// the yes/no answers and records what was shown, so it must exist before the click that asks. The
// last test works without the fixture, on registries shared by the whole process, and clears them
// before and after.
class TemplateAssignmentTest : public ::testing::Test {
protected:
    TestDb tdb;
    // Declared after tdb, so it is destroyed first and the connection is gone before the test
    // database object is.
    DbConnection db;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        // MODEL_GPS comes with the schema; one stored in lower case, and a row without a name.
        Exec(QStringLiteral("INSERT INTO Criterion (CriterionID) VALUES ('city'), ('')"));
        // Each row is there for one case: 1 has a lower-case template, 2 no registration number, 3
        // a NULL template and a percent sign, 5 a quote and an underscore. Rows 4 (marked deleted)
        // and 0 (ID zero) must not be listed, so the page shows 1, 2, 3 and 5. Row 2 has its empty
        // name in the SQL text, hence five parameters for six rows.
        Exec(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01, REC_DelFlag) VALUES "
                            "(1, 11, ?, 'model_gps', 0), (2, 12, '', '', 0), (3, 13, ?, NULL, 0), "
                            "(4, 14, ?, '', 1), (0, 10, ?, '', 0), (5, 15, ?, '', 0)"),
             {QStringLiteral("品川100あ1"), QStringLiteral("品川%3"), QStringLiteral("削除済"), QStringLiteral("ゼロ"),
              QStringLiteral("O'Brien_5")});
        // The assignment page preselects this name, so it has to be set before a page is built.
        TheRankThresholds().DefaultCriterionID = QStringLiteral("MODEL_GPS");
    }

    void Exec(const QString& sql, const QVariantList& params = {})
    {
        // ASSERT leaves only this helper; after a failed statement the calling test still runs on.
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }

    QString Text(const QString& sql, const QVariantList& params = {})
    {
        bool ok = false;
        // ok separates a failed query from a NULL or empty value, which NzText would otherwise
        // make look alike. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        const QVariant v = db.scalar(sql, params, &ok);
        EXPECT_TRUE(ok) << db.lastError().toStdString();
        return NzText(v);
    }
};

// Turns each row into "name|template", with "|x" added when it is checked: an unassigned, checked
// vehicle 2 gives "2:未登録||x". The tests count checks by filtering on "|x", so a template name in
// the seed data must not begin with a small x.
QStringList Rows(QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows << item->text(0) + u'|' + item->text(1) + (item->checkState(0) == Qt::Checked ? QStringLiteral("|x") : QString());
    }
    return rows;
}

void ClickRow(QTreeWidget* list, int row)
{
    // visualItemRect is in viewport coordinates, so the click has to go to the viewport and the
    // page must have been shown. The click lands in the middle of the row, so it is the row that
    // toggles the check.
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

QPushButton* Button(QWidget* w, const char* name)
{
    // Gives null when no button has this object name; the callers use the result unchecked, so the
    // names must match the forms.
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

// The two blocks build on each other: the first stores MODEL_GPS in Rank, and the second relies on
// finding it still there after CITY was declined.
TEST_F(TemplateAssignmentTest, DefaultDialogPreselectsAndWritesRank)
{
    // A preset spelled as listed is selected; OK asks, and Yes writes Rank in upper case.
    {
        ScopedDialogService dialogs;
        dialogs->yesNoAnswers = {true};
        FrmSelectTemplate dialog(nullptr, &db);
        dialog.SetDefaultCriterionID(QStringLiteral("CITY"));
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("cmbCriterionID"));
        // exec() blocks in its own event loop, so the steps are queued beforehand and run once
        // that loop starts. The click on OK closes the dialog and lets exec() return; the captured
        // locals outlive it.
        QTimer::singleShot(0, &dialog, [&] {
            EXPECT_EQ(list->count(), 2);   // the row without a name is not offered
            EXPECT_NE(list->findText(QStringLiteral("CITY")), -1);
            EXPECT_EQ(list->currentText(), QStringLiteral("CITY"));
            list->setCurrentIndex(list->findText(QStringLiteral("MODEL_GPS")));
            QTest::mouseClick(Button(&dialog, "cmdExec_1"), Qt::LeftButton);
        });
        dialog.exec();
        EXPECT_EQ(dialog.GetCriterionID(), QStringLiteral("MODEL_GPS"));
        // ASSERT, because the lines below index the first entry.
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("変更確認"));
        EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("デフォルトテンプレートを変更します。よろしいですか？"));
        EXPECT_EQ(Text(QStringLiteral("SELECT DefaultCriterionID FROM Rank WHERE ID=1")), QStringLiteral("MODEL_GPS"));
    }
    // No: nothing written, an empty result.
    {
        ScopedDialogService dialogs;
        dialogs->yesNoAnswers = {false};
        FrmSelectTemplate dialog(nullptr, &db);
        dialog.SetDefaultCriterionID(QStringLiteral("MODEL_GPS"));
        QTimer::singleShot(0, &dialog, [&] {
            auto* list = dialog.findChild<QComboBox*>(QStringLiteral("cmbCriterionID"));
            list->setCurrentIndex(list->findText(QStringLiteral("CITY")));
            QTest::mouseClick(Button(&dialog, "cmdExec_1"), Qt::LeftButton);
        });
        dialog.exec();
        // A declined change returns nothing, not even the preset MODEL_GPS.
        EXPECT_TRUE(dialog.GetCriterionID().isEmpty());
        EXPECT_EQ(Text(QStringLiteral("SELECT DefaultCriterionID FROM Rank WHERE ID=1")), QStringLiteral("MODEL_GPS"));
    }
}

TEST_F(TemplateAssignmentTest, DefaultDialogOkNeedsATemplate)
{
    // A preset that is not listed (the comparison is exact) selects nothing: OK stays off, so
    // an empty default can never be written.
    FrmSelectTemplate dialog(nullptr, &db);
    // This is the stored spelling, but the list shows CITY, so nothing matches.
    dialog.SetDefaultCriterionID(QStringLiteral("city"));
    dialog.show();
    auto* list = dialog.findChild<QComboBox*>(QStringLiteral("cmbCriterionID"));
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_FALSE(Button(&dialog, "cmdExec_1")->isEnabled());
    // Choosing an entry from code is enough to enable OK; no click on the list is needed.
    list->setCurrentIndex(0);
    EXPECT_TRUE(Button(&dialog, "cmdExec_1")->isEnabled());
    dialog.reject();

    // The templates cannot be read: only キャンセル remains.
    Exec(QStringLiteral("DROP TABLE Criterion"));
    // Built only after the table is dropped, so its own read of the templates fails. The first
    // dialog had already filled its list.
    FrmSelectTemplate broken(nullptr, &db);
    broken.show();
    EXPECT_FALSE(broken.findChild<QComboBox*>(QStringLiteral("cmbCriterionID"))->isEnabled());
    EXPECT_FALSE(Button(&broken, "cmdExec_1")->isEnabled());
    broken.reject();
    EXPECT_TRUE(broken.GetCriterionID().isEmpty());
}

TEST_F(TemplateAssignmentTest, SelectionButtonsAndApplyUpdateRowsInPlace)
{
    ScopedDialogService dialogs;
    FrmSaveTemplateTrucks page(nullptr, &db);
    page.show();
    auto* list = page.findChild<QTreeWidget*>(QStringLiteral("lstTruck"));
    auto* templates = page.findChild<QComboBox*>(QStringLiteral("cmbTemplate"));
    EXPECT_EQ(templates->currentText(), QStringLiteral("MODEL_GPS"));   // the configuration's default
    // Vehicle 1 is shown in upper case although model_gps is stored. A vehicle without a
    // registration number is named by its ID, 2, not by its TruckNo, 12.
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("品川100あ1|MODEL_GPS"), QStringLiteral("2:未登録|"),
                                       QStringLiteral("品川%3|"), QStringLiteral("O'Brien_5|")}));

    QTest::mouseClick(Button(&page, "cmdExec_2"), Qt::LeftButton);   // ＡＬＬ
    EXPECT_EQ(Rows(list).filter(QStringLiteral("|x")).size(), 4);
    QTest::mouseClick(Button(&page, "cmdExec_4"), Qt::LeftButton);   // クリア
    EXPECT_TRUE(Rows(list).filter(QStringLiteral("|x")).isEmpty());
    // Row 0 already has a template. Checking it first tells adding from replacing: the button adds
    // the three unassigned rows and gives 4, where a fresh selection would give 3.
    ClickRow(list, 0);
    QTest::mouseClick(Button(&page, "cmdExec_3"), Qt::LeftButton);   // 未登録車両 adds, never removes
    EXPECT_EQ(Rows(list).filter(QStringLiteral("|x")).size(), 4);
    // The clicks uncheck rows 0 and 3, leaving vehicles 2 and 3 for the update.
    ClickRow(list, 0);
    ClickRow(list, 3);
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("品川100あ1|MODEL_GPS"), QStringLiteral("2:未登録||x"),
                                       QStringLiteral("品川%3||x"), QStringLiteral("O'Brien_5|")}));

    templates->setCurrentIndex(templates->findText(QStringLiteral("CITY")));
    QTest::mouseClick(Button(&page, "cmdExec_1"), Qt::LeftButton);   // 適用
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'/').toStdString();
    // Applying also clears the checks; the last part of this test depends on that.
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("品川100あ1|MODEL_GPS"), QStringLiteral("2:未登録|CITY"),
                                       QStringLiteral("品川%3|CITY"), QStringLiteral("O'Brien_5|")}));
    DbReader r = db.query(QStringLiteral("SELECT ID, H_RES_01, REC_Update FROM Trucks ORDER BY ID"));
    QStringList stored;
    while (r.next()) {
        stored << NzText(r.value(0)) + u'=' + NzText(r.value(1));
        // Two minutes of tolerance either way cover a slow run and a small clock difference.
        if (NzInteger(r.value(0)) == 2) {
            EXPECT_LT(qAbs(NzDate(r.value(2)).secsTo(QDateTime::currentDateTime())), 120);
        }
    }
    // Vehicle 1 keeps its lower-case spelling, so showing a name in upper case does not rewrite
    // it, and unchecked rows are not touched.
    EXPECT_EQ(stored, (QStringList{"0=", "1=model_gps", "2=CITY", "3=CITY", "4=", "5="}));

    // Nothing to apply: the template first, then the vehicles.
    QTest::mouseClick(Button(&page, "cmdExec_1"), Qt::LeftButton);
    // The click before this had a template but no checked vehicle. Now both are missing and the
    // template message appears, so the template is checked first.
    templates->setCurrentIndex(-1);
    QTest::mouseClick(Button(&page, "cmdExec_1"), Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("テンプレートを適用する車両を選択してください。"));
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("車両に適用するテンプレートを選択してください。"));
    EXPECT_EQ(dialogs->entries[1].title, QStringLiteral("選択エラー"));
    EXPECT_EQ(dialogs->entries[1].icon, DialogIcon::Warning);
}

TEST_F(TemplateAssignmentTest, SearchTakesWildcardsAndQuotesLiterally)
{
    FrmSaveTemplateTrucks page(nullptr, &db);
    page.show();
    auto* list = page.findChild<QTreeWidget*>(QStringLiteral("lstTruck"));
    auto* search = page.findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    // As a LIKE wildcard, "%" or "_" would match far more than the one row expected here. Blanks
    // around the text are dropped, a deleted vehicle stays hidden even when searched by name, and
    // an empty text brings back the full list.
    const struct {
        const char* text;
        QStringList rows;
    } cases[] = {
        {"%", {QStringLiteral("品川%3|")}},
        {"'", {QStringLiteral("O'Brien_5|")}},
        {"_", {QStringLiteral("O'Brien_5|")}},
        {"  品川  ", {QStringLiteral("品川100あ1|MODEL_GPS"), QStringLiteral("品川%3|")}},
        {"削除済", {}},
        {"", {QStringLiteral("品川100あ1|MODEL_GPS"), QStringLiteral("2:未登録|"), QStringLiteral("品川%3|"),
              QStringLiteral("O'Brien_5|")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        search->setText(QString::fromUtf8(c.text));
        QTest::mouseClick(Button(&page, "cmdSeek"), Qt::LeftButton);
        EXPECT_EQ(Rows(list), c.rows);
        // With no row found there is nothing to apply or select, so both buttons go off; the empty
        // search that follows must turn them on again.
        EXPECT_EQ(Button(&page, "cmdExec_1")->isEnabled(), !c.rows.isEmpty());
        EXPECT_EQ(Button(&page, "cmdExec_2")->isEnabled(), !c.rows.isEmpty());
    }
}

TEST_F(TemplateAssignmentTest, RefusedUpdateKeepsTheListAsItWas)
{
    Exec(QStringLiteral("CREATE FUNCTION refuse_trucks() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'trucks are locked'; END; $$ "
                        "LANGUAGE plpgsql"));
    // Created after SetUp has inserted its rows, and for UPDATE only, so just the page's write is
    // refused.
    Exec(QStringLiteral("CREATE TRIGGER trucks_locked BEFORE UPDATE ON Trucks FOR EACH ROW EXECUTE FUNCTION refuse_trucks()"));
    ScopedDialogService dialogs;
    FrmSaveTemplateTrucks page(nullptr, &db);
    page.show();
    auto* list = page.findChild<QTreeWidget*>(QStringLiteral("lstTruck"));
    // Vehicle 2. The template is preselected, so the click on 適用 reaches the database.
    ClickRow(list, 1);
    QTest::mouseClick(Button(&page, "cmdExec_1"), Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("車両マスタへのテンプレート設定時にエラーが発生しました\n")));
    EXPECT_TRUE(dialogs->entries[0].text.contains(QStringLiteral("trucks are locked")));
    // The check survives the failure, so the operator can try again without selecting anew.
    EXPECT_EQ(Rows(list).value(1), QStringLiteral("2:未登録||x"));
    EXPECT_TRUE(page.isEnabled());
    // PostgreSQL refuses further commands in a failed transaction until it is ended, so this read
    // already needs the rollback.
    EXPECT_EQ(Text(QStringLiteral("SELECT H_RES_01 FROM Trucks WHERE ID=2")), QString());
    // The connection is usable afterwards: the transaction was ended.
    EXPECT_TRUE(db.execute(QStringLiteral("UPDATE Criterion SET Mil0=1 WHERE CriterionID='city'")));
}

TEST(TemplateAssignmentPages, TreeNodesOpenThePagesAndTheEditorGetsTheDialog)
{
    // The page registry and the chooser belong to the process, so what an earlier test left there
    // could make the checks below pass wrongly.
    ResetSettingsPages();
    SetDefaultTemplateChooser({});
    RegisterMasterTemplateAssignmentPages();
    EXPECT_EQ(PageForNode(QStringLiteral("73Child")).FormName, QStringLiteral("frmSaveTemplateTrucks"));
    EXPECT_EQ(PageForNode(QStringLiteral("74Child")).FormName, QStringLiteral("frmSaveCriterionHistory"));
    EXPECT_TRUE(HasSettingsPage(QStringLiteral("frmSaveTemplateTrucks")));
    EXPECT_TRUE(HasSettingsPage(QStringLiteral("frmSaveCriterionHistory")));
    // Registering the pages also installs the dialog as the editor's default-template chooser.
    EXPECT_TRUE(bool(CurrentDefaultTemplateChooser()));
    ResetSettingsPages();
    SetDefaultTemplateChooser({});
}
