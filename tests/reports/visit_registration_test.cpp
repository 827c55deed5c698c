// The visit registration window offscreen on a GPS-logger trip imported through the import
// server's pipeline: the work list and its places and marks, the place list under or over the
// clicked cell, the save of the assignments and meter readings (and a save failing midway),
// the registration of a new place, the byte limits of the text boxes, and the map's units,
// scale and icon sizes on the map widget.
#include "reports/visits/FrmEditRept.h"

#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "fixtures/LoggerGenerator.h"
#include "platformgui/MapView.h"
#include "reports/ReportWindows.h"
#include "reports/visits/VisitData.h"
#include "server/DataIO.h"
#include "server/ServerSettings.h"
#include "server/ServerStartup.h"
#include "support/TestDb.h"
#include "trip/TripData.h"
#include "trip/TripLoader.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace visits;

namespace {

// Positions far from the generated drive (which runs near 35.60 N, 139.60 E), so that only the
// places below lie within reach of the events placed there.
constexpr qint32 kLatA = 2082000, kLonA = 8130000;   // 34.70 N, 135.50 E
// Positions are in 1/1000 minute, 60000 to the degree: 2088000 / 60000 is 34.80 N and 8136000 /
// 60000 is 135.60 E.
constexpr qint32 kLatB = 2088000, kLonB = 8136000;   // about 12 km away

// The Places table keeps positions as text with a hemisphere letter, while EventLog takes the
// plain integers; these two helpers bridge the forms for inserts and for expected values.
QString LatText(qint32 v) { return QStringLiteral("N") + FormatDmsText(v); }
QString LonText(qint32 v) { return QStringLiteral("E") + FormatDmsText(v); }

// The position `north` metres north of (lat, lon), in 1/1000 minute.
void North(qint32 lat, qint32 lon, double north, qint32* outLat, qint32* outLon)
{
    // OffsetMetres works in degrees with longitude first, hence the division by 60000 and the
    // swapped order. One unit of latitude is about 1.85 m, so 100 m north is roughly 54 units and
    // rounding can shift the result by nearly a metre. Distance checks need a tolerance for that.
    double x = 0, y = 0;
    OffsetMetres(lon / 60000.0, lat / 60000.0, 0, north, &x, &y);
    *outLat = qint32(std::lround(y * 60000));
    *outLon = qint32(std::lround(x * 60000));
}

// Keeps each reply as one line of text: a reply of kind "I" as the bare letter, others as code and
// message. A good import can then be told from the last record, and the joined list explains a bad
// one.
struct Sink : kvx::KvxReplySink {
    QStringList records;
    void SendReply(const ReadRequest&, const QString& kind, int32_t code, const QString& message, bool) override
    {
        records << (kind == QLatin1String("I") ? kind : QString::number(code) + u' ' + message);
    }
};

// Each test starts from one imported trip, four places and a loaded TheTrip(). Tests change the
// database first, call Load() to bring the changes into memory, and only then build the window,
// which works on the trip in memory.
class VisitWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        // The whole configuration is copied before the changes below, so TearDown can restore it
        // in one assignment.
        saved = TheConfig();
        SetCommonAppDataFolder(TestDb::scratchDir());
        qputenv("ZZ_SETTINGS_DIR", settingsDir.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        // The same database is opened twice: db serves the fixture's own SQL and the loading of
        // the trip, TheDb() is the global connection that TearDown closes again.
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql));
        // The reading 800.5 is the starting value that the save tests compare against. The IDs 101
        // and 201 are the ones the import request names below.
        exec("INSERT INTO Trucks (ID, TruckNo, RegNumber, DepreciationRate) VALUES (101, 7, '品川100あ1', 800.5)");
        exec("INSERT INTO Drivers (ID, Name) VALUES (201, '運転 太郎')");

        // One generated day imported as the logger import does it.
        QTemporaryDir work;
        loggergen::WriteTrackFolder(loggergen::DemoScript(1, false), work.path());
        kvx::ServerContext context;
        context.Config.DBEngine = 1;
        kvx::LoadServerState(db, context);
        kvx::DataIOPipeline pipeline(db, context.Config, &context);
        Sink sink;
        ReadRequest request;
        kvx::InitReadRequest(request);
        request.Folder = work.path();
        request.TruckID = 101;
        request.DataKind = 100;
        request.Drivers[0].DriverID = 201;
        pipeline.DataIO(request, sink);
        // With no replies at all the index is -1, for which value() returns an empty string, so
        // the assertion fails cleanly instead of reading outside the list.
        ASSERT_EQ(sink.records.value(sink.records.size() - 1), QStringLiteral("I")) << sink.records.join(u'|').toStdString();
        // Takes the first operation that received a positive GeneralID. An id of 0 means "none
        // found yet", which the assertion after the loop relies on.
        for (const auto& op : request.Ops)
            if (op.GeneralID > 0 && id == 0)
                id = op.GeneralID;
        ASSERT_GT(id, 0);

        TheConfig().LoginInfo.SystemModel = 1;
        TheConfig().MapConfig.MapVersion = 2;
        // The radius decides which places an event can reach: 300 m takes in place C, 200 m from
        // its event, and both A and B from position A.
        TheConfig().MapConfig.Radius = 300;
        // An ASSERT inside a helper returns only from that helper. The wrapper makes the failure
        // stop the caller too; without it SetUp would go on with a trip that did not load.
        ASSERT_NO_FATAL_FAILURE(Load());
        // Trip events count from 1, so the loop skips element 0. The sequence numbers are kept
        // because they identify the rows in EventLog, and StandardEvents needs at least five of
        // them.
        for (size_t j = 1; j < TheTrip().TripEvents.size(); ++j)
            all_.push_back(TheTrip().TripEvents[j].SeqNo);
        ASSERT_GE(all_.size(), 5u);

        // Places: A at position A, B 100 m north of it, C 200 m north of position B; 40 is deleted.
        North(kLatA, kLonA, 100, &latB100, &lonB100);
        North(kLatB, kLonB, 200, &latC200, &lonC200);
        place(10, "地点A", kLatA, kLonA);
        place(11, "地点B", latB100, lonB100);
        place(12, "地点C", latC200, lonC200);
        place(40, "削除済", kLatB, kLonB, 1);
    }
    void TearDown() override
    {
        // The whole configuration is restored first and the settings location emptied last, so the
        // assignment cannot bring an old location back.
        TheConfig() = saved;
        ClearOpData(TheTrip());
        TheDb().close();
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }

    // Parameters fill the question marks in order. A failed statement is reported with its SQL,
    // but the ASSERT leaves only this helper, so the calling test runs on.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << db.lastError().toStdString();
    }
    void place(qint32 pid, const char* name, qint32 lat, qint32 lon, int deleted = 0)
    {
        exec(QStringLiteral("INSERT INTO Places (ID,Name,Latitude,Longitude,REC_DelFlag) VALUES (?,?,?,?,?)"),
             {pid, QString::fromUtf8(name), LatText(lat), LonText(lon), deleted});
    }
    // The event of the stored sequence number.
    void setEvent(qint32 seqNo, int eventNo, qint32 lat, qint32 lon, qint32 placeId, qint32 operationId = 0)
    {
        // Changes the database alone: TheTrip() keeps the old values until Load() runs. The key,
        // id and seqNo, comes last in the parameters because the WHERE clause does.
        exec(QStringLiteral("UPDATE EventLog SET EventNo=?,Latitude=?,Longitude=?,PlaceID=?,OperationID=? "
                            "WHERE GeneralID=? AND SeqNo=?"),
             {eventNo, lat, lon, placeId, operationId, id, seqNo});
    }
    // Empties the trip and reads it again from the database. General.ID is set after the clearing
    // and before LoadOpData, which is handed General to fill for that trip.
    void Load()
    {
        ClearOpData(TheTrip());
        TheTrip().General.ID = id;
        TripLoadSettings ls;
        ls.SystemModel = 1;
        QString error;
        ASSERT_TRUE(LoadOpData(db, ls, TheTrip().General, TheTrip().OpDataPages, TheTrip().TripEvents,
                               TheTrip().TenkoRecords, &error))
            << error.toStdString();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return db.scalar(sql, params); }

    // The trip's first five events become four work-list events around one that is not listed:
    // the stored place 11 beside a nearer 10; none stored with C 200 m away; (an event of another
    // kind); an unregistered stored place with nothing in reach; option button 3. The trip's
    // other events are of a kind the list leaves out.
    void StandardEvents()
    {
        // Every event first gets a kind the list leaves out, then five are rewritten. The other
        // way round, this statement would wipe out the five.
        exec(QStringLiteral("UPDATE EventLog SET EventNo=107 WHERE GeneralID=?"), {id});
        setEvent(all_[0], 1, kLatA, kLonA, 11);
        setEvent(all_[1], 103, kLatB, kLonB, 0);
        setEvent(all_[2], 2, kLatB, kLonB, 0);
        // 60000 units are one degree of latitude, some 111 km, so no place is within the 300 m
        // radius. The event after it lies two degrees off for the same reason.
        setEvent(all_[3], 104, kLatB + 60000, kLonB, 999);
        setEvent(all_[4], 51, kLatB + 120000, kLonB, 0, 2);
        // Sequence numbers in grid order, all_[2] being the unlisted event: work_[0] belongs to
        // row 1 and work_[3] to row 4.
        work_ = {all_[0], all_[1], all_[3], all_[4]};
        ASSERT_NO_FATAL_FAILURE(Load());
    }

    static QTableWidget* Grid(QWidget& w) { return w.findChild<QTableWidget*>(QStringLiteral("flxEvent")); }
    // Rows count from 1 here and from 0 in QTableWidget, while columns count from 0 in both: row 1
    // reads item(0, col). A cell without an item gives an empty string.
    static QString Cell(QWidget& w, int row, int col)
    {
        const QTableWidgetItem* item = Grid(w)->item(row - 1, col);
        return item ? item->text() : QString();
    }
    // Scrolls before measuring, since visualItemRect depends on the scroll position. The click
    // goes to the viewport, whose coordinates the rectangle uses. The cell must have an item.
    static void ClickCell(QWidget& w, int row, int col)
    {
        QTableWidget* grid = Grid(w);
        grid->scrollToItem(grid->item(row - 1, col));
        const QRect r = grid->visualItemRect(grid->item(row - 1, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }
    template <class T>
    static T* Child(QWidget& w, const char* name)
    {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
    // Entries read "name, tab, distance". Including the tab in the prefix keeps a name from
    // matching a longer one that begins the same way. The list must already be open; a missing
    // name is recorded as a failure without ending the test.
    static void ChooseInList(QWidget& w, const QString& name)
    {
        QListWidget* list = Child<QListWidget>(w, "lstPlace");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(name + u'\t')) {
                const QRect r = list->visualItemRect(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
                return;
            }
        ADD_FAILURE() << "not listed: " << name.toStdString();
    }

    QTemporaryDir settingsDir;
    // Members are destroyed in reverse order, so db goes before the TestDb it was opened from.
    // Keep this order.
    TestDb tdb;
    DbConnection db;
    ScopedDialogService dialogs;
    GlobalConfig saved;
    qint32 id = 0;
    std::vector<qint32> all_;    // the trip's events in order
    std::vector<qint32> work_;   // the work-list events StandardEvents makes
    qint32 latB100 = 0, lonB100 = 0, latC200 = 0, lonC200 = 0;
};

TEST_F(VisitWindowTest, WorkListNamesPlacesAndMarksRows)
{
    ASSERT_NO_FATAL_FAILURE(StandardEvents());
    RegisterReportForms();
    QWidget* loaded = WindowRegistry::Load(QStringLiteral("frmEditRept"));
    ASSERT_NE(qobject_cast<FrmEditRept*>(loaded), nullptr);
    // The plain cast is sound because qobject_cast has just confirmed the type.
    auto& w = *static_cast<FrmEditRept*>(loaded);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("訪問先登録"));
    EXPECT_EQ(Child<QLabel>(w, "lblInfo_0")->text(), QString::number(id));
    EXPECT_EQ(Child<QLabel>(w, "lblInfo_3")->text(), QStringLiteral("運転 太郎"));

    // Only the work-list events, in trip order.
    QTableWidget* grid = Grid(w);
    ASSERT_EQ(grid->rowCount(), int(work_.size()));
    // Hidden column 7 holds the event's index in TripEvents, the link from a grid row back to the
    // trip. Column 0 shows the running number from 1.
    for (int r = 1; r <= grid->rowCount(); ++r) {
        const qint32 j = Cell(w, r, 7).toInt();
        EXPECT_EQ(TheTrip().TripEvents[size_t(j)].SeqNo, work_[size_t(r - 1)]);
        EXPECT_EQ(Cell(w, r, 0), QString::number(r));
    }
    EXPECT_TRUE(grid->isColumnHidden(5) && grid->isColumnHidden(6) && grid->isColumnHidden(7));
    EXPECT_EQ(Cell(w, 1, 2), QStringLiteral("ログオン"));
    EXPECT_EQ(Cell(w, 2, 2), QStringLiteral("エンジンON"));
    EXPECT_EQ(Cell(w, 4, 2), QStringLiteral("3オプション"));

    struct Expect { int row; const char* name; int placeId; int mark; };
    // The mark says that the row's place differs from the stored one. Row 1 keeps stored place 11
    // although 10 is nearer, so it is unmarked. Row 2 has nothing stored and is offered C, 12
    // against 0. Row 3 has 999 stored, which is not registered, and nothing in reach, so it
    // becomes 0 and is marked.
    for (const Expect& e : {Expect{1, "地点B", 11, 0}, Expect{2, "地点C", 12, 1}, Expect{3, "", 0, 1}}) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(Cell(w, e.row, 3), QString::fromUtf8(e.name));
        EXPECT_EQ(Cell(w, e.row, 5).toInt(), e.placeId);
        EXPECT_EQ(w.RowMark(e.row), e.mark);
    }
    EXPECT_EQ(Cell(w, 3, 4), QStringLiteral("GPS未捕捉"));
    // The mark is also visible as the row's colour: item row 0 is the unmarked row 1, item row 1
    // the marked row 2.
    EXPECT_EQ(grid->item(0, 1)->background().color(), QColor(255, 255, 255));
    EXPECT_EQ(grid->item(1, 1)->background().color(), QColor(255, 255, 128));
    delete loaded;
    WindowRegistry::Reset();
}

