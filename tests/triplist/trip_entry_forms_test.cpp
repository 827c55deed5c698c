// The per-trip entry forms offscreen on a real database: the checks of every box, insert then
// update, the fuel form's two tables in one transaction, the defaults of a trip without a row,
// the highway total, the delivery number's padding and duplicates, the meter checks, the closing
// question and the trip list's row after a write.
#include "TripListTestDb.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "triplist/DataOpen.h"
#include "triplist/FrmAccFlow.h"
#include "triplist/FrmConsumpFuel.h"
#include "triplist/FrmDeliveryResults.h"
#include "triplist/FrmHighwayDistance.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace {

// Drives four entry forms (fuel, highway distance, supply, delivery) as a user would: it opens a
// form for one prepared trip, types into numbered boxes, presses the write button, then checks the
// scripted dialogs, the labels and the stored rows. SetUp inserts the trip that the tests share
// through its ID, and the dialog service records each message in place of a real box. Recorded
// messages pile up over a test, so a test clears them before a step whose messages it counts. The
// last test reaches the fuel form through the trip list instead of opening it directly.
class EntryFormTest : public TripListDbTest {
protected:
    ScopedDialogService dialogs;
    // ID of the trip inserted by SetUp; Open falls back to it and Value binds it to its
    // placeholder.
    qint32 trip = 0;

    void SetUp() override
    {
        TripListDbTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // insert below would still run on a database that is not ready.
        if (HasFatalFailure())
            return;
        // 1:30 idling of which 0:15 with power take-off: 4500 s; bands: 20 and 60 valid.
        trip = Trip(1, At(2024, 5, 1, 8), 150.04f, {11},
                    {{QStringLiteral("IdlingTime"), QStringLiteral("01:30:00")},
                     {QStringLiteral("PtoIdlTime"), QStringLiteral("00:15:00")},
                     {QStringLiteral("Dist0"), 10.0},
                     {QStringLiteral("Dist20"), 20.0},
                     {QStringLiteral("Dist40"), 30.0},
                     {QStringLiteral("Dist60"), 40.04},
                     {QStringLiteral("Dist80"), 50.0},
                     {QStringLiteral("EnergyLoss20"), 0.0},
                     {QStringLiteral("EnergyLoss40"), -1.0},
                     {QStringLiteral("EnergyLoss60"), 3.5},
                     {QStringLiteral("EnergyLoss80"), -1.0}});
    }
    // One test registers a factory whose lambda holds this fixture's address; the registry must
    // not keep it once the fixture is gone.
    void TearDown() override { WindowRegistry::Reset(); }

