// The template editor on a real database, offscreen: the opening list and empty template, every
// check with its message, tab and focus, saving (insert, update, the overwrite question, upper
// case, a quoted name), the default template's protection, deleting, the temporary-stop tab and
// dragging the curve points.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "masters/CurveCanvas.h"
#include "masters/DrawGraph.h"
#include "masters/FrmTemplate.h"
#include "masters/MasterTemplatePages.h"
#include "masters/TemplateEditorHooks.h"
#include "settings/AdminMenuNodes.h"
#include "settingspages/FrmAdminMenu.h"
#include "settingspages/FrmSettingMDI.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the template editor against a real database, mostly by typing into its boxes, and compares
// the dialogs, focus, tabs and Criterion rows that result. The editor takes its connection,
// configuration and default template from process-wide objects, so SetUp gives them known values
// and TearDown puts them back. A test sets its configuration first, then calls open(), then edits
// with Name, Value and Select before calling SaveTemplate or DeleteTemplate. Names are stored in
// upper case, so a test types "t1" but looks for "T1". The dialog record keeps growing within a
// test, and is therefore cleared before each step that checks it.
class TemplateEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        // A copy by value, taken before anything is changed, from which TearDown restores.
        saved_ = TheConfig();
        savedDefault_ = TheRankThresholds().DefaultCriterionID;
        // The editor refuses to save or delete the template with this name, so tests that write
        // use other names.
        TheRankThresholds().DefaultCriterionID = QStringLiteral("MODEL_GPS");
        // A plain starting state: the temporary-stop tab hidden and the normal speed-band labels.
        // Tests that need otherwise change it before open().
        TheConfig().UseTemporarilyStop = false;
        TheConfig().LoginInfo.SystemModel = 1;
        TheConfig().BBMode = 0;
    }
    void TearDown() override
    {
        // The page goes first, while its connection and settings are still in place. If the test
        // has already deleted it, the QPointer is null and the delete does nothing.
        delete page.data();
        TheDb().close();
        // Restored field by field, not as a whole: a test that changes another setting must add it
        // here, or the change carries over into later tests.
        TheConfig().UseTemporarilyStop = saved_.UseTemporarilyStop;
        TheConfig().LoginInfo = saved_.LoginInfo;
        TheConfig().BBMode = saved_.BBMode;
        TheConfig().BikeBands = saved_.BikeBands;
        TheConfig().SpeedBandLimits = saved_.SpeedBandLimits;
        TheRankThresholds().DefaultCriterionID = savedDefault_;
        // A chooser installed by a test may refer to that test's local variables, so it must not
        // outlive the test.
        SetDefaultTemplateChooser({});
        WindowRegistry::Reset();
    }
    FrmTemplate* open()
    {
        // The page has no parent; TearDown deletes it through this pointer. A test that opens a
        // second page must delete the first itself, since the pointer is overwritten here.
        page = new FrmTemplate;
        page->show();
        // The focus checks need an active window, and activation takes effect only as events are
        // processed.
        page->activateWindow();
        QApplication::processEvents();
        return page;
    }
    template <typename T>
    T* Find(const char* name) const
    {
        // A missing widget is reported by name, but null is still returned and most callers use it
        // directly.
        T* w = page->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(TheDb().execute(sql, params)) << sql.toStdString() << ": " << TheDb().lastError().toStdString();
    }
    double Column(const QString& name, const char* column)
    {
        bool ok = false;
        // A column name cannot be bound as a parameter, so it is put into the text and must come
        // from the test itself; the template name is bound, which lets "O'K" work. The name is
        // compared exactly, so pass it in upper case.
        const QVariant v = TheDb().scalar(
            QStringLiteral("SELECT %1 FROM Criterion WHERE CriterionID=?").arg(QLatin1String(column)), {name}, &ok);
        EXPECT_TRUE(ok);
        return NzNumber(v);
    }
    qint64 Count(const QString& name)
    {
        return NzInteger(TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM Criterion WHERE CriterionID=?"), {name}));
    }
    // Types a text into a box as the operator does and leaves it with Tab.
    void Enter(QLineEdit* box, const QString& text)
    {
        box->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        // With everything selected, the first key replaces the old text; otherwise the new one
        // would be added to it.
        box->selectAll();
        // Real key events, so the box's own filter applies, which setText would bypass.
        QTest::keyClicks(box, text);
        // Leaving the box is what makes it accept, round or restore its text.
        QTest::keyClick(box, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // The box numbers run through all tabs: 0 to 9 are the five wave pairs, 10 to 13 acceleration
    // and braking, 14 and 15 idling, 16 and 17 the stop rates, 18 to 43 the factors. In a wave
    // pair the even box is the 100-point value and the odd one the 0-point value, as with
    // Wave80Value100 in box 0 and Wave80Value0 in box 1.
    void Value(int i, const QString& text) { Enter(page->valueBox(i), text); }
    void Name(const QString& text) { Enter(Find<QLineEdit>("txtTemplate"), text); }
    // Fills valid thresholds: every wave pair 10 / 25, 1 per 100 km against 10 per 100 km.
    void ValidValues()
    {
        // Pair 4, the overall one, fills boxes 8 and 9. The name, the idling pair and the stop
        // boxes are left alone, so a test may set those before this call.
        for (int pair = 0; pair < 5; ++pair) {
            Value(2 * pair, QStringLiteral("10"));
            Value(2 * pair + 1, QStringLiteral("25"));
        }
        Value(10, QStringLiteral("1"));
        Value(11, QStringLiteral("10"));
        Value(12, QStringLiteral("100"));
        Value(13, QStringLiteral("100"));
    }
    void Select(const QString& text)
    {
        QComboBox* list = Find<QComboBox>("cmbTemplate");
        const int at = list->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        list->setCurrentIndex(at);
        // QComboBox sends activated only for a choice made by the user. Setting the index from
        // code does not, so the signal is sent by hand to make the page load the template.
        emit list->activated(at);
        QApplication::processEvents();
    }
    QStringList ListTexts() const
    {
        QStringList out;
        for (int i = 0; i < Find<QComboBox>("cmbTemplate")->count(); ++i)
            out << Find<QComboBox>("cmbTemplate")->itemText(i);
        return out;
    }
    // button is the one that changed, held those down afterwards: a move has no button but a held
    // one, a release the reverse. The event goes straight to the canvas, so points outside it, as
    // in a drag past the edge, can be given too.
    void Mouse(CurveCanvas* c, QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), c->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(c, &e);
    }

    // TearDown closes the shared connection before this member is destroyed.
    TestDb tdb;
    ScopedDialogService dialogs;
    // Becomes null by itself when the page is deleted elsewhere, by a test or by the window that
    // owns it.
    QPointer<FrmTemplate> page;
    GlobalConfig saved_;
    QString savedDefault_;
};

TEST_F(TemplateEditorTest, OpensOnTheListWithAnEmptyTemplate)
{
    RegisterMasterTemplatePages();
    EXPECT_EQ(PageForNode(QStringLiteral("72Child")).FormName, QStringLiteral("frmTemplate"));
    ASSERT_TRUE(HasSettingsPage(QStringLiteral("frmTemplate")));

    Exec(QStringLiteral("INSERT INTO Criterion (CriterionID,Wave80Value0) VALUES ('ABC',5)"));
    open();
    // ABC comes before MODEL_GPS although it was inserted later, so the list does not follow the
    // order of insertion.
    EXPECT_EQ(ListTexts(), (QStringList{QStringLiteral("-----"), QStringLiteral("ABC"), QStringLiteral("MODEL_GPS")}));
    EXPECT_EQ(Find<QComboBox>("cmbTemplate")->currentIndex(), 0);
    EXPECT_TRUE(Find<QRadioButton>("optTemplate_0")->isChecked());
    EXPECT_EQ(Find<QTabWidget>("tabTemplate")->currentIndex(), 0);
    // Tab 3 holds the temporary-stop criteria and is hidden while UseTemporarilyStop is off.
    EXPECT_FALSE(Find<QTabWidget>("tabTemplate")->isTabVisible(3));
    EXPECT_EQ(Find<QLabel>("lblDefaultTemplate")->text(), QStringLiteral("MODEL_GPS"));
    EXPECT_TRUE(Find<QLineEdit>("txtTemplate")->text().isEmpty());
    // Only the boxes below 16; the stop boxes follow rules of their own, tested with the
    // temporary-stop tab.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(page->valueBox(i)->text(), QStringLiteral("0")) << i;
    // The low-speed curve has 11 bins, the high-speed curve 15.
    EXPECT_EQ(page->canvas(0)->values(), QVector<float>(11, 0));
    EXPECT_EQ(page->canvas(1)->values(), QVector<float>(15, 0));
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmTemplate")), page.data());

    Select(QStringLiteral("ABC"));
    EXPECT_EQ(Find<QLineEdit>("txtTemplate")->text(), QStringLiteral("ABC"));
    EXPECT_EQ(page->valueBox(1)->text(), QStringLiteral("5"));
    // The first entry stands for no template and clears what ABC had loaded.
    Select(QStringLiteral("-----"));
    EXPECT_EQ(page->valueBox(1)->text(), QStringLiteral("0"));
    EXPECT_TRUE(Find<QLineEdit>("txtTemplate")->text().isEmpty());

    // Letters and a second point are not typed into a value box; a text that is no number
    // goes back to the last accepted one.
    Value(3, QStringLiteral("1a2"));
    EXPECT_EQ(page->valueBox(3)->text(), QStringLiteral("12"));
    Value(3, QStringLiteral("1.2."));
    EXPECT_EQ(page->valueBox(3)->text(), QStringLiteral("12"));
    // The accepted number has reached the template that would be saved, not just the box.
    EXPECT_EQ(page->currentTemplate().ItemValues[3], 12);
}

TEST_F(TemplateEditorTest, EveryCheckShowsItsMessageTabAndFocus)
{
    open();
    // One step of the table: what to change, the message expected and the widget that must then
    // have the focus. The steps share one page, so each edit starts from the values the one before
    // left.
    struct Case {
        std::function<void()> edit;
        const char* message;
        QWidget* focus;
    };
    QTabWidget* tabs = Find<QTabWidget>("tabTemplate");
    // The order matters. Step 2 enters the name and makes the first pair 10 / 10, which fails
    // because the first value must be below the second. Step 3 repairs it to 10 / 25 and breaks
    // the next pair with 30 / 25. From step 4 on, ValidValues resets the wave and acceleration
    // boxes and one rule is broken: an equal overall pair (25 / 25), a distance of 0, or a first
    // rate that is above (10 against 1) or equal to (10 against 10) the second.
    const Case cases[] = {
        {[] {}, "テンプレート名を入力して下さい。", Find<QLineEdit>("txtTemplate")},
        {[&] { Name(QStringLiteral("t1")); Value(0, QStringLiteral("10")); Value(1, QStringLiteral("10")); },
         "波状指数(80km/h以上)の入力に誤りがあります。", page->valueBox(0)},
        {[&] { Value(1, QStringLiteral("25")); Value(2, QStringLiteral("30")); Value(3, QStringLiteral("25")); },
         "波状指数(60～80km/h)の入力に誤りがあります。", page->valueBox(2)},
        {[&] { ValidValues(); Value(8, QStringLiteral("25")); }, "波状指数(総合)の入力に誤りがあります。", page->valueBox(8)},
        {[&] { ValidValues(); Value(12, QStringLiteral("0")); }, "急加速・急減速の入力に誤りがあります。", page->valueBox(12)},
        {[&] { ValidValues(); Value(13, QStringLiteral("0")); }, "急加速・急減速の入力に誤りがあります。", page->valueBox(13)},
        {[&] { ValidValues(); Value(10, QStringLiteral("10")); Value(11, QStringLiteral("1")); },
         "急加速・急減速の入力に誤りがあります。", page->valueBox(10)},
        {[&] { ValidValues(); Value(10, QStringLiteral("10")); }, "急加速・急減速の入力に誤りがあります。", page->valueBox(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        c.edit();
        // Starting on another tab makes the jump to tab 0 visible.
        tabs->setCurrentIndex(1);
        dialogs->entries.clear();
        page->SaveTemplate();
        QApplication::processEvents();
        // Exactly one dialog: checking stops at the first error, even where several boxes are
        // wrong.
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("入力値エラー"));
        EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Warning);
        EXPECT_EQ(dialogs->entries[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(QApplication::focusWidget(), c.focus);
        // The name check leaves the tab alone; the value checks bring tab 0 forward.
        EXPECT_EQ(tabs->currentIndex(), c.focus == Find<QLineEdit>("txtTemplate") ? 1 : 0);
    }
    // None of the refused saves wrote a row.
    EXPECT_EQ(Count(QStringLiteral("T1")), 0);
    // The idling pair is not checked; 10 / 25 and 1 per 100 against 10 per 100 pass.
    ValidValues();
    // 50 / 5 falls where a wave pair must rise, and is still accepted.
    Value(14, QStringLiteral("50"));
    Value(15, QStringLiteral("5"));
    dialogs->entries.clear();
    page->SaveTemplate();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("「T1」を新規登録しました。")});
    EXPECT_EQ(Count(QStringLiteral("T1")), 1);
}

TEST_F(TemplateEditorTest, MotorcycleBandLabelsNameTheWavePairs)
{
    // Set before open(), so the page is built with the motorcycle band names.
    TheConfig().BBMode = 2;
    open();
    EXPECT_EQ(Find<QLabel>("lblBand_0")->text(), QStringLiteral("高速度帯"));
    EXPECT_EQ(Find<QLabel>("lblBand_3")->text(), QStringLiteral("低速度帯"));
    Name(QStringLiteral("b"));
    // Only the name is filled in. The first wave pair is still 0 / 0, which fails, and the message
    // takes its band name from the label.
    page->SaveTemplate();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("波状指数(高速度帯)の入力に誤りがあります。")});
    // The second half needs a page built with the other settings, and open() does not delete the
    // old one.
    delete page.data();
    dialogs->entries.clear();
    TheConfig().BBMode = 1;
    TheConfig().BikeBands = true;
    // The labels run from fast to slow: label 0 starts at the fourth limit, 70, and label 3 spans
    // the first two, 10 to 30.
    TheConfig().SpeedBandLimits = {10, 30, 50, 70, 90};
    open();
    EXPECT_EQ(Find<QLabel>("lblBand_0")->text(), QStringLiteral("70km/h以上"));
    EXPECT_EQ(Find<QLabel>("lblBand_3")->text(), QStringLiteral("10～30km/h"));
    Name(QStringLiteral("b"));
    // With the first pair valid the check moves on to the second, still 0 / 0, so the message must
    // name the band 50 to 70.
    Value(0, QStringLiteral("10"));
    Value(1, QStringLiteral("25"));
    page->SaveTemplate();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("波状指数(50～70km/h)の入力に誤りがあります。")});
}

