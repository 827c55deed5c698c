// The page frame every settings page derives from, on a small page of its own: key
// filters, typing limits, the last valid value, both save forms and a failed save.
#include "coregui/SettingsPage.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "coregui/WindowHooks.h"
#include "coregui/WindowRegistry.h"
#include "support/TestDb.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Box 0: digits, 1 to 99, message form, at most 3 typed characters.
// Box 1: digits and point, 0 to 10, silent form.
// Box 2: any key, no check.
class ProbePage : public SettingsPage {
public:
    explicit ProbePage(SaveForm form) : SettingsPage(QStringLiteral("frmProbe"), form)
    {
        auto* layout = new QVBoxLayout(this);
        // The reference to the array slot lets the loop store each new pointer in box itself.
        // Creation order is also Qt's tab order, so Tab goes from box 0 to box 1, which the
        // last-valid-value test counts on.
        for (QLineEdit*& b : box) {
            b = new QLineEdit(this);
            layout->addWidget(b);
        }
        ok = new QPushButton(QStringLiteral("OK"), this);
        cancel = new QPushButton(QStringLiteral("キャンセル"), this);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        BoxRule r0;
        r0.MaxLength = 3;
        r0.Filter = KeyFilter::Digits;
        r0.Highlight = true;
        r0.Reset = LeaveReset::ColourAndSelection;
        r0.Bad = BadValue::Message;
        r0.Accept = BoxRule::Range(1, 99);
        r0.Message = QStringLiteral("1～99の範囲で入力してください");
        AddBox(box[0], r0);
        BoxRule r1;
        r1.Filter = KeyFilter::DigitsAndPoint;
        r1.Bad = BadValue::Silent;
        r1.Accept = BoxRule::Range(0, 10, false);
        AddBox(box[1], r1);
        AddBox(box[2], BoxRule{});
        InitCommandBar(ok, cancel);
        // The starting values satisfy CheckPage, 20 against 10 × 1.5 = 15, so a test can save
        // without correcting the page first. They also serve as the first valid values: 1.5 comes
        // back in box 1 although no test types it.
        SetBoxText(box[0], QStringLiteral("20"));
        SetBoxText(box[1], QStringLiteral("1.5"));
        SetBoxText(box[2], QStringLiteral("free"));
        // The page is declared unchanged only after the boxes are filled, so that filling them
        // does not count as an edit and OK starts disabled in this form.
        if (form == SaveForm::SaveOnChange) {
            SetKeysMarkChanged(true);
            SetChanged(false);
        }
    }
    using SettingsPage::SetChanged;

    QLineEdit* box[3];
    QPushButton* ok;
    QPushButton* cancel;
    int stores = 0;
    int applied = 0;
    bool failStore = false;
    bool useDatabase = false;

protected:
    bool CheckPage() override
    {
        // With box 0 at 20, a 1.5 in box 1 asks for 15 and passes, 9 asks for 90 and fails, 1 asks
        // for 10 and passes. Text that is not a number converts to 0.
        if (box[0]->text().toInt() >= 10 * box[1]->text().toDouble())
            return true;
        CheckFailed(QStringLiteral("値が小さすぎます"), box[0]);
        return false;
    }
    bool StoresToDatabase() const override { return useDatabase; }
    bool StoreValues(QString& error) override
    {
        // Counted before either error return, so a failed attempt shows as one store too.
        ++stores;
        if (useDatabase && !TheDb().execute(QStringLiteral("INSERT INTO page_probe (v) VALUES (?)"),
                                            {box[0]->text().toInt()})) {
            error = TheDb().lastError();
            return false;
        }
        // This failure comes after the insert. With both flags set a row has already been written
        // when the error is returned, and only a rollback can take it out again.
        if (failStore) {
            error = QStringLiteral("disk full");
            return false;
        }
        return true;
    }
    void ApplyAfterSave() override { ++applied; }
};