    // Builds a form without a Qt parent, so the returned pointer is its only owner. The form
    // borrows the fixture's database. An id of 0 stands for the fixture's own trip.
    template <class F>
    std::unique_ptr<F> Open(const QString& endCheck = QStringLiteral("False"), qint32 id = 0)
    {
        auto f = std::make_unique<F>(nullptr, &db);
        // Both properties go in before show(), so the form already knows its trip and its closing
        // mode when it first appears.
        f->setProperty("fmDRGID", QString::number(id ? id : trip));
        f->setProperty("EndCheckFlg", endCheck);
        f->show();
        // EXPECT rather than ASSERT, because ASSERT contains a plain return and does not compile
        // in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return f;
    }
    // findChild gives null for a number the form does not have, and the callers use the result
    // unchecked, so i must name an existing box.
    static QLineEdit* Box(QWidget& f, int i) { return f.findChild<QLineEdit*>(QStringLiteral("txtEdit_%1").arg(i)); }
    static QString Label(QWidget& f, const char* name) { return f.findChild<QLabel*>(QLatin1String(name))->text(); }
    // Types into box i and leaves it.
    static void Enter(QWidget& f, int i, const QString& text)
    {
        QLineEdit* box = Box(f, i);
        // The focus events are sent by hand, so the checks do not depend on the window system
        // granting focus. sendEvent is synchronous: once Enter returns, the check on leaving has
        // run and the box holds its reformatted or restored text.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &in);
        box->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
    }
    static void Write(QWidget& f) { f.findChild<QPushButton*>(QStringLiteral("cmdWrite"))->click(); }
    // Runs a one-value query with the trip's ID as the single bound value, so the SQL must contain
    // exactly one question mark. Several columns are compared at once by joining them with ||.
    QString Value(const QString& sql)
    {
        bool ok = false;
        const QVariant v = db.scalar(sql, {trip}, &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << db.lastError().toStdString();
        return NzText(v);
    }
};

TEST_F(EntryFormTest, BoxChecksOfEveryForm)
{
    struct Case {
        int form;   // 0 fuel, 1 highway, 2 supply, 3 delivery
        int box;
        const char* typed;
        const char* message;   // empty: passes
        const char* shown;     // the box afterwards
    } cases[] = {
        {0, 1, "1.2.3", "入力が不正です。", ""},
        {0, 1, "10000", "整数部は4桁までです。", ""},
        {0, 1, "1.2345", "小数点以下桁数は3桁までです。", ""},
        {0, 1, "12.5", "", "12.500"},
        {0, 1, "", "", "0.000"},
        {0, 2, "0", "", "2.000"},
        {0, 3, "9999.999", "", "9999.999"},
        {1, 1, "1.2.", "入力が不正です。", ""},
        {1, 1, "70.0", "", "70.0"},   // the total itself
        {1, 1, "70.1", "高速道路距離が全体の距離を越えています。", ""},
        {1, 1, "1.25", "小数点以下桁数は1桁までです。", ""},
        {1, 1, "", "", ""},
        {2, 1, "1.2.3", "入力が不正です。", ""},
        {2, 1, "10000000", "整数部は7桁までです。", ""},
        {2, 1, "9999999.9", "", "9999999.9"},
        {2, 2, "12.34", "小数点以下桁数は1桁までです。", ""},
        {2, 4, "", "", "0.0"},
        {2, 4, "10000", "整数部は4桁までです。", ""},
        {2, 4, "35", "", "35.0"},
        {3, 1, "123", "", "0000000123"},
        {3, 2, "1.2.3", "入力が不正です。", ""},
        {3, 2, "12.345", "", "12.345"},
    };
    for (const Case& c : cases) {
        // Every case gets a freshly opened form, so text accepted in one case cannot become the
        // restored text of the next.
        std::unique_ptr<QWidget> f;
        switch (c.form) {
        case 0: f = Open<FrmConsumpFuel>(); break;
        case 1: f = Open<FrmHighwayDistance>(); break;
        case 2: f = Open<FrmAccFlow>(); break;
        default: f = Open<FrmDeliveryResults>(); break;
        }
        // Some boxes open with a default, such as 2.000 in fuel box 2. Blanking the box first
        // makes the empty text the value that a refusal has to bring back.
        Box(*f, c.box)->setText(QString());
        dialogs->entries.clear();
        const QString text = QString::fromUtf8(c.typed);
        Enter(*f, c.box, text);
        const QString label = QStringLiteral("form %1 box %2 '%3'").arg(c.form).arg(c.box).arg(text);
        // An empty message starts with the terminating zero, so this picks the refusal branch just
        // for cases that expect a message.
        if (*c.message) {
            // ASSERT, because the next lines index entry 0, which does not exist when no dialog
            // came up.
            ASSERT_EQ(dialogs->entries.size(), 1) << label.toStdString();
            EXPECT_EQ(dialogs->entries[0].text, QString::fromUtf8(c.message)) << label.toStdString();
            EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("ロダミナ"));
            EXPECT_EQ(Box(*f, c.box)->text(), QString()) << label.toStdString() << ": the last valid text is back";
        } else {
            EXPECT_TRUE(dialogs->entries.isEmpty()) << label.toStdString() << dialogs->messages().join(u'|').toStdString();
            EXPECT_EQ(Box(*f, c.box)->text(), QString::fromUtf8(c.shown)) << label.toStdString();
        }
    }
}