TEST_F(TemplateEditorTest, InsertUpdateAndTheOverwriteQuestion)
{
    open();
    Name(QStringLiteral("new1"));
    ValidValues();
    Find<QCheckBox>("chkIdl")->setChecked(true);
    page->SaveTemplate();
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("登録完了"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("「NEW1」を新規登録しました。"));
    EXPECT_EQ(Count(QStringLiteral("NEW1")), 1);
    // Box 0 is stored as the 100-point value of the fastest band.
    EXPECT_EQ(Column(QStringLiteral("NEW1"), "Wave80Value100"), 10);
    EXPECT_EQ(Column(QStringLiteral("NEW1"), "AcDeDistValue0"), 100);
    EXPECT_EQ(Column(QStringLiteral("NEW1"), "IdlCut"), 1);
    // After an insert the list is refilled and stands on the new template; the next save counts as
    // saving the selected one because of this.
    EXPECT_EQ(Find<QComboBox>("cmbTemplate")->currentText(), QStringLiteral("NEW1"));
    EXPECT_EQ(Find<QLineEdit>("txtTemplate")->text(), QStringLiteral("NEW1"));

    // The selected template saved again: no question.
    dialogs->entries.clear();
    Value(0, QStringLiteral("12"));
    page->SaveTemplate();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("「NEW1」を更新しました。")});
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("更新完了"));
    EXPECT_EQ(Column(QStringLiteral("NEW1"), "Wave80Value100"), 12);

    // Another template's values saved under an existing name: asked first.
    Select(QStringLiteral("MODEL_GPS"));
    // Differs from the stored name only in case. It is put in upper case before the lookup, so it
    // meets the existing NEW1 while MODEL_GPS is the one selected.
    Name(QStringLiteral("New1"));
    dialogs->entries.clear();
    dialogs->yesNoAnswers = {false};
    page->SaveTemplate();
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("yesno"));
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("上書き確認"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("既に名前が存在します。\n上書きしてもよろしいですか？"));
    // Still the 12 from the update before, so No has written nothing.
    EXPECT_EQ(Column(QStringLiteral("NEW1"), "Wave80Value100"), 12);
    dialogs->entries.clear();
    dialogs->yesNoAnswers = {true};
    page->SaveTemplate();
    // The question was asked again, but messages() does not include it; the tests that care about
    // a question look at entries.
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("「NEW1」を更新しました。")});
    // Nothing was typed after MODEL_GPS was loaded, so the 10 is its value, replacing 12. The
    // idling switch goes back to 0 in the same way: the whole template is overwritten.
    EXPECT_EQ(Column(QStringLiteral("NEW1"), "Wave80Value100"), 10);
    EXPECT_EQ(Column(QStringLiteral("NEW1"), "IdlCut"), 0);
    EXPECT_EQ(Find<QComboBox>("cmbTemplate")->currentText(), QStringLiteral("NEW1"));

    // A quote in the name is saved and found.
    Name(QStringLiteral("o'k"));
    dialogs->entries.clear();
    page->SaveTemplate();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("「O'K」を新規登録しました。")});
    EXPECT_EQ(Count(QStringLiteral("O'K")), 1);
    EXPECT_TRUE(ListTexts().contains(QStringLiteral("O'K")));
    dialogs->entries.clear();
    page->SaveTemplate();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("「O'K」を更新しました。")});

    // A failing insert shows the reason and keeps the values.
    Exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'no inserts today'; END $$ "
                        "LANGUAGE plpgsql"));
    // For INSERT only, and new2 does not exist yet, so the save takes the insert path and fails
    // there.
    Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Criterion FOR EACH ROW EXECUTE FUNCTION refuse()"));
    Name(QStringLiteral("new2"));
    dialogs->entries.clear();
    page->SaveTemplate();
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("登録エラー"));
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("「NEW2」を登録できませんでした。\n")));
    EXPECT_TRUE(dialogs->entries[0].text.contains(QLatin1String("no inserts today")));
    EXPECT_EQ(page->valueBox(0)->text(), QStringLiteral("10"));
    // The failed insert must not leave a transaction open on the shared connection.
    EXPECT_FALSE(TheDb().inTransaction());
}

