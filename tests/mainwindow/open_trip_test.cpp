// Opening trips from the main window: the trip list shown modally, the chosen trip loaded,
// recalculated when its data level asks for it or "データ更新" is ticked, and shown on its
// first day page at 24 hours; the list closed without a choice; a trip that cannot be read;
// and a comparison of several trips drawn on a recording route map.
#include "chart_import_support.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "coregui/WindowRegistry.h"
#include "fixtures/StoredTrip.h"
#include "mainwindow/ChartTripView.h"
#include "mainwindow/MainScreen.h"
#include "mainwindow/MultiTripMap.h"
#include "open_route_map_standin.h"
#include "support/TestDb.h"
#include "trip/TripLoader.h"
#include "triplist/DataOpen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QAction>
#include <QPushButton>
#include <QLabel>
#include <QTreeWidget>
#include <functional>

namespace {

// Runs the real main window and trip list against a test database. Each test calls Start once,
// then Open for every use of the list. The configuration, the trip and the database connection are
// global, so they are reset around each test to keep one from leaking into the next.
class OpenTripTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        // Installed after the registry has been reset and before Start creates the main window,
        // which is to show its trips in this view.
        InstallChartTripView();
    }
    void TearDown() override
    {
        // The window goes first, while the registry, the database and the trip it may still use
        // are in place.
        screen_.reset();
        MainScreen::SetChartViewFactory({});
        WindowRegistry::Reset();
        TheDb().close();
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }

    // The main window loaded on the test database in the recorder-card model; the list's week
    // ends on `today`.
    void Start(TestDb& db, const QDate& today)
    {
        ZZ_REQUIRE_TEST_DB(db);
        ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        TheConfig().LoginInfo.DBEngine = 1;
        // The recorder-card model: a database without the GPS-logger model's tables.
        for (const char* table : {"DeliveryResults", "HighwayDistance", "SupplyFuel"})
            ASSERT_TRUE(TheDb().execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))));
        // Registers a list whose "today" is fixed, so that the stored trips fall in its week
        // whatever day the test runs.
        WindowRegistry::RegisterFactory(QStringLiteral("DataOpen"), [today](QWidget* parent) {
            DataOpenSetup setup = DataOpenSetup::FromConfig();
            setup.Today = today;
            setup.DbRead = true;
            return new DataOpen(setup, parent);
        });
        screen_ = std::make_unique<MainScreen>();
        screen_->SetProgramName(QStringLiteral("zizodazuda"));
        ASSERT_TRUE(screen_->FormLoad());
        // Confirms that dropping the three tables really led to the recorder-card model; the tests
        // below rely on it.
        ASSERT_EQ(TheConfig().LoginInfo.SystemModel, 0);
        screen_->show();
    }

    // Runs the Open command; `act` works the list once it shows.
    void Open(std::function<void(DataOpen&)> act)
    {
        // The function is declared before it is assigned because it has to schedule itself again.
        // It is captured by reference, which holds as long as the Open command returns only after
        // the list has closed and `poll` has done its work.
        std::function<void()> poll;
        poll = [&poll, act] {
            auto* list = WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen"));
            // Until the list exists, is visible and is enabled, look again every 10 ms; `act` then
            // runs once.
            if (!list || !list->isVisible() || !list->isEnabled()) {
                QTimer::singleShot(10, poll);
                return;
            }
            act(*list);
        };
        // Queued before the command is started, since the command blocks in the modal list and
        // only that list's event loop can run the timer.
        QTimer::singleShot(0, poll);
        screen_->OpenMenue_Click();
    }
    // Picks trip `id` in the list and presses 実行.
    static void Choose(DataOpen& list, qint32 id, bool recalc = false)
    {
        // Searches the rows by the text of their ID column. idColumn() counts from 1 and tree
        // columns from 0, hence the minus one.
        auto* view = list.findChild<QTreeWidget*>(QStringLiteral("ListView"));
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (view->topLevelItem(i)->text(list.Options().idColumn() - 1) == QString::number(id))
                found = view->topLevelItem(i);
        if (!found) {
            // Reports the failure without leaving at once, because the list must still be closed;
            // otherwise the Open command would never return.
            ADD_FAILURE() << "trip " << id << " is not listed among " << view->topLevelItemCount() << " "
                          << (view->topLevelItemCount() ? view->topLevelItem(0)->text(list.Options().idColumn() - 1).toStdString() : "")
;
            list.cmdExit_Click();
            return;
        }
        view->setCurrentItem(found);
        // Set on every call, also to false, so that a tick from an earlier opening can't carry
        // over.
        list.findChild<QCheckBox*>(QStringLiteral("chkReAnalize"))->setChecked(recalc);
        list.cmdExec_Click(0);
    }
    // Reads the text through Qt's property system, so one helper serves labels and line edits
    // alike. The name must exist in the window, as the result of the search is not checked.
    QString text(const char* name) const { return screen_->findChild<QObject*>(QLatin1String(name))->property("text").toString(); }
    // What must hold after every opening, successful or not: the loading flag is down, the window
    // accepts input and no progress text is left in the status bar.
    void ExpectIdle()
    {
        EXPECT_FALSE(screen_->TripLoading);
        EXPECT_TRUE(screen_->isEnabled());
        EXPECT_TRUE(screen_->findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->currentMessage().isEmpty());
    }

    ScopedDialogService dialogs_;
    std::unique_ptr<MainScreen> screen_;
};