TEST_F(EntryFormTest, FuelFormDefaultsThenInsertsThenUpdatesBothTables)
{
    auto f = Open<FrmConsumpFuel>();
    EXPECT_EQ(Label(*f, "lblMode"), QStringLiteral("未登録"));
    EXPECT_EQ(Box(*f, 0)->text(), QString::number(trip));
    EXPECT_EQ(Box(*f, 1)->text(), QString());
    EXPECT_EQ(Box(*f, 2)->text(), QStringLiteral("2.000"));
    // With no row yet, the idle fuel comes from the default of 2 L an hour: 4500 s are 1.25 h,
    // which gives 2.500.
    EXPECT_EQ(Box(*f, 3)->text(), QStringLiteral("2.500")) << "4500 s × 2 / 3600";
    EXPECT_EQ(Label(*f, "lblDistance"), QStringLiteral("150.0"));
    EXPECT_EQ(Label(*f, "lblIdlingTime"), SecToHms(4500));

    // Box 2 at 0 becomes 2.000 again; 3 L an hour gives 3.750.
    Enter(*f, 2, QStringLiteral("0"));
    EXPECT_EQ(Box(*f, 2)->text(), QStringLiteral("2.000"));
    Enter(*f, 2, QStringLiteral("3"));
    EXPECT_EQ(Box(*f, 3)->text(), QStringLiteral("3.750"));

    // Idle fuel above the fuel consumed blocks the write; equal passes.
    Enter(*f, 1, QStringLiteral("3.7"));
    Write(*f);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].text,
              QStringLiteral("消費燃料が、アイドリング消費燃料を下回っています。\n「消費燃料 ≧ アイドリング消費燃料」としてください。"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ConsumpFuel WHERE GeneralID=?")), QStringLiteral("0"));
    Enter(*f, 1, QStringLiteral("3.75"));
    // 150.0 km / 3.75 L = 40.000. The stored distance of 150.04 would give 40.011, so the figure
    // rests on the distance rounded to one decimal.
    EXPECT_EQ(Label(*f, "lblNormal"), QStringLiteral("40.000"));
    dialogs->entries.clear();
    Write(*f);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("登録完了"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("ID 「%1」 の消費燃料を新規登録しました。").arg(trip));
    EXPECT_EQ(Label(*f, "lblMode"), QStringLiteral("登録済み"));
    // The stored values carry no padding: the box shows 3.750, the table holds 3.75.
    EXPECT_EQ(Value(QStringLiteral("SELECT AccFlow||'/'||AccFlowIdleHour||'/'||AccFlowWhileIdle FROM ConsumpFuel WHERE GeneralID=?")),
              QStringLiteral("3.75/3/3.75"));
    // The same write also carries the fuel and the idle fuel into the trip's General row; both
    // tables have to agree.
    EXPECT_EQ(Value(QStringLiteral("SELECT AccFlow||'/'||AccFlowWhileIdle FROM General WHERE ID=?")), QStringLiteral("3.75/3.75"));

    // The second write updates both.
    Enter(*f, 1, QStringLiteral("20"));
    dialogs->entries.clear();
    Write(*f);
    // value(0) returns an empty entry when no dialog was recorded, so the test fails on the title
    // instead of reading past the end.
    EXPECT_EQ(dialogs->entries.value(0).title, QStringLiteral("更新完了"));
    // Still one row: the second write has to change the existing row, not add another.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ConsumpFuel WHERE GeneralID=?")), QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("SELECT AccFlow FROM General WHERE ID=?")), QStringLiteral("20"));

    // A reopened form shows the row.
    auto again = Open<FrmConsumpFuel>();
    EXPECT_EQ(Label(*again, "lblMode"), QStringLiteral("登録済み"));
    EXPECT_EQ(Box(*again, 1)->text(), QStringLiteral("20.000"));
    // 3.000 comes from the stored row; a form that ignored it would show the default 2.000.
    EXPECT_EQ(Box(*again, 2)->text(), QStringLiteral("3.000"));
}