TEST_F(TemplateEditorTest, DefaultTemplateIsProtectedAndUsedTemplatesAreNotDeleted)
{
    Exec(QStringLiteral("INSERT INTO Criterion (CriterionID) VALUES ('USED')"));
    Exec(QStringLiteral("INSERT INTO Trucks (ID,TruckNo,RegNumber,H_RES_01,REC_DelFlag) VALUES (5,105,'品川5','USED',0)"));
    open();
    // Typed in lower case: the protection compares the name after it was put in upper case.
    Name(QStringLiteral("model_gps"));
    // With valid values, the refusal can only come from the protection of the default.
    ValidValues();
    page->SaveTemplate();
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("更新不可"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("デフォルトテンプレートは更新できません。"));
    dialogs->entries.clear();
    // Deleting goes by the name in the text box; the list still stands on "-----".
    page->DeleteTemplate();
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("削除不可"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("デフォルトテンプレートは削除できません。"));
    EXPECT_EQ(Count(QStringLiteral("MODEL_GPS")), 1);

    // A live vehicle keeps its template; one marked deleted does not.
    Select(QStringLiteral("USED"));
    dialogs->entries.clear();
    page->DeleteTemplate();
    // A single dialog: the vehicle check comes before the question, so the operator is not asked
    // about a delete that cannot be done.
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("削除不可"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Warning);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("USED は車両に割当てられているため削除できません。"));
    // Removes the obstacle of the assigned vehicle, so the next delete gets as far as the
    // database.
    Exec(QStringLiteral("UPDATE Trucks SET REC_DelFlag=1 WHERE ID=5"));

    // The database refusing the delete: its reason is shown.
    Exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept for audit'; END $$ "
                        "LANGUAGE plpgsql"));
    Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Criterion FOR EACH ROW EXECUTE FUNCTION refuse()"));
    dialogs->entries.clear();
    dialogs->yesNoAnswers = {true};
    page->DeleteTemplate();
    // First the question, then the database's refusal.
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("削除確認"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("「USED」を削除します。\nよろしいですか？"));
    EXPECT_EQ(dialogs->entries[1].title, QStringLiteral("削除不可"));
    EXPECT_TRUE(dialogs->entries[1].text.contains(QLatin1String("kept for audit")));
    EXPECT_EQ(Count(QStringLiteral("USED")), 1);
    // Without this the confirmed delete below would be refused as well.
    Exec(QStringLiteral("DROP TRIGGER refuse ON Criterion"));

    // No: nothing happens. Yes: deleted, the list refilled and the empty template shown.
    dialogs->entries.clear();
    // One answer for each of the two calls, used in this order.
    dialogs->yesNoAnswers = {false, true};
    page->DeleteTemplate();
    EXPECT_EQ(Count(QStringLiteral("USED")), 1);
    page->DeleteTemplate();
    EXPECT_EQ(Count(QStringLiteral("USED")), 0);
    EXPECT_EQ(ListTexts(), (QStringList{QStringLiteral("-----"), QStringLiteral("MODEL_GPS")}));
    EXPECT_TRUE(Find<QLineEdit>("txtTemplate")->text().isEmpty());
    // An unknown name deletes nothing and asks nothing.
    dialogs->entries.clear();
    // A name in no row of Criterion; the call ends before the question.
    Name(QStringLiteral("nothing"));
    page->DeleteTemplate();
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(TemplateEditorTest, VehicleListLoadsTheVehiclesTemplate)
{
    Exec(QStringLiteral("INSERT INTO Criterion (CriterionID,IdlValue0) VALUES ('TRK',33)"));
    Exec(QStringLiteral("INSERT INTO Trucks (ID,TruckNo,RegNumber,H_RES_01,REC_DelFlag) VALUES "
                        "(7,107,'','trk',0),(8,108,'品川8','TRK',0),(9,109,'',NULL,0)"));
    open();
    Find<QRadioButton>("optTemplate_1")->click();
    // A vehicle without a registration number appears under its TruckNo, 107. The one with a NULL
    // template is left out, having nothing to load.
    EXPECT_EQ(ListTexts(), (QStringList{QStringLiteral("-----"), QStringLiteral("107"), QStringLiteral("品川8")}));
    Select(QStringLiteral("107"));   // stored in lower case, read in upper case
    EXPECT_EQ(Find<QLineEdit>("txtTemplate")->text(), QStringLiteral("TRK"));
    EXPECT_EQ(page->valueBox(15)->text(), QStringLiteral("33"));
    // Saving from the vehicle list asks nothing and keeps the list.
    Value(15, QStringLiteral("34"));
    // Makes the save pass its checks and leaves box 15 alone, so the 34 typed just before is what
    // gets stored.
    ValidValues();
    page->SaveTemplate();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("「TRK」を更新しました。")});
    EXPECT_EQ(Column(QStringLiteral("TRK"), "IdlValue0"), 34);
    // Still the vehicle, not TRK: saving does not switch the list over to templates.
    EXPECT_EQ(Find<QComboBox>("cmbTemplate")->currentText(), QStringLiteral("107"));
    // The vehicle's row gone: the cleared template is shown, not the former one.
    Exec(QStringLiteral("DELETE FROM Trucks WHERE ID=8"));
    // The list was filled before the row was deleted, so the entry can still be chosen; the page
    // looks the vehicle up only now. Box 15 must then show 0 and not the 34 of TRK.
    Select(QStringLiteral("品川8"));
    EXPECT_TRUE(Find<QLineEdit>("txtTemplate")->text().isEmpty());
    EXPECT_EQ(page->valueBox(15)->text(), QStringLiteral("0"));
}