TEST_F(VisitWindowTest, ATripWithoutWorkEventsShowsTheHeaderOnly)
{
    exec(QStringLiteral("UPDATE EventLog SET EventNo=107 WHERE GeneralID=?"), {id});
    ASSERT_NO_FATAL_FAILURE(Load());
    FrmEditRept w;
    // The header is not counted as a row, so an empty work list gives 0. The eight columns include
    // the three hidden ones.
    EXPECT_EQ(Grid(w)->rowCount(), 0);
    EXPECT_EQ(Grid(w)->columnCount(), 8);
}

TEST_F(VisitWindowTest, PlaceListOpensUnderOrOverTheCellAndChoicesSetTheMark)
{
    ASSERT_NO_FATAL_FAILURE(StandardEvents());
    FrmEditRept w;
    // The window starts at the top of the screen, leaving room for the list below the clicked
    // cell.
    w.move(0, 0);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QListWidget* list = Child<QListWidget>(w, "lstPlace");

    // Row 1 (stored 地点B) offers A and B, nearest first, B preselected without counting.
    ClickCell(w, 1, 3);
    ASSERT_TRUE(list->isVisible());
    // Both lie within the 300 m radius of the event at position A: A at 0 m and B at about 100 m.
    // C is kilometres away.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("地点A\t0.0m"));
    const QStringList second = list->item(1)->text().split(u'\t');
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0], QStringLiteral("地点B"));
    EXPECT_TRUE(second[1].endsWith(u'm'));
    // chopped(1) removes the "m" before the conversion. The tolerance covers the rounding of B's
    // position to whole 1/1000 minutes.
    EXPECT_NEAR(second[1].chopped(1).toDouble(), 100.0, 1.0);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(w.RowMark(1), 0);
    QTableWidget* grid = Grid(w);
    const QRect cell = grid->visualItemRect(grid->item(0, 3));
    // The cell's rectangle is in viewport coordinates and the list's geometry in the window's, so
    // the corner is mapped before the two are compared.
    const QPoint cellTop = grid->viewport()->mapTo(&w, cell.topLeft());
    EXPECT_EQ(list->geometry().top(), cellTop.y() + cell.height());
    EXPECT_EQ(list->width(), cell.width() * 2);

    ChooseInList(w, QStringLiteral("地点A"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(Cell(w, 1, 3), QStringLiteral("地点A"));
    EXPECT_EQ(Cell(w, 1, 5), QStringLiteral("10"));
    // Place 10 now differs from the stored 11, which sets the mark; choosing 11 again below clears
    // it. The mark compares with the stored value and does not record that a choice was made.
    EXPECT_EQ(w.RowMark(1), 1);
    // Back to the stored place: the mark goes.
    ClickCell(w, 1, 3);
    ChooseInList(w, QStringLiteral("地点B"));
    EXPECT_EQ(Cell(w, 1, 5), QStringLiteral("11"));
    EXPECT_EQ(w.RowMark(1), 0);

    // A row without a place offers no list but prepares the panel.
    ClickCell(w, 3, 3);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(Child<QLineEdit>(w, "txtEdit_2")->isEnabled());

    // Near the screen's bottom the list opens over the cell.
    const QRect screen = w.screen()->geometry();
    // Puts the window's top a third of its height above the screen's bottom edge, so its lower two
    // thirds lie off the screen and a list under the cell would not fit.
    w.move(0, screen.bottom() - w.height() / 3);
    // Lets the move take effect before the click, since the side on which the list opens depends
    // on where the window is.
    QCoreApplication::processEvents();
    ClickCell(w, 1, 3);
    ASSERT_TRUE(list->isVisible());
    // The rectangle is measured again because ClickCell may have scrolled the grid.
    const QRect cell2 = grid->visualItemRect(grid->item(0, 3));
    EXPECT_EQ(list->geometry().top(), grid->viewport()->mapTo(&w, cell2.topLeft()).y() - list->height());
}

TEST(VisitPlaceDistance, TiesKeepTheirOrderAndPlacesWithoutPositionComeFirst)
{
    // Like the trip's events, places count from 1, so the list starts with one unused element.
    PlaceList places(1);
    const auto add = [&places](qint32 pid, qint32 lat, qint32 lon) {
        PlaceData p;
        p.ID = pid;
        p.Latitude = lat;
        p.Longitude = lon;
        places.push_back(p);
    };
    qint32 lat = 0, lon = 0;
    North(kLatA, kLonA, 250, &lat, &lon);
    add(1, lat, lon);
    // Ten units of longitude are 0.01 minute, about 15 m at this latitude: near, but not at the
    // event itself.
    add(2, kLatA, kLonA + 10);
    add(3, 0, 0);
    add(4, lat, lon);
    add(5, kLatA, kLonA);
    SetPlaceDistance(places, kLatA, kLonA);
    std::vector<qint32> order;
    for (size_t i = 1; i < places.size(); ++i) order.push_back(places[i].ID);
    // Places 1 to 5 get distances of about 250, 15, -1, 250 and 0 m. Sorted, that is 3, 5, 2, and
    // then 1 before 4, since equal distances must keep the order of insertion.
    EXPECT_EQ(order, (std::vector<qint32>{3, 5, 2, 1, 4}));
    EXPECT_EQ(places[1].Distance, -1);
    // A radius of 100 m leaves out the two places at 250 m and also place 3, whose -1 means "no
    // position" and must not pass for a very near place.
    const std::vector<PlaceChoice> choices = PlaceChoices(places, 100);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].ID, 5);
    EXPECT_EQ(choices[1].ID, 2);
}