// Reads one column straight from the database, to tell what was written back from what is only in
// memory. The column name becomes part of the SQL text, so it must be a real column; the ID is
// bound as a parameter.
QVariant GeneralValue(qint32 id, const char* column)
{
    return TheDb().scalar(QStringLiteral("SELECT %1 FROM General WHERE ID=?").arg(QLatin1String(column)), {id});
}

TEST_F(OpenTripTest, ImportedCardOpensOnItsFirstDayAt24Hours)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection importDb;
    ImportedChartTrip imported;
    // The import has its own connection; the main window opens the same database through the
    // global one in Start.
    ImportAndOpenCard(tdb, importDb, cardgen::DemoScript(1, 3), imported);
    ASSERT_FALSE(HasFatalFailure());
    const qint32 id = imported.Trip.General.ID;
    ASSERT_EQ(imported.Card.Pages, 3);
    // The card's first page is 2019/04/01, so a week ending on 2019/04/03 lists it.
    Start(tdb, QDate(2019, 4, 3));
    ASSERT_FALSE(HasFatalFailure());

    Open([id](DataOpen& list) { Choose(list, id); });
    const TripRecords& trip = TheTrip();
    EXPECT_EQ(trip.General.ID, id);
    EXPECT_EQ(Ubound(trip.OpDataPages), 3);
    EXPECT_EQ(text("txtDate"), imported.Trip.General.Date.toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(text("txtTruckNo"), QStringLiteral("品川100あ1"));
    EXPECT_EQ(screen_->findChild<QComboBox*>(QStringLiteral("lstDriver"))->currentText(), QStringLiteral("運転 太郎"));
    EXPECT_EQ(text("PageNo"), QStringLiteral("1"));
    EXPECT_EQ(text("RecDate"), QStringLiteral("2019/04/01"));
    EXPECT_EQ(text("RecStart"), QStringLiteral("22:00:00"));
    EXPECT_EQ(text("TimeScale"), QStringLiteral("24 Hours"));
    EXPECT_TRUE(screen_->findChild<QAction*>(QStringLiteral("mnuTimeScale_0"))->isChecked());
    // 24 hours of 3600 seconds are 86400.
    EXPECT_EQ(TheConfig().VisibleSpan, 86400);
    EXPECT_EQ(TheConfig().MultiTripIndex, 0);
    ExpectIdle();
    EXPECT_TRUE(dialogs_->messages().isEmpty()) << dialogs_->messages().join(QLatin1Char('|')).toStdString();

    // Closing the list with 閉じる leaves the shown trip as it is.
    screen_->findChild<QPushButton*>(QStringLiteral("cmdMovePage_1"))->click();
    // Page 2 is shown before the list is opened again, so that an unwanted reload, which would go
    // back to page 1, can be noticed.
    ASSERT_EQ(text("PageNo"), QStringLiteral("2"));
    Open([](DataOpen& list) { list.cmdExit_Click(); });
    EXPECT_EQ(TheTrip().General.ID, id);
    EXPECT_EQ(text("PageNo"), QStringLiteral("2"));
    EXPECT_EQ(text("RecDate"), QStringLiteral("2019/04/02"));
}