TEST_F(TemplateEditorTest, TemporaryStopTab)
{
    TheConfig().UseTemporarilyStop = true;
    CriterionTemplate off;
    off.Name = QStringLiteral("OFF1");
    for (int pair = 0; pair < 5; ++pair) {
        off.ItemValues[2 * pair] = 10;
        off.ItemValues[2 * pair + 1] = 25;
    }
    off.ItemValues[10] = 1;
    off.ItemValues[11] = 10;
    off.ItemValues[12] = off.ItemValues[13] = 100;
    // The false stands for the stop feature being off, so this row is written as an installation
    // without it would do, while the page below runs with it on.
    ASSERT_TRUE(InsertTemplate(TheDb(), off, false, QDateTime::currentDateTime()));
    open();
    EXPECT_TRUE(Find<QTabWidget>("tabTemplate")->isTabVisible(3));
    // Saved with the feature off: neutral stop criteria.
    Select(QStringLiteral("OFF1"));
    // Neutral means a full range, 100 down to 0, and factors of 1.0 that change nothing.
    EXPECT_EQ(page->valueBox(16)->text(), QStringLiteral("100"));
    EXPECT_EQ(page->valueBox(17)->text(), QStringLiteral("0"));
    for (int i = 18; i < 44; ++i)
        EXPECT_EQ(page->valueBox(i)->text(), QStringLiteral("1.0")) << i;

    // A factor of 100 is refused at once: the text comes back and the focus stays.
    Find<QTabWidget>("tabTemplate")->setCurrentIndex(3);
    Value(20, QStringLiteral("100"));
    EXPECT_EQ(page->valueBox(20)->text(), QStringLiteral("1.0"));
    // Enter ended with Tab, so the box must have taken the focus back.
    EXPECT_EQ(QApplication::focusWidget(), page->valueBox(20));
    Value(20, QStringLiteral("2.34"));
    EXPECT_EQ(page->valueBox(20)->text(), QStringLiteral("2.3"));
    // The template holds the rounded 2.3 too, not 2.34 behind a rounded display.
    EXPECT_FLOAT_EQ(page->currentTemplate().StopLoFactors[2], 2.3f);

    page->SaveTemplate();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("「OFF1」を更新しました。")});
    EXPECT_EQ(Column(QStringLiteral("OFF1"), "RevPk2500"), 1);
    EXPECT_EQ(Column(QStringLiteral("OFF1"), "Mil100"), 100);
    // Compared as float: 2.3 has no exact binary form, and the column is read as double.
    EXPECT_FLOAT_EQ(float(Column(QStringLiteral("OFF1"), "RevLo700")), 2.3f);
    EXPECT_EQ(Column(QStringLiteral("OFF1"), "RevPk500"), 1);

    // A factor of 0 is refused at saving, on tab 3 with the focus in its box.
    const struct {
        // The box to change; focus, below, is where the cursor must end up, which differs for the
        // stop rates: 105 goes into box 17, but the error points to 16, the first of the pair.
        // That pair runs the other way from the waves, as 100 / 105 is refused because the first
        // is below the second.
        int box;
        const char* text;
        const char* message;
        int focus;
    } cases[] = {
        {17, "105", "一時停止率の入力に誤りがあります。", 16},
        {24, "0", "速度分布倍率(低速度帯)の入力に誤りがあります。", 24},
        {43, "0", "速度分布倍率(高速度帯)の入力に誤りがあります。", 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Loads the stored values again, which undoes the wrong entry of the case before.
        Select(QStringLiteral("OFF1"));
        Value(c.box, QString::fromUtf8(c.text));
        // Leaves tab 3, so that the return to it can be seen.
        Find<QTabWidget>("tabTemplate")->setCurrentIndex(0);
        dialogs->entries.clear();
        page->SaveTemplate();
        QApplication::processEvents();
        EXPECT_EQ(dialogs->messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(Find<QTabWidget>("tabTemplate")->currentIndex(), 3);
        EXPECT_EQ(QApplication::focusWidget(), page->valueBox(c.focus));
    }
    // Equal stop rates pass.
    Select(QStringLiteral("OFF1"));
    Value(16, QStringLiteral("50"));
    Value(17, QStringLiteral("50"));
    dialogs->entries.clear();
    page->SaveTemplate();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("「OFF1」を更新しました。")});
    // "-----" keeps the stop boxes of the template loaded before.
    Select(QStringLiteral("-----"));
    // The 50 was saved and loaded with OFF1; choosing no template clears the other boxes but not
    // these.
    EXPECT_EQ(page->valueBox(16)->text(), QStringLiteral("50"));
    EXPECT_EQ(page->valueBox(0)->text(), QStringLiteral("0"));
}

