// Commands a user meets on the classic model's trips, in the program's own windows under the
// window manager: 燃料入力 on the demo cards (refused with its reason on a trip with measured
// fuel; the entry form on the trip of the vehicle without a fuel meter), 削除 of the trip the
// main window shows (the main window is emptied at once), and the card window's question to
// clear the card, which stands over the card window.
#include "desktop_fixture.h"

#include "coregui/DefaultDialogService.h"
#include "fixtures/DemoData.h"
#include "import/flash_data_fixture.h"
#include "server/ImportRequest.h"

#include <QLabel>
#include <QMessageBox>
#include <QScopedValueRollback>

namespace {

class TripCommandsTest : public DesktopWindowsTest {
protected:
    // The demo masters and the demo's first two cards (the first vehicle's day with its fuel
    // meter, the second vehicle's night run without one) registered by the import server, on
    // the classic model.
    void ImportDemoCards(TestDb& db, qint32& measured, qint32& byHand)
    {
        ZZ_REQUIRE_TEST_DB(db);
        DbConnection importDb;
        ASSERT_TRUE(importDb.open(db.connectionString(), DbEngine::PostgreSql)) << importDb.lastError().toStdString();
        QString error;
        ASSERT_TRUE(demo::WriteDemoMasters(importDb, &error)) << error.toStdString();
        ImportServer server(db, QStringLiteral(ZZ_BIN_DIR "/KVX"));
        QTcpSocket client;
        ASSERT_TRUE(server.start(client)) << server.log().toStdString();
        const QDate firstDay(2026, 3, 2);
        const std::vector<cardgen::Script> cards = demo::DemoCards(firstDay);
        qint32 ids[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const QString folder = server.workFolder() + QStringLiteral("/card%1").arg(i + 1);
            cardgen::WriteCardFolder(cards[size_t(i)], folder);
            const QStringList last = ImportFinalRecord(client, {QStringLiteral("read"), folder, QStringLiteral("0")});
            ASSERT_EQ(last.value(0), QStringLiteral("I")) << last.join(u'|').toStdString() << server.log().toStdString();
            ids[i] = RegisteredTripId(last);
        }
        measured = ids[0];
        byHand = ids[1];
        ASSERT_NO_FATAL_FAILURE(DropLoggerTables(importDb));
        tripDay_ = firstDay;
    }
};

} // namespace

// 燃料入力 acts only for a trip whose fuel is entered by hand: on a trip with measured fuel the
// button is disabled and says why; on the night run of the vehicle without a fuel meter it
// opens the entry form, still unregistered.
TEST_F(TripCommandsTest, FuelEntryActsOnlyWhereTheFuelIsEnteredByHand)
{
    TestDb db;
    qint32 measured = 0, byHand = 0;
    ASSERT_NO_FATAL_FAILURE(ImportDemoCards(db, measured, byHand));
    ASSERT_NO_FATAL_FAILURE(Start(db));
    ASSERT_TRUE(xcbwin::WaitFramed(screen_.data()));
    ASSERT_TRUE(TheConfig().FeatureFlags.HasConsumpFuel);

    QString refusal;
    bool enabledOnMeasured = true, enabledByHand = false;
    QString formMode;
    QStringList forms;
    WithTripList([&](DataOpen& list) {
        auto* fuel = list.findChild<QPushButton*>(QStringLiteral("cmdConsumpFuel"));
        ASSERT_NE(fuel, nullptr);
        ASSERT_TRUE(fuel->isVisible());
        SelectTrip(list, measured);
        enabledOnMeasured = fuel->isEnabled();
        refusal = fuel->toolTip();

        SelectTrip(list, byHand);
        enabledByHand = fuel->isEnabled();
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* form = QApplication::activeModalWidget();
            if (!form || form == &list || !form->isVisible())
                return;
            forms << QLatin1String(form->metaObject()->className());
            if (auto* mode = form->findChild<QLabel*>(QStringLiteral("lblMode")))
                formMode = mode->text();
            form->close();
        });
        watch.start();
        QTest::mouseClick(fuel, Qt::LeftButton);
        watch.stop();
        QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
    });
    EXPECT_FALSE(enabledOnMeasured);
    EXPECT_EQ(refusal, QStringLiteral("この運行には車載機が記録した燃料があるため、燃料は入力できません。"));
    EXPECT_TRUE(enabledByHand);
    EXPECT_EQ(forms, QStringList{QStringLiteral("FrmConsumpFuel")});
    EXPECT_EQ(formMode, QStringLiteral("未登録"));
}

