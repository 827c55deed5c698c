// The roll-call question sets: versions registered on a real database, the edited list's
// insert, replace, cancel and restore rules, the alcohol check item, and the settings page.
#include "TripListTestDb.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "core/SettingsStore.h"
#include "trip/TenkoQuestions.h"
#include "triplist/FrmCallConfig.h"
#include "triplist/TenkoMaster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks question-set registration against real rows as well as return values. `questions` is the
// in-memory copy that registration extends, ListOf seeds a version through the same
// RegisterQuestionSet the tests exercise, and Stored reads the table back as short strings. The
// page test goes through the widgets instead and uses the program-wide TenkoQuestions(), which
// TearDown puts back to its single placeholder element.
class TenkoMasterTest : public TripListDbTest {
protected:
    ScopedDialogService dialogs;
    // Element 0 is a placeholder, so real questions start at index 1 and sizes are one more than
    // the number of rows.
    std::vector<TenkoQuestion> questions{TenkoQuestion{}};

    void TearDown() override { TenkoQuestions() = {TenkoQuestion{}}; }

    // `where` is pasted into the SQL as it stands, so it must be a complete condition. The
    // ordering by version and row makes the lists comparable: "2/3/d/0" is version 2, row 3, text
    // d, not superseded.
    QStringList Stored(const QString& where = QStringLiteral("TRUE"))
    {
        QStringList rows;
        DbReader r = db.query(QStringLiteral("SELECT TenkoID,SeqNo,Dispdata,REC_DelFlag FROM TenkoMst WHERE ") + where +
                              QStringLiteral(" ORDER BY TenkoID,SeqNo"));
        while (r.next())
            rows << QStringLiteral("%1/%2/%3/%4").arg(NzText(r.value(0)), NzText(r.value(1)), NzText(r.value(2)), NzText(r.value(3)));
        return rows;
    }
    // Writes a new version on every call, so a second call in one test supersedes the first. The
    // loaded list holds the newest version only.
    QuestionList ListOf(const QStringList& texts)
    {
        qint32 v = 0;
        QString e;
        // EXPECT rather than ASSERT, because gtest's fatal assertions can't be used in a function
        // that returns a value.
        EXPECT_TRUE(RegisterQuestionSet(db, questions, texts, &v, &e)) << e.toStdString();
        QuestionList list;
        list.Load(questions);
        return list;
    }
};