TEST_F(EntryFormTest, FailingGeneralUpdateRollsTheFuelRowBack)
{
    // The constraint makes just the General half of the write fail. 5000 gets past the form's own
    // checks, with four integer digits and more than the 2.5 L of idle fuel, but breaks the limit
    // of 1000.
    Exec(QStringLiteral("ALTER TABLE General ADD CONSTRAINT fuel_limit CHECK (AccFlow < 1000)"));
    auto f = Open<FrmConsumpFuel>();
    Enter(*f, 1, QStringLiteral("5000"));
    dialogs->entries.clear();
    Write(*f);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("登録エラー"));
    // Only the start is compared, because what follows the line break is not fixed by this test.
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("ID 「%1」 の消費燃料を新規登録できませんでした。\n").arg(trip)));
    // No fuel row may survive the failed General update, and the form must go on showing the trip
    // as unregistered.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ConsumpFuel WHERE GeneralID=?")), QStringLiteral("0"));
    EXPECT_EQ(Label(*f, "lblMode"), QStringLiteral("未登録"));
    // A transaction left open here would draw later statements on this connection into the failed
    // write.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(EntryFormTest, HighwayTotalLeavesInvalidBandsOutAndRefusesMore)
{
    auto f = Open<FrmHighwayDistance>();
    // 10 + 20 + 40.04 (bands 40 and 80 invalid) = 70.0
    EXPECT_EQ(Label(*f, "lblTotal"), QStringLiteral("70.0"));
    // The normal road distance is the total less the highway distance, so a blank box leaves all
    // 70.0 and an entry of 70 leaves 0.0.
    EXPECT_EQ(Label(*f, "lblNormal"), QStringLiteral("70.0"));
    // The limit is inclusive: 70.1 is refused, while 70 equals the total and is accepted below.
    Enter(*f, 1, QStringLiteral("70.1"));
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("高速道路距離が全体の距離を越えています。")});
    Enter(*f, 1, QStringLiteral("70"));
    EXPECT_EQ(Box(*f, 1)->text(), QStringLiteral("70.0"));
    EXPECT_EQ(Label(*f, "lblNormal"), QStringLiteral("0.0"));
    dialogs->entries.clear();
    Write(*f);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("高速道路距離「%1」を新規登録しました。").arg(trip)});
    EXPECT_EQ(Value(QStringLiteral("SELECT DistHigh FROM HighwayDistance WHERE GeneralID=?")), QStringLiteral("70.0"));
    // Blank is accepted and written empty.
    Enter(*f, 1, QString());
    dialogs->entries.clear();
    Write(*f);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("高速道路距離「%1」を更新しました。").arg(trip)});
    // The brackets tell empty text from NULL: joining NULL with || yields NULL, so "<>" appears
    // only if an empty string was stored.
    EXPECT_EQ(Value(QStringLiteral("SELECT '<'||DistHigh||'>' FROM HighwayDistance WHERE GeneralID=?")), QStringLiteral("<>"));
}

TEST_F(EntryFormTest, DeliveryNumberPaddedAndDuplicatesNamed)
{
    const qint32 other = Trip(2, At(2024, 5, 2, 8), 10, {12});
    // The other trip holds the number in its padded form of ten digits. Typing 777 can only
    // collide with it if the box is padded before the comparison.
    Exec(QStringLiteral("INSERT INTO DeliveryResults (GeneralID, DeliveryInstNo) VALUES (?, '0000000777')"), {other});
    auto f = Open<FrmDeliveryResults>();
    Enter(*f, 1, QStringLiteral("777"));
    EXPECT_EQ(Box(*f, 1)->text(), QStringLiteral("0000000777"));
    Write(*f);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].text,
              QStringLiteral("入力された配送指示番号を持つ配送実績データが存在します。\n※登録済みID 「%1」\n\n配送指示番号を変更してください。")
                  .arg(other));
    // The refused write must not leave a row behind for this trip.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM DeliveryResults WHERE GeneralID=?")), QStringLiteral("0"));

    Enter(*f, 1, QStringLiteral("123"));
    Enter(*f, 2, QStringLiteral("1000.5"));
    dialogs->entries.clear();
    Write(*f);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("配送実績「%1」を新規登録しました。").arg(trip)});
    // The return meter was never filled in. The trailing slash shows that it is stored as empty
    // text, since a NULL would make the whole joined value NULL.
    EXPECT_EQ(Value(QStringLiteral("SELECT DeliveryInstNo||'/'||MeterDep||'/'||MeterRet FROM DeliveryResults WHERE GeneralID=?")),
              QStringLiteral("0000000123/1000.5/"));
    // The trip's own number never conflicts with itself.
    dialogs->entries.clear();
    Write(*f);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("配送実績「%1」を更新しました。").arg(trip)});

    // A check that cannot run blocks the write.
    Exec(QStringLiteral("ALTER TABLE DeliveryResults RENAME COLUMN DeliveryInstNo TO Gone"));
    dialogs->entries.clear();
    // Calls the handler directly because it returns whether the write went through, which a button
    // click cannot report.
    EXPECT_FALSE(static_cast<FrmTripEntry&>(*f).cmdWrite_Click());
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("配送指示番号重複チェック\n")));
}