TEST_F(TemplateEditorTest, DraggingAPointChangesItsBin)
{
    Exec(QStringLiteral("INSERT INTO Criterion (CriterionID,SpdLo0,SpdHi140) VALUES ('CURVE',0.5,1.5)"));
    open();
    Select(QStringLiteral("CURVE"));
    Find<QTabWidget>("tabTemplate")->setCurrentIndex(1);
    QApplication::processEvents();
    CurveCanvas* c = page->canvas(0);
    // Positions are in twips, 15 to a pixel. 1.0 lies at y 480 and 0.0 at 3980, so 0.5 gives 480 +
    // 0.5 * 3500 = 2230.
    EXPECT_EQ(c->pointCentre(0), QPoint(600, 2230));
    // A stored value above 1 is drawn at the top edge and keeps its value.
    EXPECT_EQ(page->canvas(1)->pointCentre(14).y(), 480);
    // Only the drawing is limited to the edge; the value itself must survive until it is saved.
    EXPECT_EQ(page->currentTemplate().SpdHiValues[14], 1.5f);

    const QPoint at = c->pointCentrePixels(0);
    // Only the left button takes hold of a point.
    Mouse(c, QEvent::MouseButtonPress, Qt::RightButton, at, Qt::RightButton);
    EXPECT_FALSE(c->labelsVisible());
    Mouse(c, QEvent::MouseButtonRelease, Qt::RightButton, at, Qt::NoButton);

    Mouse(c, QEvent::MouseButtonPress, Qt::LeftButton, at, Qt::LeftButton);
    ASSERT_TRUE(c->labelsVisible());
    EXPECT_EQ(c->heldPoint(), 0);
    EXPECT_EQ(c->percentText(), QStringLiteral("50.0%"));
    // All the weight lies in bin 0, so the spread is 0.
    EXPECT_EQ(c->statsText(), QStringLiteral("平均値：5.0　標準偏差：0.0"));
    // Above the top edge it stops at 100 %.
    Mouse(c, QEvent::MouseMove, Qt::NoButton, QPoint(at.x(), -40), Qt::LeftButton);
    EXPECT_EQ(c->percentText(), QStringLiteral("100.0%"));
    EXPECT_EQ(c->pointCentre(0).y(), 480);
    // The drag writes straight into the template, before the button is released.
    EXPECT_EQ(page->currentTemplate().SpdLoValues[0], 1.0f);
    // Below the bottom edge at 0 %.
    Mouse(c, QEvent::MouseMove, Qt::NoButton, QPoint(at.x(), c->height() + 40), Qt::LeftButton);
    EXPECT_EQ(c->percentText(), QStringLiteral("0.0%"));
    EXPECT_EQ(page->currentTemplate().SpdLoValues[0], 0.0f);
    // 150 px from the top: the centre is the mouse's place plus half a mark.
    Mouse(c, QEvent::MouseMove, Qt::NoButton, QPoint(at.x(), 150), Qt::LeftButton);
    // 150 pixels are 2250 twips, and half a mark adds 90, which gives 2340.
    EXPECT_EQ(c->pointCentre(0).y(), 150 * 15 + 90);
    // By the scale above, (3980 - 2340) / 3500, about 0.469.
    EXPECT_FLOAT_EQ(page->currentTemplate().SpdLoValues[0], YToValue(2340));
    // Unchanged although the value fell: with a single bin in use its height cancels out of the
    // mean.
    EXPECT_EQ(c->statsText(), QStringLiteral("平均値：5.0　標準偏差：0.0"));
    Mouse(c, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(at.x(), 150), Qt::NoButton);
    EXPECT_FALSE(c->labelsVisible());
    // A move without a held point changes nothing.
    Mouse(c, QEvent::MouseMove, Qt::NoButton, QPoint(at.x(), 10), Qt::LeftButton);
    EXPECT_FLOAT_EQ(page->currentTemplate().SpdLoValues[0], YToValue(2340));

    Name(QStringLiteral("curve"));
    // The wave and acceleration boxes have to pass the checks before the curves are written.
    ValidValues();
    dialogs->yesNoAnswers = {true};
    page->SaveTemplate();
    EXPECT_FLOAT_EQ(float(Column(QStringLiteral("CURVE"), "SpdLo0")), YToValue(2340));
    // The 1.5 was never dragged, and saving keeps it above 1.
    EXPECT_FLOAT_EQ(float(Column(QStringLiteral("CURVE"), "SpdHi140")), 1.5f);
}