class SettingsPageTest : public ::testing::Test {
protected:
    // The focus checks need an active window, hence the wait. It is an EXPECT because a gtest
    // ASSERT cannot stand in a function that returns a value.
    ProbePage* show(SettingsPage::SaveForm form)
    {
        page = new ProbePage(form);
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page));
        return page;
    }
    void TearDown() override
    {
        // The pointer is null if the page has already been deleted, and deleting null does
        // nothing. The registry is reset once the page is gone.
        delete page.data();
        WindowRegistry::Reset();
    }
    // Leaves a box with Tab, as the operator does.
    void leave(QLineEdit* b)
    {
        // Events are processed both before and after Tab, so that work queued by either focus
        // change is done before the caller checks the result.
        b->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(b, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Selecting the text makes the first key replace it. With an empty text no key is sent and the
    // old value stays, so the caller has to clear the box itself.
    void retype(QLineEdit* b, const QString& text)
    {
        b->setFocus();
        b->selectAll();
        QTest::keyClicks(b, text);
    }
    ScopedDialogService dialogs;
    QPointer<ProbePage> page;
};

} // namespace

TEST_F(SettingsPageTest, KeyFiltersPassWhatTheBoxTakesAndLimitOnlyTyping)
{
    show(SettingsPage::SaveForm::SaveOnChange);
    struct Case { int box; const char* typed; const char* want; };
    const Case cases[] = {
        {0, "a1-.2+", "12"},
        {0, "a1-.2+\b3", "13"},     // Backspace passes
        {0, "12345", "123"},          // typing stops at three characters
        {1, "1.5x,", "1.5"},
        {2, "a.b-1", "a.b-1"},
    };
    for (const Case& c : cases) {
        QLineEdit* b = page->box[c.box];
        b->clear();
        b->setFocus();
        // Key events are needed here, since setText sends none and would pass the filter by. In
        // the Backspace case the filter leaves 12, \b takes away the 2 and the 3 makes 13.
        QTest::keyClicks(b, QString::fromLatin1(c.typed));
        EXPECT_EQ(b->text(), QString::fromLatin1(c.want)) << c.typed;
    }

    // Text the page sets is not cut; a full box takes no more typing but a replacing key.
    page->SetChanged(false);
    QLineEdit* b = page->box[0];
    b->setText(QStringLiteral("12345"));
    b->setFocus();
    b->end(false);
    QTest::keyClick(b, Qt::Key_7);
    EXPECT_EQ(b->text(), "12345");
    EXPECT_FALSE(page->changed());
    QTest::keyClick(b, Qt::Key_X);   // discarded keys leave the page unchanged
    EXPECT_FALSE(page->changed());
    // With everything selected the 7 replaces five characters, so the result is one character long
    // and within the limit of three.
    b->selectAll();
    QTest::keyClick(b, Qt::Key_7);
    EXPECT_EQ(b->text(), "7");
    EXPECT_TRUE(page->changed());
    EXPECT_TRUE(page->ok->isEnabled());
}

TEST_F(SettingsPageTest, LeavingABadValuePutsBackTheLastValidOne)
{
    show(SettingsPage::SaveForm::AlwaysSave);
    QLineEdit* b = page->box[0];
    const QColor normal = page->box[2]->palette().color(QPalette::Base);
    retype(b, "50");
    EXPECT_EQ(b->palette().color(QPalette::Base), QColor(255, 255, 128));   // highlighted while edited
    EXPECT_EQ(b->selectedText(), QString());
    leave(b);
    EXPECT_EQ(b->palette().color(QPalette::Base), normal);
    EXPECT_EQ(page->box[1]->selectedText(), "1.5");   // entering a box selects its text
    EXPECT_EQ(page->lastValid(b), "50");
    EXPECT_TRUE(dialogs->messages().isEmpty());

    // One value below the range, none at all, and one above it. 100 has three characters, so the
    // typing limit lets it through and the check on leaving has to stop it.
    for (const char* bad : {"0", "", "100"}) {
        retype(b, QString::fromLatin1(bad));
        if (QString::fromLatin1(bad).isEmpty())
            b->clear();
        leave(b);
        EXPECT_EQ(b->text(), "50") << bad;   // the last good value typed, not the one at opening
        EXPECT_TRUE(b->hasFocus()) << bad;   // the message form keeps the focus in the box
    }
    EXPECT_EQ(dialogs->messages(), QStringList(3, QStringLiteral("1～99の範囲で入力してください")));
    EXPECT_EQ(dialogs->entries.first().title, kProgramTitle);

    // The silent form: no message and the focus moves on.
    QLineEdit* s = page->box[1];
    retype(s, "10.5");
    leave(s);
    EXPECT_EQ(s->text(), "1.5");
    EXPECT_FALSE(s->hasFocus());
    EXPECT_EQ(dialogs->messages().size(), 3);
}