TEST_F(TenkoMasterTest, VersionsAreRegisteredAndSuperseded)
{
    qint32 v = 0;
    QString e;
    // An empty set is refused and writes nothing.
    EXPECT_FALSE(RegisterQuestionSet(db, questions, {}, &v, &e));
    EXPECT_EQ(e, QStringLiteral("点呼内容を入力してください。"));
    EXPECT_TRUE(Stored().isEmpty());

    QuestionList list = ListOf({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
    // The refused empty set used up no version number.
    EXPECT_EQ(QuestionList::LatestVersion(questions), 1);
    EXPECT_EQ(Stored(QStringLiteral("TenkoID=1")).size(), 5);
    // Row 3 cancelled: the new version has rows 1 to 4 and the old one is superseded.
    EXPECT_TRUE(list.ToggleQuestionCancel(3).isEmpty());
    EXPECT_TRUE(list.HasQuestionChanges());
    // RegisteredTexts() leaves out the cancelled row and the rest are numbered afresh without a
    // gap, so d moves from row 4 to row 3.
    ASSERT_TRUE(RegisterQuestionSet(db, questions, list.RegisteredTexts(), &v, &e)) << e.toStdString();
    EXPECT_EQ(v, 2);
    EXPECT_EQ(Stored(QStringLiteral("REC_DelFlag=0")),
              (QStringList{QStringLiteral("2/1/a/0"), QStringLiteral("2/2/b/0"), QStringLiteral("2/3/d/0"), QStringLiteral("2/4/e/0")}));
    EXPECT_EQ(Stored(QStringLiteral("TenkoID=1 AND REC_DelFlag=1")).size(), 5);
    // Superseded rows stay in memory: 1 placeholder + 5 rows of version 1 + 4 rows of version 2 =
    // 10.
    EXPECT_EQ(questions.size(), 10u);
    EXPECT_EQ(questions.back().TenkoID, 2);

    // A version registered meanwhile through a second connection: the next number passes it.
    DbConnection other;
    ASSERT_TRUE(other.open(tdb.connectionString(), DbEngine::PostgreSql));
    // Working on a copy leaves `questions` stale: it still ends at version 2 when the table
    // already holds version 3.
    std::vector<TenkoQuestion> theirs = questions;
    ASSERT_TRUE(RegisterQuestionSet(other, theirs, {QStringLiteral("x")}, &v, &e));
    EXPECT_EQ(v, 3);
    // Counting from memory would give 2 + 1 = 3, which is taken, so the number has to come from
    // the table. The apostrophe shows that a quote in a text reaches the table unchanged.
    ASSERT_TRUE(RegisterQuestionSet(db, questions, {QStringLiteral("y"), QStringLiteral("it's")}, &v, &e));
    EXPECT_EQ(v, 4);
    // Version 3 is superseded as well, although this side's list did not hold it when registering.
    EXPECT_EQ(Stored(QStringLiteral("REC_DelFlag=0")), (QStringList{QStringLiteral("4/1/y/0"), QStringLiteral("4/2/it's/0")}));

    // The check item: row 2, then none.
    ASSERT_TRUE(SetAlcoholCheckItem(db, 4, 2, &e));
    EXPECT_EQ(NzInteger(db.scalar(QStringLiteral("SELECT SeqNo FROM TenkoMst WHERE CheckAlc=1"))), 2);
    // Row 0 stands for no question and clears the mark.
    ASSERT_TRUE(SetAlcoholCheckItem(db, 4, 0, &e));
    EXPECT_EQ(NzInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM TenkoMst WHERE CheckAlc=1"))), 0);
}

TEST_F(TenkoMasterTest, EditedListInsertReplaceCancelAndRestore)
{
    QuestionList list = ListOf({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
    EXPECT_FALSE(list.HasQuestionChanges());
    // Insert at row 2 moves b..e down.
    QuestionList::EditResult r = list.EditQuestionRow(2, false, 0, QStringLiteral("  new "));
    EXPECT_TRUE(r.Message.isEmpty());
    // Row counts from 1 while Rows() is indexed from 0, so row 2 is Rows()[1]. The stored text has
    // lost its surrounding blanks.
    EXPECT_EQ(r.Row, 2);
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Rows()[1].Text, QStringLiteral("new"));
    EXPECT_EQ(list.Rows()[2].Text, QStringLiteral("b"));
    // Refusals: replace with a row number out of range, empty text, duplicate.
    struct Case {
        // `target` is the row acted on, with 0 meaning none, and `typed` is the row number entered
        // by the user. With six rows a replace accepts 1 to 6, so 0 and 7 are both refused.
        // `focus` is the box to return to.
        int target;
        bool replace;
        double typed;
        const char* text;
        const char* message;
        int focus;
    } cases[] = {
        {2, true, 0, "z", "行番号が正しくありません。", 1},
        {2, true, 7, "z", "行番号が正しくありません。", 1},
        {0, false, 0, "  ", "点呼内容を入力してください。", 2},
        {0, false, 0, "b", "点呼内容が既に設定されています。", 2},
    };
    for (const Case& c : cases) {
        r = list.EditQuestionRow(c.target, c.replace, c.typed, QString::fromUtf8(c.text));
        EXPECT_EQ(r.Message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.FocusBox, c.focus);
    }
    EXPECT_EQ(list.Count(), 6);
    // Replace row 3 (b) with b2; add at the end.
    EXPECT_TRUE(list.EditQuestionRow(3, true, 6, QStringLiteral("b2")).Message.isEmpty());
    // The replaced row is the target, 3. The typed 6 only had to lie within the row count.
    EXPECT_EQ(list.Rows()[2].Text, QStringLiteral("b2"));
    // Without a target the text goes to the end, after six rows as row 7. The typed 99 does not
    // matter because nothing is replaced.
    EXPECT_EQ(list.EditQuestionRow(0, false, 99, QStringLiteral("f")).Row, 7);
    // A cancelled text may be added again; restoring the cancelled row is then refused.
    EXPECT_TRUE(list.ToggleQuestionCancel(4).isEmpty());   // c
    EXPECT_TRUE(list.EditQuestionRow(0, false, 0, QStringLiteral("c")).Message.isEmpty());
    // Row 8 now holds a live c, so restoring row 4 would leave the same text in force twice.
    EXPECT_EQ(list.ToggleQuestionCancel(4), QStringLiteral("点呼内容が既に存在するため、復活できません"));
    EXPECT_TRUE(list.Rows()[3].cancelled());

    // Only rows added and cancelled again are no change.
    QuestionList fresh = ListOf({QStringLiteral("p")});
    fresh.EditQuestionRow(0, false, 0, QStringLiteral("q"));
    EXPECT_TRUE(fresh.HasQuestionChanges());
    fresh.ToggleQuestionCancel(2);
    EXPECT_FALSE(fresh.HasQuestionChanges());
}

TEST_F(TenkoMasterTest, PageRegistersSetsTheCheckItemAndSavesThePhotoFolder)
{
    QTemporaryDir folder, settings;
    // Set before InitSettingsLocation() so that the settings saved by the page land in the
    // temporary folder.
    qputenv("ZZ_SETTINGS_DIR", settings.path().toUtf8());
    ASSERT_TRUE(InitSettingsLocation());
    TheConfig().ImageConfig = {};
    TenkoQuestions() = {TenkoQuestion{}};
    FrmCallConfig page(nullptr, &db);
    page.show();
    auto* id = page.findChild<QLabel*>(QStringLiteral("lblTenkoID"));
    auto* content = page.findChild<QPlainTextEdit*>(QStringLiteral("txtEdit_2"));
    // The label shows the number the next registration will get, hence 1 on an empty table and 2
    // after the first set.
    EXPECT_EQ(id->text(), QStringLiteral("1"));
    for (const char* t : {"体調は良好ですか", "睡眠は十分ですか"}) {
        content->setPlainText(QString::fromUtf8(t));
        page.findChild<QPushButton*>(QStringLiteral("cmdCall_0"))->click();
    }
    ASSERT_EQ(page.Questions().Count(), 2);
    // Until this click the two questions exist only in the page's list. Registering also makes
    // them the new baseline, so no changes remain.
    page.findChild<QPushButton*>(QStringLiteral("cmdCall_4"))->click();
    EXPECT_EQ(id->text(), QStringLiteral("2"));
    EXPECT_EQ(Stored(QStringLiteral("REC_DelFlag=0")).size(), 2);
    EXPECT_FALSE(page.Questions().HasQuestionChanges());

    auto* combo = page.findChild<QComboBox*>(QStringLiteral("cmbNo"));
    // With "--" at index 0, the combo index equals the question's row number.
    ASSERT_EQ(combo->count(), 3);   // "--", 1, 2
    combo->setCurrentIndex(0);
    dialogs->entries.clear();
    page.findChild<QPushButton*>(QStringLiteral("cmdCall_5"))->click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("ｱﾙｺｰﾙ検査機器の目視確認項目を\n「未設定」\nにセットしました。")});
    combo->setCurrentIndex(2);
    dialogs->entries.clear();
    page.findChild<QPushButton*>(QStringLiteral("cmdCall_5"))->click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("ｱﾙｺｰﾙ検査機器の目視確認項目を\n「睡眠は十分ですか」\nにセットしました。")});

    // Cancelling every row and registering is refused.
    auto* grid = page.findChild<QTableWidget*>(QStringLiteral("flxCall"));
    // The cancel button works on the grid's current row, so each row is made current first.
    for (int row : {0, 1}) {
        grid->setCurrentCell(row, 1);
        page.findChild<QPushButton*>(QStringLiteral("cmdCall_3"))->click();
    }
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("取消"));
    dialogs->entries.clear();
    EXPECT_FALSE(page.RegisterQuestionSet());
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("点呼内容を入力してください。")});
    EXPECT_EQ(Stored(QStringLiteral("REC_DelFlag=0")).size(), 2);

    // Closing with changes asks; No keeps the page.
    dialogs->yesNoAnswers = {false};
    // The photo settings do not depend on the question set: they reach both the configuration and
    // the settings file although answering No keeps the page open.
    page.findChild<QCheckBox*>(QStringLiteral("chkSaveImage"))->setChecked(true);
    page.findChild<QLineEdit*>(QStringLiteral("txtEdit_0"))->setText(folder.path());
    page.findChild<QPushButton*>(QStringLiteral("cmdExec_1"))->click();
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(TheConfig().ImageConfig.Enable);
    EXPECT_EQ(TheConfig().ImageConfig.Dir, folder.path());
    EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Image"), QStringLiteral("ENABLE")), QStringLiteral("1"));
    EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Image"), QStringLiteral("DIR")), folder.path());
    // The configuration and the environment are process-wide and the temporary folder vanishes
    // with this test, so neither may go on pointing there.
    TheConfig().ImageConfig = {};
    qunsetenv("ZZ_SETTINGS_DIR");
    TheConfig().SettingsLocation = {};
}

} // namespace