TEST_F(TemplateEditorTest, MotorcycleCurveOvershootIsDrawnAlongTheEdges)
{
    open();
    CurveCanvas* c = page->canvas(0);
    // The pixel positions below hold only at the preferred size.
    c->resize(c->sizeHint());
    // Three bins at the top and then a steep fall to 0. A smooth curve through such points swings
    // past 1 before the fall and below 0 after it, and has to be held at the edges.
    c->setValues({1, 1, 1, 0.1514286f, 0, 0, 0, 0, 0, 0, 0});
    const QImage img = c->grab().toImage();
    // Counts the strongly blue pixels in a rectangle, both ends included; pale ones are left out
    // by the limits on red and green.
    auto curvePixels = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const QColor p = img.pixelColor(x, y);
                n += p.blue() > 150 && p.red() < 100 && p.green() < 100;
            }
        return n;
    };
    // Between bins 1 and 2 (x 950..1300 twips) the curve runs along the top (480 twips);
    // between bins 4 and 5 (2000..2350) along the bottom (3980).
    EXPECT_GT(curvePixels(71, 79, 31, 33), 4);
    // In pixels, 3980 / 15 is about 265, hence rows 264 to 266, and columns 141 to 149 lie well
    // inside 133 to 157. The top edge, 480 / 15 = 32, is treated alike with rows 31 to 33.
    EXPECT_GT(curvePixels(141, 149, 264, 266), 4);
    // Nothing is drawn above the top or below the bottom.
    EXPECT_EQ(curvePixels(0, img.width() - 1, 0, 30), 0);
    // Starts a little below the edge, so the width of the line itself is not counted.
    EXPECT_EQ(curvePixels(0, img.width() - 1, 268, 280), 0);
}