TEST_F(VisitWindowTest, OkWritesAssignmentsMetersAndRaisesTheVehicleReadingOnly)
{
    ASSERT_NO_FATAL_FAILURE(StandardEvents());
    struct Case { double vehicle; double expected; };
    // The trip's reading is 812.4. A vehicle at 800.5 is raised to it, one at 900 keeps its higher
    // value, and an equal one is unchanged.
    for (const Case c : {Case{800.5, 812.4}, Case{900, 900}, Case{812.4, 812.4}}) {
        SCOPED_TRACE(c.vehicle);
        // Each round sets up its rows again, because the OK of the round before has changed the
        // vehicle's reading and stored place 12 in the event.
        exec(QStringLiteral("UPDATE Trucks SET DepreciationRate=? WHERE ID=101"), {c.vehicle});
        exec(QStringLiteral("UPDATE General SET WaveLikeHighCnt=100.2, WaveLikeLowCnt=812.4 WHERE ID=?"), {id});
        exec(QStringLiteral("UPDATE EventLog SET PlaceID=0 WHERE GeneralID=? AND SeqNo=?"), {id, work_[1]});
        ASSERT_NO_FATAL_FAILURE(Load());
        ASSERT_DOUBLE_EQ(TheTrip().General.DepreciationRate, c.vehicle);
        FrmEditRept w;
        ASSERT_EQ(w.RowMark(2), 1);
        QTest::mouseClick(Child<QPushButton>(w, "cmdExec_1"), Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_TRUE(dialogs->entries.isEmpty());
        EXPECT_DOUBLE_EQ(NzNumber(scalar(QStringLiteral("SELECT DepreciationRate FROM Trucks WHERE ID=101"))), c.expected);
        EXPECT_DOUBLE_EQ(TheTrip().General.DepreciationRate, c.expected);
        // Compared as float because 812.4 has no exact binary form and the column need not return
        // every digit of a double.
        EXPECT_FLOAT_EQ(float(NzNumber(scalar(QStringLiteral("SELECT WaveLikeLowCnt FROM General WHERE ID=?"), {id}))), 812.4f);
        EXPECT_EQ(NzNumber(scalar(QStringLiteral("SELECT PlaceID FROM EventLog WHERE GeneralID=? AND SeqNo=?"), {id, work_[1]})), 12);
        // Row 3's unregistered 999 is replaced by 0: a marked row is written even when it has no
        // place.
        EXPECT_EQ(NzNumber(scalar(QStringLiteral("SELECT PlaceID FROM EventLog WHERE GeneralID=? AND SeqNo=?"), {id, work_[2]})), 0);
        EXPECT_EQ(NzNumber(scalar(QStringLiteral("SELECT OperationID FROM EventLog WHERE GeneralID=? AND SeqNo=?"), {id, work_[3]})), 2);
        // The trip in memory sees the stored places.
        for (size_t j = 1; j < TheTrip().TripEvents.size(); ++j) {
            // The event is looked up by its sequence number, as its index in the trip depends on
            // the unlisted events around it.
            if (TheTrip().TripEvents[j].SeqNo == work_[1]) {
                EXPECT_EQ(TheTrip().TripEvents[j].PlaceID, 12);
            }
        }
    }

    // No marked row: the meters are written all the same.
    exec(QStringLiteral("UPDATE General SET WaveLikeHighCnt=5.5, WaveLikeLowCnt=6.6 WHERE ID=?"), {id});
    // Clears the places of the listed kinds first, then gives rows 1 and 2 the places the window
    // would show anyway. Rows 3 and 4 have 0 stored and nothing in reach, so no row differs from
    // its stored value.
    exec(QStringLiteral("UPDATE EventLog SET PlaceID=0 WHERE GeneralID=? AND EventNo IN (1,3,51,103,104,105,106)"), {id});
    exec(QStringLiteral("UPDATE EventLog SET PlaceID=11 WHERE GeneralID=? AND SeqNo=?"), {id, work_[0]});
    exec(QStringLiteral("UPDATE EventLog SET PlaceID=12 WHERE GeneralID=? AND SeqNo=?"), {id, work_[1]});
    ASSERT_NO_FATAL_FAILURE(Load());
    FrmEditRept w;
    for (int r = 1; r <= Grid(w)->rowCount(); ++r) ASSERT_EQ(w.RowMark(r), 0) << r;
    // Zeroed after the trip was loaded, so finding 5.5 and 6.6 afterwards shows that OK wrote them
    // from memory; otherwise the old values would pass unnoticed.
    exec(QStringLiteral("UPDATE General SET WaveLikeHighCnt=0, WaveLikeLowCnt=0 WHERE ID=?"), {id});
    QTest::mouseClick(Child<QPushButton>(w, "cmdExec_1"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(float(NzNumber(scalar(QStringLiteral("SELECT WaveLikeHighCnt FROM General WHERE ID=?"), {id}))), 5.5f);
    EXPECT_FLOAT_EQ(float(NzNumber(scalar(QStringLiteral("SELECT WaveLikeLowCnt FROM General WHERE ID=?"), {id}))), 6.6f);
}

TEST_F(VisitWindowTest, CancelWritesNothingAndAFailedSaveLeavesDatabaseAndTripAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(StandardEvents());
    exec(QStringLiteral("UPDATE General SET WaveLikeHighCnt=100.2, WaveLikeLowCnt=812.4 WHERE ID=?"), {id});
    ASSERT_NO_FATAL_FAILURE(Load());
    {
        // The inner scope destroys the cancelled window before the checks and before the second
        // window is opened.
        FrmEditRept w;
        QTest::mouseClick(Child<QPushButton>(w, "cmdExec_0"), Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_DOUBLE_EQ(NzNumber(scalar(QStringLiteral("SELECT DepreciationRate FROM Trucks WHERE ID=101"))), 800.5);
    EXPECT_EQ(NzNumber(scalar(QStringLiteral("SELECT PlaceID FROM EventLog WHERE GeneralID=? AND SeqNo=?"), {id, work_[1]})), 0);

    // The event rows cannot be written: the trip and vehicle updates before them roll back.
    FrmEditRept w;
    w.show();
    // Renaming the table makes the statements on EventLog fail while those on General and Trucks
    // still work, so the save breaks midway.
    exec(QStringLiteral("ALTER TABLE EventLog RENAME TO EventLogAway"));
    QTest::mouseClick(Child<QPushButton>(w, "cmdExec_1"), Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("更新エラー"));
    // Only the start of the message is compared, which leaves room for an error detail after the
    // line break.
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("更新処理中にエラーが発生しました。\n")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_DOUBLE_EQ(NzNumber(scalar(QStringLiteral("SELECT DepreciationRate FROM Trucks WHERE ID=101"))), 800.5);
    // The reading in memory must change only with a successful save; otherwise the trip would show
    // 812.4 while the database still holds 800.5.
    EXPECT_DOUBLE_EQ(TheTrip().General.DepreciationRate, 800.5);
    for (size_t j = 1; j < TheTrip().TripEvents.size(); ++j) {
        if (TheTrip().TripEvents[j].SeqNo == work_[1]) {
            EXPECT_EQ(TheTrip().TripEvents[j].PlaceID, 0);
        }
    }
    // The mark has to survive the failure, as the second OK below relies on it to write the row.
    EXPECT_EQ(w.RowMark(2), 1);

    // A second OK after the cause is gone writes everything, the vehicle reading included.
    exec(QStringLiteral("ALTER TABLE EventLogAway RENAME TO EventLog"));
    QTest::mouseClick(Child<QPushButton>(w, "cmdExec_1"), Qt::LeftButton);
    // Still the one message from the failed save: the second OK adds none.
    EXPECT_EQ(dialogs->entries.size(), 1);
    EXPECT_DOUBLE_EQ(NzNumber(scalar(QStringLiteral("SELECT DepreciationRate FROM Trucks WHERE ID=101"))), 812.4);
    EXPECT_EQ(NzNumber(scalar(QStringLiteral("SELECT PlaceID FROM EventLog WHERE GeneralID=? AND SeqNo=?"), {id, work_[1]})), 12);
}

TEST_F(VisitWindowTest, RegistersAPlaceWithTheNextFreeIdentifierAndAssignsItToTheRow)
{
    ASSERT_NO_FATAL_FAILURE(StandardEvents());
    FrmEditRept w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QLineEdit* name = Child<QLineEdit>(w, "txtEdit_2");
    QLineEdit* kana = Child<QLineEdit>(w, "txtEdit_3");
    QLineEdit* address = Child<QLineEdit>(w, "txtEdit_4");
    QPushButton* reg = Child<QPushButton>(w, "cmdExec_2");
    // Registration needs an event to take the position from, so the button stays disabled until a
    // row is clicked.
    EXPECT_FALSE(reg->isEnabled());

    ClickCell(w, 3, 1);
    EXPECT_EQ(Child<QLabel>(w, "lblID")->text(), QStringLiteral("41"));   // 40 is deleted, still counted
    EXPECT_EQ(Child<QLabel>(w, "lblLatitude")->text(), LatText(kLatB + 60000));
    EXPECT_EQ(Child<QLabel>(w, "lblLongitude")->text(), LonText(kLonB));
    EXPECT_EQ(address->text(), QStringLiteral("GPS未捕捉"));

    // A name of blanks is refused.
    name->setText(QStringLiteral("   "));
    QTest::mouseClick(reg, Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("入力値確認"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("場所名を入力してください。"));
    // The four places of SetUp, the deleted one included: the refused entry added no row.
    EXPECT_EQ(NzNumber(scalar(QStringLiteral("SELECT COUNT(*) FROM Places"))), 4);

    // Another workstation takes 41 meanwhile: the place is written as 42 and shown so.
    exec(QStringLiteral("INSERT INTO Places (ID,Name,REC_DelFlag) VALUES (41,'他端末',0)"));
    // The apostrophe checks that the name reaches the database intact and does not end an SQL
    // string early.
    name->setText(QStringLiteral("山田's 倉庫"));
    kana->clear();
    address->setText(QStringLiteral("大阪市北区1-2"));
    QTest::mouseClick(reg, Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[1].title, QStringLiteral("確認"));
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("場所を新規登録しました。"));
    DbReader r = db.query(QStringLiteral("SELECT Name,Kana,H_ADDR,Latitude,Longitude,REC_DelFlag FROM Places WHERE ID=42"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("山田's 倉庫"));
    // A null value also converts to an empty string, so this accepts an empty reading stored in
    // either way.
    EXPECT_EQ(r.value(1).toString(), QString());
    EXPECT_EQ(r.value(2).toString(), QStringLiteral("大阪市北区1-2"));
    EXPECT_EQ(r.value(3).toString(), LatText(kLatB + 60000));
    EXPECT_EQ(r.value(4).toString(), LonText(kLonB));
    EXPECT_EQ(r.value(5).toInt(), 0);
    r.close();
    EXPECT_EQ(Cell(w, 3, 3), QStringLiteral("山田's 倉庫"));
    EXPECT_EQ(Cell(w, 3, 5), QStringLiteral("42"));
    EXPECT_EQ(Cell(w, 3, 4), QStringLiteral("GPS未捕捉"));
    // The row is marked because 42 differs from the stored 999; without the mark, OK would not
    // write the new place.
    EXPECT_EQ(w.RowMark(3), 1);
    EXPECT_FALSE(reg->isEnabled());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(w.places().back().ID, 42);
    // As the place master's text reads back when the places are loaded again.
    int32_t latitude = 0;
    // The expected value takes the way through the text form, because the conversion to text and
    // back may not return exactly the integer it started from.
    ASSERT_TRUE(PlacePositionToMilliMinutes(LatText(kLatB + 60000), &latitude));
    EXPECT_EQ(w.places().back().Latitude, latitude);

    // "OK" writes the new place into the event.
    QTest::mouseClick(Child<QPushButton>(w, "cmdExec_1"), Qt::LeftButton);
    EXPECT_EQ(NzNumber(scalar(QStringLiteral("SELECT PlaceID FROM EventLog WHERE GeneralID=? AND SeqNo=?"), {id, work_[2]})), 42);
}

TEST_F(VisitWindowTest, TextBoxesCountCp932Bytes)
{
    FrmEditRept w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ClickCell(w, 1, 1);
    QLineEdit* name = Child<QLineEdit>(w, "txtEdit_2");
    name->setFocus();
    name->clear();
    // Typed full-width characters (two bytes each) and input-method text alike.
    for (int i = 0; i < 20; ++i)
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QStringLiteral("倉"), Qt::NoModifier);
    for (int i = 0; i < 10; ++i) {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("庫"));
        QCoreApplication::sendEvent(name, &commit);
    }
    // Twenty characters take 40 bytes and five more bring the box to 50, where it stops; the last
    // five commits are refused. Counting characters instead would have let all 30 in.
    EXPECT_EQ(name->text(), QString(20, QChar(u'倉')) + QString(5, QChar(u'庫')));
    QLineEdit* address = Child<QLineEdit>(w, "txtEdit_4");
    address->clear();
    QTest::keyClicks(address, QString(100, QChar(u'a')));
    // Single-byte characters, so 90 of the 100 fit: this box has a larger limit than the name box.
    EXPECT_EQ(address->text().size(), 90);
}

TEST_F(VisitWindowTest, MapShowsPlacesMovesThePendingUnitAndFollowsTheScale)
{
    ASSERT_NO_FATAL_FAILURE(StandardEvents());
    FrmEditRept w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    MapView* map = w.map();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->detailedRoadMap(), 1);
    EXPECT_TRUE(map->pinActionEnabled());
    EXPECT_EQ(map->mapScale(), 10);
    // Deleted place 40 gets no unit on the map, although its identifier still counts when a new
    // one is chosen.
    EXPECT_EQ(map->getUnitCount(1), 3);   // the three undeleted places
    QColor colour;
    QString comment;
    ASSERT_TRUE(map->getUnit(1, 12, nullptr, nullptr, &colour, &comment, nullptr));
    EXPECT_EQ(colour, QColor(255, 0, 0));
    EXPECT_EQ(comment, QStringLiteral("地点C"));

    // Two rows clicked in turn: one blue pending unit, at the second position, centred.
    ClickCell(w, 1, 2);
    ClickCell(w, 2, 2);
    // Three places and one pending unit: the second click moves that unit instead of adding
    // another.
    EXPECT_EQ(map->getUnitCount(1), 4);
    double lon = 0, lat = 0;
    int icon = 0;
    ASSERT_TRUE(map->getUnit(1, kPendingUnit, &lon, &lat, &colour, &comment, &icon));
    EXPECT_NEAR(lat, kLatB / 60000.0, 1e-6);
    EXPECT_NEAR(lon, kLonB / 60000.0, 1e-6);
    EXPECT_EQ(colour, QColor(0, 0, 255));
    EXPECT_EQ(icon, 4);
    // The unit's comment is built from the row's columns 1 and 2, joined by a line break.
    EXPECT_EQ(comment, Cell(w, 2, 1) + QStringLiteral("\r\n") + Cell(w, 2, 2));
    EXPECT_NEAR(map->centerY(), lat, 1e-9);

    // Registration: the new red unit stays, the pending one goes.
    Child<QLineEdit>(w, "txtEdit_2")->setText(QStringLiteral("新規"));
    QTest::mouseClick(Child<QPushButton>(w, "cmdExec_2"), Qt::LeftButton);
    EXPECT_FALSE(GetMapUnit(map, 1, kPendingUnit));
    // The place is registered as 41, one above the highest identifier in use, and its unit on the
    // map carries the same number.
    EXPECT_TRUE(GetMapUnit(map, 1, 41));

    // The scale bar is the map's scale; the icons follow the scale.
    QScrollBar* bar = Child<QScrollBar>(w, "vsScale");
    bar->setValue(16);
    EXPECT_EQ(map->mapScale(), 16);
    struct Icon { int scale; int size; };
    for (const Icon c : {Icon{3, 5}, Icon{4, 8}, Icon{0, 4}}) {
        // Here the scale is set on the map itself, not through the bar, so the icon size must
        // follow the map's own change of scale.
        map->setMapScale(c.scale);
        EXPECT_EQ(map->layerIconSize(1), QSize(c.size, c.size)) << c.scale;
    }
}

TEST_F(VisitWindowTest, WithoutMapSoftwareTheWindowWorksWithoutAMap)
{
    // Set before the window is built, because the window decides from it whether to have a map.
    // The other tests use 2 from SetUp.
    TheConfig().MapConfig.MapVersion = 0;
    ASSERT_NO_FATAL_FAILURE(StandardEvents());
    FrmEditRept w;
    w.show();
    EXPECT_EQ(w.map(), nullptr);
    // Checked after show(), since a child of a window that is not shown is never visible and the
    // check would prove nothing.
    EXPECT_FALSE(Child<QScrollBar>(w, "vsScale")->isVisible());
    ClickCell(w, 3, 1);
    Child<QLineEdit>(w, "txtEdit_2")->setText(QStringLiteral("地図なし"));
    QTest::mouseClick(Child<QPushButton>(w, "cmdExec_2"), Qt::LeftButton);
    // Registration still assigns the next free identifier to the row, so it does not depend on a
    // map being there.
    EXPECT_EQ(Cell(w, 3, 5), QStringLiteral("41"));
}

} // namespace