// Recalculation on opening: by the stored data level, or when asked for. A recalculated trip
// gets its figures written back, so a planted distance is overwritten.
TEST_F(OpenTripTest, RecalculatesOlderDataLevelsAndWhenTicked)
{
    // The stored data level, whether recalculation is ticked, and whether the planted distance
    // must be gone afterwards.
    struct Case {
        qint32 LockFlag;
        bool Ticked;
        bool Recalculated;
    };
    // Level 4 is left alone unless ticked; level 2 is recalculated without a tick.
    const Case cases[] = {{4, false, false}, {4, true, true}, {2, false, true}};
    TestDb tdb;
    Start(tdb, QDate(2024, 5, 7));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WriteStoredTruck(TheDb(), 1, 101, QStringLiteral("品川100あ1234")));
    ASSERT_TRUE(WriteStoredDriver(TheDb(), 201, QStringLiteral("運転 太郎"), 1, QStringLiteral("本社")));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "LockFlag " << c.LockFlag << " ticked " << c.Ticked);
        // `n` moves each trip to its own day, 1 to 3 May, all within the week that ends on 7 May.
        StoredTrip stored = SyntheticTrip(0, 1, c.LockFlag <= 3, QDateTime(QDate(2024, 5, 1 + n++), QTime(18, 0)));
        stored.LockFlag = c.LockFlag;
        // The truck and driver were stored once before the loop, and the three trips share them.
        stored.WriteTruck = false;
        stored.DriverIDs = {201};
        QString error;
        const qint32 id = WriteStoredTrip(TheDb(), stored, &error);
        ASSERT_GT(id, 0) << error.toStdString();
        // 9999 marks the stored distance: if it survives the opening, nothing was recalculated and
        // written back.
        ASSERT_TRUE(TheDb().execute(QStringLiteral("UPDATE General SET Distance=9999 WHERE ID=%1").arg(id)));
        // From the second round on, a list kept from the previous opening must read its period
        // again to show the trip just written. In the first round there may be none yet.
        if (auto* list = WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen")))
            list->cmdRenew_Click();
        Open([id, c](DataOpen& list) { Choose(list, id, c.Ticked); });
        EXPECT_EQ(TheTrip().General.ID, id);
        EXPECT_EQ(text("PageNo"), QStringLiteral("1"));
        // The database and the loaded trip are checked separately, since a recalculation that was
        // not saved would change only the second.
        EXPECT_EQ(GeneralValue(id, "Distance").toDouble() != 9999, c.Recalculated);
        EXPECT_EQ(TheTrip().General.Distance != 9999, c.Recalculated);
        // Recalculation raises an old level to 3 and never lowers one: 2 becomes 3, while 4 stays
        // 4 even when ticked.
        EXPECT_EQ(GeneralValue(id, "LockFlag").toInt(), std::max(c.LockFlag, 3));
        ExpectIdle();
    }
    EXPECT_TRUE(dialogs_->messages().isEmpty()) << dialogs_->messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(OpenTripTest, TripThatCannotBeReadLeavesAClearedViewAndOneMessage)
{
    TestDb tdb;
    Start(tdb, QDate(2024, 5, 7));
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    ASSERT_TRUE(WriteStoredDriver(TheDb(), 201, QStringLiteral("運転 太郎"), 1, QStringLiteral("本社")));
    StoredTrip first = SyntheticTrip(0, 1, false, QDateTime(QDate(2024, 5, 2), QTime(18, 0)));
    StoredTrip second = SyntheticTrip(0, 1, false, QDateTime(QDate(2024, 5, 3), QTime(18, 0)));
    first.DriverIDs = second.DriverIDs = {201};
    // The first trip stores the truck, so the second must not write it again.
    second.WriteTruck = false;
    const qint32 good = WriteStoredTrip(TheDb(), first, &error);
    const qint32 bad = WriteStoredTrip(TheDb(), second, &error);
    ASSERT_GT(bad, 0) << error.toStdString();
    if (auto* list = WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen")))
        list->cmdRenew_Click();
    // A good trip is opened first, so that the checks below prove the view was cleared and not
    // merely empty from the start.
    Open([good](DataOpen& list) { Choose(list, good); });
    ASSERT_EQ(TheTrip().General.ID, good);

    // The trip goes from the database between the list's 実行 and its reading (a trip gone
    // while the list is up is caught by the list itself, which reads its period again).
    Open([bad](DataOpen& list) {
        // `finished` is emitted as the list closes, before the Open command goes on to read the
        // trip, so the row vanishes exactly in between. The single-shot connection keeps the
        // deletion from running again if the same list is used later.
        QObject::connect(&list, &QDialog::finished, &list, [bad] {
            TheDb().execute(QStringLiteral("DELETE FROM General WHERE ID=%1").arg(bad));
        }, Qt::SingleShotConnection);
        Choose(list, bad);
    });
    // Nothing of the good trip may remain: no ID, no day pages, a placeholder date and empty
    // fields.
    EXPECT_LE(TheTrip().General.ID, 0);
    EXPECT_EQ(Ubound(TheTrip().OpDataPages), 0);
    EXPECT_EQ(text("RecDate"), QStringLiteral("9999/99/99"));
    EXPECT_TRUE(text("PageNo").isEmpty());
    EXPECT_TRUE(text("txtTruckNo").isEmpty());
    // Counts the messages of the whole test, so the successful opening before must have shown
    // none.
    EXPECT_EQ(dialogs_->messages().size(), 1) << dialogs_->messages().join(QLatin1Char('|')).toStdString();
    ExpectIdle();
}

TEST(OpenRoad, ByTheListsChoiceAndTheComparisonInForce)
{
    // `Count` is what the list has just chosen, `CountCopy` the comparison in force.
    struct Case {
        qint32 Count, CountCopy;
        OpenRoad Road;
    };
    // Two or more chosen trips make a comparison. With fewer, a comparison in force decides: 0
    // chosen with 3 in force does nothing, while 0 chosen with 1 in force still takes the
    // single-trip road.
    const Case cases[] = {{0, 0, OpenRoad::SingleTrip}, {1, 1, OpenRoad::SingleTrip}, {0, 1, OpenRoad::SingleTrip},
                          {2, 2, OpenRoad::MultiTrip},  {15, 15, OpenRoad::MultiTrip}, {0, 3, OpenRoad::Nothing},
                          {1, 3, OpenRoad::Nothing}};
    for (const Case& c : cases)
        EXPECT_EQ(ChooseOpenRoad(c.Count, c.CountCopy), c.Road) << c.Count << " " << c.CountCopy;
}

TEST(MapLayouts, ToolbarOfEachLayout)
{
    // Returns the shown and the hidden buttons as two space-separated texts. A button that the
    // layout doesn't mention is in neither.
    const auto visibleKeys = [](bool single, int model, bool stop) {
        QStringList on, off;
        for (const auto& [key, visible] : MapToolbarVisibility(single, model, stop))
            (visible ? on : off) << key;
        return std::pair{on.join(QLatin1Char(' ')), off.join(QLatin1Char(' '))};
    };
    const QString all = RouteMapToolbarKeys().join(QLatin1Char(' '));
    EXPECT_EQ(visibleKeys(true, 1, true), std::pair(all, QString()));
    // Without temporary stops, one button alone is hidden.
    EXPECT_EQ(visibleKeys(true, 1, false).second, QStringLiteral("tbTeisi"));
    // Model 0 hides tbTeisi even though temporary stops are switched on, along with three other
    // buttons.
    EXPECT_EQ(visibleKeys(true, 0, true).second, QStringLiteral("tbKairi tbTeisi tbReport dbPlace"));
    // The multi-trip layout leaves the first four buttons as they are.
    EXPECT_EQ(visibleKeys(false, 0, false),
              std::pair(QStringLiteral("tbMstPlace tbEventPlace tbAlertPlace tbDataOpen"),
                        QStringLiteral("tbLocus tbLocusSpan tbAcdc tbKairi tbTeisi tbTraceStart tbTraceStop tbTraceSpan "
                                       "tbReport dbPlace")));
}

TEST(MapLegend, FifteenAndTwoTrips)
{
    // 15 fills every slot; 2 leaves 13 that must be hidden.
    for (int count : {15, 2}) {
        MultiTripSelection sel;
        sel.CountCopy = count;
        for (int k = 1; k <= count; ++k) {
            // The selection counts trips from 1 and the legend counts slots from 0, so slot 0
            // shows trip 1 with ID 101, and slot 14 shows trip 15 with ID 115.
            sel.IDs[size_t(k)] = 100 + k;
            // Gives every trip its own colour: trip 2 has 0x020406. Even at 15 no byte overflows
            // into the next (0x0F1E2D).
            sel.Colors[size_t(k)] = 0x010203 * k;
            sel.Labels[size_t(k)] = QStringLiteral("trip %1").arg(k);
        }
        for (int i = 0; i < kMapLegendSlots; ++i) {
            const MapLegendSlot s = LegendSlotFor(sel, i);
            EXPECT_EQ(s.Visible, i < count) << count << " slot " << i;
            if (!s.Visible)
                continue;
            EXPECT_EQ(s.Number, QString::number(i + 1));
            EXPECT_EQ(s.IdText, QString::number(101 + i));
            EXPECT_EQ(s.Color, 0x010203 * (i + 1));
            EXPECT_EQ(s.ToolTip, QStringLiteral("trip %1").arg(i + 1));
            // Slots stand side by side, 1020 units apart: the second begins at 1020, the fifteenth
            // at 14280.
            EXPECT_EQ(s.Left, i * 1020);
        }
    }
}

// Three trips compared, the middle one gone from the database: the others are drawn, last
// chosen first, the map is fitted to their box, the place flags come back and the map shows.
TEST_F(OpenTripTest, ComparisonDrawnOnTheRouteMap)
{
    TestDb tdb;
    Start(tdb, QDate(2024, 5, 7));
    ASSERT_FALSE(HasFatalFailure());
    RecordingRouteMap* made = nullptr;
    RegisterRecordingRouteMap(&made);
    // An uneven pattern, so that the check at the end can tell restored flags from ones that were
    // all cleared or all set.
    TheConfig().MapConfig.ViewPlace = {true, false, false};

    ASSERT_TRUE(WriteStoredDriver(TheDb(), 201, QStringLiteral("運転 太郎"), 1, QStringLiteral("本社")));
    std::vector<qint32> ids;
    std::vector<GeneralData> loaded;
    for (int k = 0; k < 3; ++k) {
        StoredTrip t = SyntheticTrip(0, 1, false, QDateTime(QDate(2024, 5, 2 + k), QTime(19, 0)));
        // Only the first trip stores the truck, which the other two share.
        t.WriteTruck = k == 0;
        t.DriverIDs = {201};
        for (qint32& lat : t.Pages[0].Latitude)
            lat += (k - 1) * 3000;   // three minutes of arc apart
        // Together with the latitude shift this moves each trip in both directions, so that the
        // box of the comparison has to take in more than one trip.
        for (qint32& lon : t.Pages[0].Longitude)
            lon -= k * 2000;
        QString error;
        ids.push_back(WriteStoredTrip(TheDb(), t, &error));
        ASSERT_GT(ids.back(), 0) << error.toStdString();
        // Loads each trip into its own records while all three still exist. Their ranges give the
        // expected box later, without touching the global trip.
        TripRecords r;
        r.General.ID = ids.back();
        ASSERT_TRUE(LoadOpData(r));
        loaded.push_back(r.General);
    }
    // Deleted after loading but before the comparison, whose selection still names it.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("DELETE FROM General WHERE ID=%1").arg(ids[1])));

    Open([&ids](DataOpen& list) {
        // Fills the selection directly instead of picking rows, as if the list had chosen three
        // trips. Places count from 1 and `ids` from 0, so place 2 holds the deleted trip.
        MultiTripSelection& sel = TheConfig().MultiTripSelection;
        sel.Count = sel.CountCopy = 3;
        for (int k = 1; k <= 3; ++k) {
            sel.IDs[size_t(k)] = ids[size_t(k - 1)];
            sel.Colors[size_t(k)] = k;
            sel.Labels[size_t(k)] = QString::number(k);
        }
        // Closes the list as accepted, so that the main window acts on the selection.
        list.done(QDialog::Accepted);
    });
    ASSERT_NE(made, nullptr);
    // Becomes null if the window is deleted, where the plain pointer would be left dangling.
    QPointer<RecordingRouteMap> map(made);
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->isVisible());
    EXPECT_FALSE(map->Single);
    EXPECT_TRUE(map->Toolbar.at(QStringLiteral("tbDataOpen")));
    EXPECT_FALSE(map->Toolbar.at(QStringLiteral("tbLocus")));
    // The legend keeps the order of choice, whatever the order of drawing: slot 2 is the third
    // trip.
    EXPECT_EQ(map->Legend[2].IdText, QString::number(ids[2]));
    EXPECT_FALSE(map->Legend[3].Visible);
    // Last chosen first; the missing trip drew nothing.
    ASSERT_EQ(map->Drawn.size(), 2u);
    // Each entry pairs the trip's ID with its place in the selection. Places are drawn from 3 down
    // to 1, and the missing place 2 leaves no entry.
    EXPECT_EQ(map->Drawn[0], std::make_pair(ids[2], 3));
    EXPECT_EQ(map->Drawn[1], std::make_pair(ids[0], 1));
    const GeneralData& a = loaded[0];
    const GeneralData& c = loaded[2];
    // In the ranges, index 1 is the lower bound and index 2 the upper, so the expected box takes
    // the smaller of the first and the larger of the second over the two remaining trips.
    EXPECT_DOUBLE_EQ(map->Box[0], std::min(a.LongitudeRange[1], c.LongitudeRange[1]));
    EXPECT_DOUBLE_EQ(map->Box[1], std::min(a.LatitudeRange[1], c.LatitudeRange[1]));
    EXPECT_DOUBLE_EQ(map->Box[2], std::max(a.LongitudeRange[2], c.LongitudeRange[2]));
    EXPECT_DOUBLE_EQ(map->Box[3], std::max(a.LatitudeRange[2], c.LatitudeRange[2]));
    const MultiTripSelection& sel = TheConfig().MultiTripSelection;
    // The start position is filled in for a trip that was drawn and stays empty for the one that
    // could not be read.
    EXPECT_TRUE(sel.StartLatitudeText[3].startsWith(QLatin1Char('N')));
    EXPECT_TRUE(sel.StartLatitudeText[2].isEmpty());
    // Index 0 holds the centre, which must lie strictly between the bounds.
    EXPECT_GT(sel.LatitudeRange[0], sel.LatitudeRange[1]);
    EXPECT_LT(sel.LatitudeRange[0], sel.LatitudeRange[2]);
    EXPECT_EQ(TheConfig().MapConfig.ViewPlace, (std::array<bool, 3>{true, false, false}));
    // The layers follow the three place flags: the first is shown, the other two are not.
    EXPECT_TRUE(map->Calls.contains(QStringLiteral("SetLayer(1,1,2)")));
    EXPECT_TRUE(map->Calls.contains(QStringLiteral("SetLayer(2,0,0)")));
    EXPECT_TRUE(map->Calls.contains(QStringLiteral("SetLayer(3,0,4)")));
    // After a comparison no single trip is left loaded, and the index stays at the place drawn
    // last.
    EXPECT_EQ(TheTrip().General.ID, 0);
    EXPECT_EQ(TheConfig().MultiTripIndex, 1);
    // The one message is for the deleted trip; it doesn't stop the others from being drawn.
    EXPECT_EQ(dialogs_->messages().size(), 1) << dialogs_->messages().join(QLatin1Char('|')).toStdString();
    ExpectIdle();

    // Closing the list while the comparison is in force changes nothing.
    const QStringList before = map->Calls;
    // Nothing may be recorded by this opening: the recorded calls must stay identical and the
    // several-trip layout in force.
    Open([](DataOpen& list) { list.cmdExit_Click(); });
    EXPECT_EQ(map->Calls, before);
    EXPECT_FALSE(map->Single);
}