TEST_F(SettingsPageTest, SaveOnChangeStoresOnlyWhenChangedAndChecked)
{
    show(SettingsPage::SaveForm::SaveOnChange);
    EXPECT_FALSE(page->ok->isEnabled());
    page->ClickOk();   // nothing changed: closes without storing
    EXPECT_EQ(page->stores, 0);
    EXPECT_TRUE(page->isHidden());

    show(SettingsPage::SaveForm::SaveOnChange);
    retype(page->box[1], "9");
    EXPECT_TRUE(page->ok->isEnabled());
    // Box 1 is left first, so its own check of the 9, which lies within 0 to 10, is over before
    // the click and the cross-check is what fails.
    page->box[2]->setFocus();
    QTest::mouseClick(page->ok, Qt::LeftButton);
    EXPECT_EQ(page->stores, 0);   // 20 < 10 × 9: the cross-check fails
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, "入力エラー");
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Warning);
    EXPECT_EQ(dialogs->entries[0].text, "値が小さすぎます\n");
    EXPECT_TRUE(page->box[0]->hasFocus());
    EXPECT_FALSE(page->isHidden());

    retype(page->box[1], "1");
    QTest::mouseClick(page->ok, Qt::LeftButton);
    EXPECT_EQ(page->stores, 1);
    // isNull() must come first, because closing may have deleted the page and page-> would then go
    // through a null pointer.
    EXPECT_TRUE(page.isNull() || page->isHidden());
}

TEST_F(SettingsPageTest, AlwaysSaveAppliesAndClosesEvenAfterAFailedStore)
{
    show(SettingsPage::SaveForm::AlwaysSave);
    EXPECT_EQ(HookedKind(page->box[0]), static_cast<int>(HookKind::TextBox));   // no context menu
    page->failStore = true;
    page->ClickOk();
    EXPECT_EQ(page->stores, 1);
    EXPECT_EQ(page->applied, 1);
    EXPECT_EQ(dialogs->messages(), QStringList{"データ更新時にエラーが発生しました\ndisk full"});
    EXPECT_TRUE(page->isHidden());
    EXPECT_EQ(WindowRegistry::Find("frmProbe"), nullptr);   // the page's slot is empty again
    EXPECT_EQ(HookedKind(page->box[0]), -1);
}

TEST_F(SettingsPageTest, AFailedSaveRollsBackItsDatabaseWritesAndKeepsThePageOpen)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    ASSERT_TRUE(TheDb().execute("CREATE TABLE page_probe (v integer)"));
    show(SettingsPage::SaveForm::SaveOnChange);
    page->useDatabase = true;
    page->failStore = true;
    // 77 passes the range and the cross-check against 15, so the save gets as far as StoreValues.
    retype(page->box[0], "77");
    page->ClickOk();
    EXPECT_EQ(dialogs->messages(), QStringList{"データ更新時にエラーが発生しました\ndisk full"});
    EXPECT_FALSE(page->isHidden());
    EXPECT_TRUE(page->changed());
    EXPECT_FALSE(TheDb().inTransaction());
    EXPECT_EQ(TheDb().scalar("SELECT COUNT(*) FROM page_probe").toInt(), 0);

    page->failStore = false;
    // The page still counts as changed after the failure, so this click stores again without a new
    // edit. The one row expected is the 77 of this second attempt.
    page->ClickOk();
    EXPECT_EQ(TheDb().scalar("SELECT COUNT(*) FROM page_probe").toInt(), 1);
    EXPECT_TRUE(page->isHidden());
    // TheDb() outlives the local db, so its connection is closed while db still exists.
    TheDb().close();
}