TEST_F(TemplateEditorTest, ChangingTheDefaultGoesThroughTheChooser)
{
    open();
    page->ChangeDefaultTemplate();   // no chooser installed: nothing happens
    EXPECT_EQ(Find<QLabel>("lblDefaultTemplate")->text(), QStringLiteral("MODEL_GPS"));
    QString offered;
    QString answer;
    // Holds offered and answer by reference, so the test can see what was passed in and change the
    // reply between calls.
    SetDefaultTemplateChooser([&](QWidget*, const QString& current) {
        offered = current;
        return answer;
    });
    page->ChangeDefaultTemplate();
    EXPECT_EQ(offered, QStringLiteral("MODEL_GPS"));
    // An empty answer means the choice was cancelled, and the default stays.
    EXPECT_EQ(TheRankThresholds().DefaultCriterionID, QStringLiteral("MODEL_GPS"));
    answer = QStringLiteral("NEW");
    // Through the button this time, which must reach the same code as the direct call.
    Find<QPushButton>("cmdDef")->click();
    EXPECT_EQ(TheRankThresholds().DefaultCriterionID, QStringLiteral("NEW"));
    EXPECT_EQ(Find<QLabel>("lblDefaultTemplate")->text(), QStringLiteral("NEW"));
}

} // namespace