TEST(MultiTripBox, WidenedByEachTripAndCentred)
{
    MultiTripSelection sel;
    GeneralData a, b;
    // The ranges hold centre, lower bound and upper bound in that order. The centres are left at
    // 0, since only the bounds widen the box.
    a.LatitudeRange = {0, 35.25, 35.5};
    a.LongitudeRange = {0, 139.0, 139.25};
    b.LatitudeRange = {0, 35.0, 35.25};
    b.LongitudeRange = {0, 139.25, 139.5};
    // A leftover from an earlier comparison. If the first trip merged with it instead of replacing
    // it, the lower bound would stay at 9.
    sel.LatitudeRange = {9, 9, 9};
    // `true` starts the box with this trip and `false` widens it. The latitudes go from 35.25 to
    // 35.5, then trip b lowers the bottom to 35.0 and leaves the top, since its 35.25 is below
    // 35.5.
    WidenMultiTripBox(sel, a, true);
    WidenMultiTripBox(sel, b, false);
    EXPECT_DOUBLE_EQ(sel.LatitudeRange[1], 35.0);
    EXPECT_DOUBLE_EQ(sel.LatitudeRange[2], 35.5);
    EXPECT_DOUBLE_EQ(sel.LongitudeRange[1], 139.0);
    EXPECT_DOUBLE_EQ(sel.LongitudeRange[2], 139.5);
    // The centre is computed once, after the last trip has been added, because each widening can
    // move the bounds.
    CentreMultiTripBox(sel);
    // 35°00' and 35°50' centre on 35°25'; 139°00' and 139°50' on 139°25'.
    EXPECT_DOUBLE_EQ(sel.LatitudeRange[0], 35.25);
    EXPECT_DOUBLE_EQ(sel.LongitudeRange[0], 139.25);
}

} // namespace