TEST_F(EntryFormTest, SupplyFormMeterChecksAndDayDistance)
{
    auto f = Open<FrmAccFlow>();
    struct Case {
        const char *start, *end, *message;
        int focus;
    } cases[] = {
        {"", "100", "出庫メーターを入力してください。", 1},
        {"0", "100", "出庫メーターに、0は登録できません。", 1},
        {"100", "", "帰庫メーターを入力してください。", 2},
        {"100", "0", "帰庫メーターに、0は登録できません。", 2},
        {"100", "100", "出庫メーター ＜ 帰庫メーター で、入力してください。", 1},
    };
    for (const Case& c : cases) {
        // setText without focus events skips the checks on leaving a box, so the write handler
        // meets these raw texts itself.
        Box(*f, 1)->setText(QString::fromUtf8(c.start));
        Box(*f, 2)->setText(QString::fromUtf8(c.end));
        dialogs->entries.clear();
        EXPECT_FALSE(static_cast<FrmTripEntry&>(*f).cmdWrite_Click());
        // Comparing the whole list also proves that a refused write shows a single message.
        EXPECT_EQ(dialogs->messages(), QStringList{QString::fromUtf8(c.message)});
    }
    Box(*f, 1)->clear();
    Box(*f, 2)->clear();
    Enter(*f, 1, QStringLiteral("12345.6"));
    EXPECT_EQ(Box(*f, 3)->text(), QString()) << "blank until both meters hold values";
    Enter(*f, 2, QStringLiteral("12500"));
    EXPECT_EQ(Box(*f, 2)->text(), QStringLiteral("12500.0"));
    // In binary the difference is slightly under 154.4; 15 significant digits round that noise
    // away and give 154.4.
    EXPECT_EQ(Box(*f, 3)->text(), QString::number(12500.0 - 12345.6, 'g', 15));
    dialogs->entries.clear();
    // A never-touched fuel box is written as 0.
    Write(*f);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("燃料等「%1」を新規登録しました。").arg(trip)});
    EXPECT_EQ(Value(QStringLiteral("SELECT MeterStart||'/'||MeterEnd||'/'||SupplyFuel FROM SupplyFuel WHERE GeneralID=?")),
              QStringLiteral("12345.6/12500/0"));
    Enter(*f, 2, QString());
    // Clearing one meter must also clear the distance, or the old 154.4 would stay beside an
    // incomplete pair.
    EXPECT_EQ(Box(*f, 3)->text(), QString());
}