// 削除 in 開く of the trip the main window shows: the trip is gone from the database and the
// main window no longer shows it, already while the trip list is still open, and after it.
TEST_F(TripCommandsTest, DeletingTheShownTripEmptiesTheMainWindow)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(ImportCard(db));
    ASSERT_NO_FATAL_FAILURE(Start(db));
    ASSERT_TRUE(xcbwin::WaitFramed(screen_.data()));
    ASSERT_NO_FATAL_FAILURE(OpenTrip());
    const QString shownDate = Text(screen_.data(), "txtDate");
    ASSERT_FALSE(shownDate.isEmpty());

    QString dateWhileListed;
    qint32 tripWhileListed = -1;
    WithTripList([&](DataOpen& list) {
        // Shift, Ctrl and Alt with the right button on "選択" reveal 削除.
        QTest::mouseClick(list.findChild<QLabel*>(QStringLiteral("lblSelect")), Qt::RightButton,
                          Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        SelectTrip(list);
        auto* remove = list.findChild<QPushButton*>(QStringLiteral("cmdDelete"));
        ASSERT_TRUE(remove->isVisible());
        dialogs_->yesNoAnswers = {true};
        QTest::mouseClick(remove, Qt::LeftButton);
        dateWhileListed = Text(screen_.data(), "txtDate");
        tripWhileListed = TheTrip().General.ID;
        QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
    });
    EXPECT_EQ(TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM General WHERE ID=?"), {tripId_}).toInt(), 0);
    EXPECT_LE(tripWhileListed, 0);
    EXPECT_EQ(dateWhileListed, QString());
    EXPECT_LE(TheTrip().General.ID, 0);
    EXPECT_EQ(Text(screen_.data(), "txtDate"), QString());
    EXPECT_EQ(Text(screen_.data(), "RecDate"), QStringLiteral("9999/99/99"));
}

namespace {

class CardQuestionTest : public FlashDataFixture {
protected:
    void SetUp() override
    {
        FlashDataFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !xcbwin::Xcb())
            GTEST_SKIP() << "needs an X display with a window manager: run through under-window-manager.sh";
    }
};

} // namespace

// The question to clear the card after its trip was registered opens over the card window,
// which is modal and disabled while it reads, and the window manager keeps it above it.
TEST_F(CardQuestionTest, ClearingQuestionStandsOverTheCardWindow)
{
    TestDb db;
    StartDb(db);
    ASSERT_FALSE(HasFatalFailure());
    cardgen::WriteCard(cardgen::DemoScript(1, 1), drive_, cardgen::CardForm::Archive);
    FrmFlashData& w = Open(true);
    ASSERT_TRUE(xcbwin::WaitNativeFramed(&w));

    std::unique_ptr<DialogService> scripted = SetDialogService(std::make_unique<DefaultDialogService>());
    QStringList others;
    bool seen = false;
    xcb_window_t owner = 0;
    QRect box, card;
    QTimer watch;
    watch.setInterval(20);
    bool busy = false;   // waiting for the frame runs the event loop, and this timer with it
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (busy || seen || !question || !question->isVisible())
            return;
        const QScopedValueRollback<bool> inside(busy, true);
        if (!question->text().startsWith(QStringLiteral("二重読み込みを防止するため"))) {
            others << question->text();
            question->reject();
            return;
        }
        if (!xcbwin::WaitNativeFramed(question))
            return;
        // The frame can come before the window manager's move over the owner.
        static_cast<void>(QTest::qWaitFor(
            [&] { return xcbwin::ScreenGeometry(&w).contains(xcbwin::ScreenGeometry(question).center()); }, 10000));
        seen = true;
        owner = xcbwin::OwnerOf(question);
        box = xcbwin::ScreenGeometry(question);
        card = xcbwin::ScreenGeometry(&w);
        QTest::mouseClick(question->button(QMessageBox::No), Qt::LeftButton);
    });
    watch.start();
    ReadAndWait();
    watch.stop();
    SetDialogService(std::move(scripted));
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(seen) << others.join(u'|').toStdString() << "\n" << LogTexts().join(u'\n').toStdString();
    EXPECT_EQ(owner, xcb_window_t(w.winId())) << "the question is not the card window's";
    EXPECT_TRUE(card.contains(box.center())) << "question at " << xcbwin::Describe(box) << ", card window at "
                                             << xcbwin::Describe(card);
    EXPECT_EQ(GeneralCount(), 1);
}