// In the settings window the editor keeps the room it needs: each speed-distribution tab shows
// its whole curve once scrolled to (the 0 % line and the speed labels below it), and every tab
// stays in the tab bar to be clicked, also after the low-speed tab was chosen.
TEST_F(TemplateEditorTest, SpeedTabsShowTheirWholeCurveInTheSettingsWindow)
{
    // The settings window can only build the page once it is registered.
    RegisterMasterTemplatePages();
    AdminMenuFlags flags;
    flags.SystemModel = 1;
    QPointer<FrmSettingMDI> window = new FrmSettingMDI(nullptr, flags);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTreeWidget* tree = window->adminMenu()->tvMenu();
    QTreeWidgetItem* node = window->adminMenu()->node(QStringLiteral("72Child"));
    ASSERT_NE(node, nullptr);
    // The node may lie outside the visible part of the tree, where a click at its position would
    // miss it.
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    QApplication::processEvents();
    // Handing the page to the fixture lets Find search in it, though the window owns it. The cast
    // gives null if another page was opened.
    page = qobject_cast<FrmTemplate*>(window->currentPage());
    ASSERT_NE(page, nullptr);
    // Where the window is smaller than the page, the page scrolls.
    auto* scroll = window->findChild<QScrollArea*>();
    QTabWidget* tabs = Find<QTabWidget>("tabTemplate");
    QTabBar* bar = tabs->tabBar();
    // Tab 1 comes twice, so it is also reached from tab 2 after the layout has changed.
    for (int tab : {1, 2, 1}) {
        QApplication::processEvents();
        ASSERT_TRUE(bar->rect().contains(bar->tabRect(tab))) << "tab " << tab << " is out of the bar";
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        ASSERT_EQ(tabs->currentIndex(), tab);
        // Three tabs only, as the temporary-stop tab is hidden in this configuration.
        for (int other = 0; other < 3; ++other)
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(other))) << "after tab " << tab << ", tab " << other;
        CurveCanvas* canvas = Find<CurveCanvas>(tab == 1 ? "picCanvas_0" : "picCanvas_1");
        // The operator scrolls down as far as it goes.
        for (int notch = 0; scroll && notch < 20; ++notch) {
            // Minus 120 is one wheel notch downwards. Twenty of them are meant to reach the end,
            // and the loop is skipped if there is no scroll area.
            QWheelEvent wheel(QPointF(10, 10), scroll->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(scroll->viewport(), &wheel);
        }
        QApplication::processEvents();
        // Equal regions mean that no part of the canvas is cut off by the scroll area or the
        // window.
        EXPECT_EQ(canvas->visibleRegion(), QRegion(canvas->rect()))
            << "tab " << tab << ": visible " << canvas->visibleRegion().boundingRect().height() << " of "
            << canvas->height() << " px";
        // Full visibility alone could also come from squeezing the canvas, so its height is
        // checked too.
        EXPECT_GE(canvas->height(), canvas->sizeHint().height());
        // The lowest point (0 %) lies on the visible canvas.
        const QPoint low = canvas->pointCentrePixels(canvas->binCount() - 1);
        EXPECT_TRUE(canvas->visibleRegion().contains(low)) << "tab " << tab;
    }
    // The window deletes the page along with itself, so the fixture lets go of it first.
    page = nullptr;
    delete window.data();
}