TEST_F(EntryFormTest, ClosingAsksOnlyWhenTheImportOpenedItUnregistered)
{
    {
        auto f = Open<FrmHighwayDistance>(QStringLiteral("False"));
        f->close();
        EXPECT_TRUE(dialogs->entries.isEmpty());
        EXPECT_FALSE(f->isVisible());
    }
    {
        auto f = Open<FrmHighwayDistance>(QStringLiteral("True"));
        // The scripted answer is No, so the close button must leave the form open.
        dialogs->yesNoAnswers = {false};
        f->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("未登録のまま終了していいですか？"));
        EXPECT_TRUE(f->isVisible());
        // Esc asks as well.
        QTest::keyClick(f.get(), Qt::Key_Escape);
        EXPECT_EQ(dialogs->entries.size(), 2);
        EXPECT_TRUE(f->isVisible());
        dialogs->yesNoAnswers = {true};
        f->close();
        EXPECT_FALSE(f->isVisible());
    }
    {
        // The row has to exist before the form opens. With the trip registered, closing asks
        // nothing even though EndCheckFlg is True.
        Exec(QStringLiteral("INSERT INTO HighwayDistance (GeneralID, DistHigh) VALUES (?, '1.0')"), {trip});
        dialogs->entries.clear();
        auto f = Open<FrmHighwayDistance>(QStringLiteral("True"));
        EXPECT_EQ(Label(*f, "lblMode"), QStringLiteral("登録済み"));
        f->close();
        EXPECT_TRUE(dialogs->entries.isEmpty());
    }
}

TEST_F(EntryFormTest, TripListOpensTheFuelFormAndShowsTheWrite)
{
    const qint32 measured = Trip(2, At(2024, 5, 1, 9), 80, {12}, {}, 0, 12.5f);
    // The list asks for the fuel form by name, so the factory supplies one bound to the test
    // database.
    WindowRegistry::RegisterFactory(QStringLiteral("frmConsumpFuel"),
                                    [this](QWidget* parent) { return new FrmConsumpFuel(parent, &db); });
    DataOpenSetup s;
    s.Options = ModelOptions(0);
    s.Options.HasConsumpFuel = true;
    s.Db = &db;
    s.Today = QDate(2024, 5, 2);
    DataOpen list(s);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto* view = list.findChild<QTreeWidget*>(QStringLiteral("ListView"));
    auto* button = list.findChild<QPushButton*>(QStringLiteral("cmdConsumpFuel"));
    // Column 3 holds the trip's ID. The position is searched again at each use, since the list may
    // rebuild its rows after a write. -1 means the trip is not listed.
    auto itemOf = [&](qint32 id) {
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (view->topLevelItem(i)->text(3) == QString::number(id))
                return i;
        return -1;
    };
    auto select = [&](qint32 id) {
        const int i = itemOf(id);
        // A real click on the middle of the row, so the list's own selection handling runs as it
        // would for a user.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->topLevelItem(i)).center());
    };
    // Measured fuel without a hand entry: the button does nothing.
    select(measured);
    bool opened = false;
    // Queued before the click, because the click does not return while the form is open; the timer
    // then fires inside the form's event loop.
    QTimer::singleShot(0, [&] {
        if (auto* f = WindowRegistry::Find(QStringLiteral("frmConsumpFuel"))) {
            opened = true;
            f->close();
        }
    });
    button->click();
    // If no form opened, the timer is still pending. It must run now, or it would fire during the
    // second click and close the form before the test has typed anything.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);

    select(trip);
    QTimer::singleShot(0, [&] {
        auto* f = WindowRegistry::FindAs<FrmConsumpFuel>(QStringLiteral("frmConsumpFuel"));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->property("EndCheckFlg").toString(), QStringLiteral("False"));
        Enter(*f, 1, QStringLiteral("30"));
        Write(*f);
        f->close();
    });
    button->click();
    // The item is fetched after the click, as a pointer taken before the write might no longer be
    // valid.
    const QTreeWidgetItem* item = view->topLevelItem(itemOf(trip));
    EXPECT_EQ(item->text(6), QStringLiteral("30.0"));
    // As in the fuel form, the rounded distance counts: 150.04 / 30 would show 5.001.
    EXPECT_EQ(item->text(7), QStringLiteral("5.000")) << "150 km / 30 L";
    EXPECT_EQ(Value(QStringLiteral("SELECT AccFlow FROM ConsumpFuel WHERE GeneralID=?")), QStringLiteral("30"));
}

} // namespace
