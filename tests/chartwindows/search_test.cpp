// The three search dialogs: the searches without a window (deviations, temporary stops, the
// start time of the day, the acceleration list), and the dialogs offscreen on an opened trip:
// the key filter, refused criteria, stepping from hit to hit, the question when nothing is
// found, zooming, the positioned marker, and the route map's deviation display.
#include "chartwindows/ChartCompanionWindows.h"
#include "chartwindows/DialogFind.h"
#include "chartwindows/DialogKairi.h"
#include "chartwindows/DialogTeisi.h"
#include "chartwindows/RecordingMainScreen.h"
#include "chartwindows/SearchHits.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/RouteMapInterface.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixes the month to May 2023, so tests name a moment by day and time alone. Day 2 stands for the
// day after the trip's start.
QDateTime At(int d, int h, int m, int s)
{
    return QDateTime(QDate(2023, 5, d), QTime(h, m, s));
}

// A day page from `start`, one sample a second; ideal speeds and headings as given (the
// heading array one value a second unless `headings` says otherwise).
OpDataPage Page(const QDateTime& start, const std::vector<int>& speeds, const std::vector<double>& ideal = {},
                const std::vector<qint16>& headings = {})
{
    // The arrays of a new page already hold an unused element 0, so pushed samples start at index
    // 1. Sample i lies at PageStart plus i - 1 seconds: speeds[0] becomes Speed[1], the page's
    // first second.
    OpDataPage pg;
    pg.PageStart = start;
    // The end is the time of the last sample, not the second after it: three speeds from 07:59:58
    // end at 08:00:00. The size is made signed before the 1 is taken off.
    pg.PageEnd = start.addSecs(qint64(speeds.size()) - 1);
    for (size_t i = 0; i < speeds.size(); ++i) {
        pg.Speed.push_back(quint8(speeds[i]));
        // An ideal list shorter than the speeds is filled up with 0.0, which the deviation search
        // reads as "the whole speed counts as deviation".
        pg.IdealSpeed.push_back(i < ideal.size() ? ideal[i] : 0.0);
    }
    for (qint16 h : headings)
        pg.Direction.push_back(h);
    return pg;
}

// Builds a trip from at least one page, since front() and back() are read unchecked. The data kind
// decides how the searches read headings and join hits; the tests use 0 for card, 100 for logger
// and 90 for verification data.
TripRecords Trip(int dataKind, std::vector<OpDataPage> pages)
{
    TripRecords t;
    t.General.ID = 5;
    t.General.flgOrvane = dataKind;
    // The trip's start and end are copied from the pages before the loop moves the pages away. The
    // first page lands at OpDataPages[1], behind the unused element 0.
    t.General.StartTime = pages.front().PageStart;
    t.General.EndTime = pages.back().PageEnd;
    for (OpDataPage& p : pages)
        t.OpDataPages.push_back(std::move(p));
    return t;
}

// For the deviation search, deadZone is the lowest speed that counts and limit the smallest
// deviation; both bounds are inclusive. The acceleration search takes limit as the smallest speed
// change over unit seconds.
PreferenceConfig Criteria(int deadZone, int limit, int unit = 1)
{
    PreferenceConfig p;
    p.DeadZone = qint16(deadZone);
    p.SpeedLimit = qint16(limit);
    p.UnitTime = qint16(unit);
    return p;
}

std::vector<QDateTime> Dates(const EventDataArray& hits)
{
    // Hit lists start with a placeholder at index 0, so real hits run from 1. A list of size 1
    // therefore means nothing was found, and n hits give size n + 1.
    std::vector<QDateTime> out;
    for (size_t i = 1; i < hits.size(); ++i)
        out.push_back(hits[i].Date);
    return out;
}

} // namespace

TEST(SearchHitsTest, StartTimeIsATimeOfDay)
{
    // The accepted forms have an hour of one or two digits and may leave out the seconds. Refused
    // are hours from 24 up, minutes from 60 up, text without a colon and empty text; a refusal is
    // an empty optional, which differs from 0, the valid midnight.
    const struct {
        const char* text;
        std::optional<qint32> second;
    } cases[] = {
        {"08:00:00", 8 * 3600}, {"8:00:00", 8 * 3600}, {"8:00", 8 * 3600},    {"12:00:00", 12 * 3600},
        {"23:59:59", 86399},    {"00:00:00", 0},       {"25:00:00", {}},      {"99:99", {}},
        {"24:00:00", {}},       {"", {}},              {"0800", {}},          {"8:60:00", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseStartTimeOfDay(QString::fromLatin1(c.text)), c.second) << c.text;
    EXPECT_EQ(CriteriaBoxValue(QStringLiteral("15")), 15);
    // An empty box yields no value rather than 0, so the caller can tell a blank from a typed
    // zero.
    EXPECT_EQ(CriteriaBoxValue(QString()), std::nullopt);
}

TEST(SearchHitsTest, DeviationsPerSecondWithThresholdWidthAndRounding)
{
    // Seconds 1..4: ideal 0 counts the speed; 5: 9.5 rounds to 10; 6: 10.5 rounds to 10;
    // 7: speed at the threshold; 8: below it; 9: deviation 9.
    const TripRecords t = Trip(100, {Page(At(1, 9, 0, 0), {30, 29, 9, 10, 40, 40, 20, 19, 40},
                                          {0, 0, 0, 0, 30.5, 29.5, 0, 0, 31},
                                          {0, 0, 0, 0, 0, 0, 0, 0, 0})});
    EventDataArray hits = EmptyArray<EventData>();
    // Seconds 3 and 4 drop out because their speeds, 9 and 10, are below the threshold of 20,
    // although the dead zone is the only bound that second 4 fails: its deviation of 10 would be
    // wide enough.
    ASSERT_TRUE(FindDeviations(t.General, t.OpDataPages, hits, Criteria(20, 10), std::nullopt));
    ASSERT_EQ(hits.size(), 6u);
    // Pairs of second and rounded deviation. 40 - 30.5 = 9.5 and 40 - 29.5 = 10.5 both have to
    // come out as 10, so a half goes to the even neighbour; rounding halves up would give 11 for
    // second 6.
    const std::vector<std::pair<int, int>> expected = {{1, 30}, {2, 29}, {5, 10}, {6, 10}, {7, 20}};
    for (size_t k = 0; k < expected.size(); ++k) {
        // Second n of the page is n - 1 seconds after its start, hence the subtraction. The hit
        // carries the deviation in OperationID and the speed at that second in CurrentDist.
        EXPECT_EQ(hits[k + 1].Date, At(1, 9, 0, expected[k].first - 1)) << k;
        EXPECT_EQ(hits[k + 1].OperationID, expected[k].second) << k;
        EXPECT_EQ(hits[k + 1].CurrentDist, t.OpDataPages[1].Speed[size_t(expected[k].first)]) << k;
    }

    // A run of 20 deviating seconds gives 20 hits, one per second.
    const TripRecords run = Trip(100, {Page(At(1, 10, 0, 0), std::vector<int>(20, 60), std::vector<double>(20, 45),
                                            std::vector<qint16>(20, 900))});
    // The list is set back to its placeholder before each further search, so the size checked
    // afterwards counts that search alone.
    hits = EmptyArray<EventData>();
    ASSERT_TRUE(FindDeviations(run.General, run.OpDataPages, hits, Criteria(20, 10), std::nullopt));
    EXPECT_EQ(hits.size(), 21u);
}

TEST(SearchHitsTest, DeviationHeadingsByDataKind)
{
    // Twelve deviating seconds; the heading marks a second (logger), or a ten-second sample
    // (card), as without a fix.
    const std::vector<int> speeds(12, 50);
    const std::vector<double> ideal(12, 30);
    std::vector<qint16> perSecond(12, 100);
    // Index 2 of this list is the page's third second. Its deviation of 50 - 30 = 20 would
    // qualify, so the heading is the sole reason for leaving it out: 11 hits and the placeholder
    // make 12.
    perSecond[2] = 3600;
    const TripRecords logger = Trip(100, {Page(At(1, 9, 0, 0), speeds, ideal, perSecond)});
    EventDataArray hits = EmptyArray<EventData>();
    ASSERT_TRUE(FindDeviations(logger.General, logger.OpDataPages, hits, Criteria(20, 10), std::nullopt));
    EXPECT_EQ(hits.size(), 12u);   // second 3 left out

    // Card data: two samples for twelve seconds; the first without a fix covers seconds 1..10.
    const TripRecords card = Trip(0, {Page(At(1, 9, 0, 0), speeds, ideal, {-3600, 100})});
    hits = EmptyArray<EventData>();
    ASSERT_TRUE(FindDeviations(card.General, card.OpDataPages, hits, Criteria(20, 10), std::nullopt));
    // With the first heading sample ruling out seconds 1 to 10, seconds 11 and 12 remain, which
    // are 09:00:10 and 09:00:11.
    EXPECT_EQ(Dates(hits), (std::vector<QDateTime>{At(1, 9, 0, 10), At(1, 9, 0, 11)}));

    // Verification data has no headings: every second is searched.
    const TripRecords verification = Trip(90, {Page(At(1, 9, 0, 0), speeds, ideal)});
    hits = EmptyArray<EventData>();
    ASSERT_TRUE(FindDeviations(verification.General, verification.OpDataPages, hits, Criteria(20, 10), std::nullopt));
    EXPECT_EQ(hits.size(), 13u);
}

TEST(SearchHitsTest, StartTimeSkipsOnlyTheFirstDaysEarlierSeconds)
{
    // Day 1: a deviating second at 07:59:59 and at 08:00:00; day 2 from midnight: one at 00:00:01.
    OpDataPage day1 = Page(At(1, 7, 59, 58), {0, 50, 50}, {0, 0, 0});
    OpDataPage day2 = Page(At(2, 0, 0, 0), {0, 50}, {0, 0});
    // Kind 90 needs no headings, so the start time alone decides which seconds are dropped.
    const TripRecords t = Trip(90, {day1, day2});
    for (const char* text : {"08:00:00", "8:00:00"}) {
        EventDataArray hits = EmptyArray<EventData>();
        ASSERT_TRUE(FindDeviations(t.General, t.OpDataPages, hits, Criteria(20, 10), ParseStartTimeOfDay(QString::fromLatin1(text))));
        // 00:00:01 on day 2 is an earlier time of day than 08:00 and is still listed, because the
        // limit applies to the first day alone.
        EXPECT_EQ(Dates(hits), (std::vector<QDateTime>{At(1, 8, 0, 0), At(2, 0, 0, 1)})) << text;
    }
}

TEST(SearchHitsTest, TemporaryStopsByKindInEventOrderAndFromAStartTime)
{
    TripRecords t = Trip(100, {Page(At(1, 9, 0, 0), {0})});
    // 107 is a stop that was OK and 108 one that was not. The event with code 5 is there to be
    // passed over by every kind, which leaves 6 of the 7 events for Both.
    const std::vector<std::pair<QDateTime, int>> events = {
        {At(1, 9, 0, 0), 107}, {At(1, 10, 0, 0), 108}, {At(1, 10, 30, 0), 5},  {At(1, 12, 0, 0), 108},
        {At(1, 13, 0, 0), 107}, {At(2, 8, 0, 0), 107},  {At(2, 9, 0, 0), 108},
    };
    for (const auto& [when, code] : events) {
        EventData e;
        e.Date = when;
        e.EventNo = code;
        t.TripEvents.push_back(e);
    }
    // Runs one search on a fresh list and returns date and code without the placeholder.
    // EXPECT_TRUE is used because the ASSERT macros return void and would not compile in a lambda
    // that returns a value.
    const auto find = [&t](TemporaryStopKind kind, SearchStartSecond start) {
        EventDataArray hits = EmptyArray<EventData>();
        EXPECT_TRUE(FindTemporaryStops(t.General, t.TripEvents, hits, kind, start));
        std::vector<std::pair<QDateTime, int>> out;
        for (size_t i = 1; i < hits.size(); ++i)
            out.emplace_back(hits[i].Date, hits[i].EventNo);
        return out;
    };
    using V = std::vector<std::pair<QDateTime, int>>;
    EXPECT_EQ(find(TemporaryStopKind::OkOnly, std::nullopt),
              (V{{At(1, 9, 0, 0), 107}, {At(1, 13, 0, 0), 107}, {At(2, 8, 0, 0), 107}}));
    EXPECT_EQ(find(TemporaryStopKind::NgOnly, std::nullopt),
              (V{{At(1, 10, 0, 0), 108}, {At(1, 12, 0, 0), 108}, {At(2, 9, 0, 0), 108}}));
    EXPECT_EQ(find(TemporaryStopKind::Both, std::nullopt).size(), 6u);
    // From noon: the first day's earlier stops skipped, the next day's all listed.
    EXPECT_EQ(find(TemporaryStopKind::Both, 12 * 3600),
              (V{{At(1, 12, 0, 0), 108}, {At(1, 13, 0, 0), 107}, {At(2, 8, 0, 0), 107}, {At(2, 9, 0, 0), 108}}));
}

TEST(SearchHitsTest, AccelerationListFromAStartTime)
{
    // Card data, interval 1: a rise of 15 at 09:00:01 and at 10:00:01 on day 1, and on day 2.
    OpDataPage day1 = Page(At(1, 9, 0, 0), std::vector<int>(3602, 30));
    // With samples counted from 1, Speed[2] is 09:00:01 and Speed[3602], the last sample, is
    // 09:00:00 plus 3601 seconds, or 10:00:01. Each is 45 after a 30, a rise of 15 against a limit
    // of 10.
    day1.Speed[2] = 45;
    day1.Speed[3602] = 45;
    OpDataPage day2 = Page(At(2, 0, 0, 0), {30, 45});
    const TripRecords t = Trip(0, {day1, day2});
    EventDataArray hits = EmptyArray<EventData>();
    ASSERT_TRUE(FindAccDecHits(t.General, t.OpDataPages, hits, Criteria(20, 10), std::nullopt));
    const std::vector<QDateTime> all = Dates(hits);
    // A lower bound is enough here: the three rises must be found, and the return from 45 to 30
    // after 09:00:01 may add a hit of its own.
    ASSERT_GE(all.size(), 3u);
    hits = EmptyArray<EventData>();
    ASSERT_TRUE(FindAccDecHits(t.General, t.OpDataPages, hits, Criteria(20, 10), 10 * 3600));
    // A hit is dated at the end of its interval, so one second is taken off to get the start that
    // is compared with 10:00. The hit dated 10:00:01 began at 10:00:00 and passes.
    for (const QDateTime& d : Dates(hits))
        EXPECT_TRUE(d.date() == QDate(2023, 5, 2) || d.addSecs(-1).time() >= QTime(10, 0)) << d.toString().toStdString();
    // The rise at 00:00:01 on day 2 has to survive a 10:00 start, and the first day's 09:00 hits
    // have to be gone, which makes this list shorter than the full one.
    EXPECT_EQ(Dates(hits).back(), At(2, 0, 0, 1));
    EXPECT_LT(Dates(hits).size(), all.size());
}

// ---- Windows -------------------------------------------------------------------------------

namespace {

// Adds the chosen time scales and the player's start times to what the base class records, so a
// test can check what a dialog asked of the main screen.
class ScaleRecordingMainScreen : public RecordingMainScreen {
public:
    QList<int> scales;
    QStringList players;
    void SetTimeScale(int index) override { scales.append(index); }
    void ExecPlayer(const QString& when) override { players.append(when); }
};

// A route map window that records what the deviation search asks of it.
class RecordingMap : public QWidget, public RouteMapInterface {
public:
    // Calls are logged in order as short text, so one comparison checks which calls came, their
    // arguments and their sequence. Methods with empty bodies leave no trace here.
    QStringList calls;
    bool ideal = false;
    void SetMapData() override {}
    void SetChartTime(const QString&) override {}
    void SetViewAddress(int) override {}
    void SetMainCenterDate(const QString&) override {}
    void SetTimeScale(int index) override { calls << QStringLiteral("scale %1").arg(index); }
    void SetTracePosition(const QDateTime&) override {}
    QString ChartTag() const override { return QString(); }
    void SetChartTag(const QString&) override {}
    void Clear(bool) override {}
    void SetNonFadeFlg(bool) override {}
    void SetMapDirection(int) override {}
    void SetLayer(int, bool, const QString&, int) override {}
    void InitChartEx() override {}
    void Form_ResizeEx() override {}
    void ChangeMapScaleMax(double&, double&, double&, double&, bool) override {}
    void SetSingleTripLayout(bool) override {}
    void SetToolbarButtonVisible(const QString&, bool) override {}
    void ArrangeMultiTripLegend() override {}
    void SetLegendSlot(int, const MapLegendSlot&) override {}
    void SetKairi_Haba(qint16 width) override { calls << QStringLiteral("haba %1").arg(width); }
    void SetKairi_Davidoru(qint16 threshold) override { calls << QStringLiteral("davidoru %1").arg(threshold); }
    void ClearAmRoot() override { calls << QStringLiteral("clear"); }
    void ViewRootObjectKairiTop() override { calls << QStringLiteral("marks"); }
    // The flag is written as 1 or 0 as it stands at the moment of drawing. "strip 1" thus shows
    // that the ideal speed item was checked before the redraw, since setting the item logs nothing
    // itself.
    void DrawChartKairi() override { calls << QStringLiteral("strip %1").arg(ideal); }
    bool IdealSpeedItemChecked() const override { return ideal; }
    void SetIdealSpeedItemChecked(bool checked) override { ideal = checked; }
};

class SearchDialogTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        // The base class goes first, so the scratch settings are in place before forms are
        // registered and dialogs read or store values. TearDown runs in the reverse order and
        // leaves the base class to the end.
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        RegisterChartCompanionForms();
        // The dialogs fill their boxes from these global criteria, so each test starts with 20, 1
        // and 10 whatever an earlier test left behind.
        TheConfig().PreferenceConfig = Criteria(20, 10, 1);
        TheConfig().DvrPlayerAvailable = false;
        ClearOpData(TheTrip());
    }
    void TearDown() override
    {
        // Deletes dialogs a test left open, also when an ASSERT ended it early. This has to come
        // before Reset, because the registry is what finds them; a dialog that was closed is no
        // longer listed and is skipped.
        for (const char* form : {"DialogFind", "DialogKairi", "DialogTeisi"})
            if (QWidget* w = WindowRegistry::Find(QLatin1String(form)))
                delete w;
        WindowRegistry::Reset();
        ClearOpData(TheTrip());
        ScratchSettingsTest::TearDown();
    }

    template <class T>
    T* Open(const char* form)
    {
        // The cast gives null when the registry returns no window or one of another class. The
        // EXPECT reports that and the caller's ASSERT_TRUE stops the test before the pointer is
        // used.
        auto* w = qobject_cast<T*>(WindowRegistry::Load(QLatin1String(form)));
        EXPECT_TRUE(w);
        if (w) {
            w->show();
            // Qt reports keyboard focus only inside the active window, so without this the
            // hasFocus checks would fail even when the dialog had set the focus.
            QApplication::setActiveWindow(w);
        }
        return w;
    }
    static QPushButton* Button(QWidget* w, const QString& name) { return w->findChild<QPushButton*>(name); }
    // Boxes are found by object name and number, and the numbering belongs to each dialog: the
    // start time is box 3 in DialogFind but box 2 in DialogTeisi.
    static QLineEdit* Box(QWidget* w, int i) { return w->findChild<QLineEdit*>(QStringLiteral("txtEdit_%1").arg(i)); }
    static QString Text(QWidget* w, const QString& name) { return w->findChild<QLabel*>(name)->text(); }
    // setText sends no key events, so it gets past the key filter. Tests use it to put in values
    // that could not be typed.
    static void SetBox(QWidget* w, int i, const QString& text) { Box(w, i)->setText(text); }

    // Members are built before SetUp and destroyed after TearDown, so the recorder and the
    // scripted message service outlive the dialogs deleted there.
    ScaleRecordingMainScreen main;
    ScopedDialogService dialogs;
};

// One deviating run: `count` seconds at 60 against an ideal of 45 from 09:00:00, on logger data.
void LoadDeviatingTrip(int count)
{
    // Thirty seconds of standstill, which the threshold of 20 rules out, so the deviating run is
    // the sole source of hits.
    std::vector<int> speeds(30, 0);
    std::vector<double> ideal(30, 0);
    for (int i = 0; i < count; ++i) {
        // Offset 5 places the first deviating second at 09:00:05 on a page that begins at
        // 09:00:00. count may be at most 25, as the lists hold 30 seconds. Each filled second
        // deviates by 60 - 45 = 15.
        speeds[size_t(5 + i)] = 60;
        ideal[size_t(5 + i)] = 45;
    }
    TheTrip() = Trip(100, {Page(At(1, 9, 0, 0), speeds, ideal, std::vector<qint16>(30, 0))});
}

} // namespace

TEST_F(SearchDialogTest, KeyFilterAndRefusedCriteriaPutTheFocusInTheBox)
{
    LoadDeviatingTrip(3);
    DialogFind* w = Open<DialogFind>("DialogFind");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("急加速・急減速を検索"));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Box(w, 0)->text(), QStringLiteral("20"));
    EXPECT_EQ(Box(w, 3)->text(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(Box(w, 3)->isEnabled());

    SetBox(w, 0, QString());
    // '.' and '/' come just before '0' in the character table and ':' just after '9', so the
    // filter is tried right at both ends of the digit range. The time box below lets the colon
    // through.
    QTest::keyClicks(Box(w, 0), QStringLiteral("a./:1"));
    EXPECT_EQ(Box(w, 0)->text(), QStringLiteral("1"));
    // The start-time box can be used only once this option is chosen. It stays chosen for the loop
    // below, so box 3 is checked there as well.
    Button(w, QStringLiteral("optSearch_1"))->click();
    ASSERT_TRUE(Box(w, 3)->isEnabled());
    SetBox(w, 3, QString());
    QTest::keyClicks(Box(w, 3), QStringLiteral("1x2:3"));
    EXPECT_EQ(Box(w, 3)->text(), QStringLiteral("12:3"));

    const struct {
        int box;
        const char* text;
    } refused[] = {{0, "0"}, {0, ""}, {0, "141"}, {1, "61"}, {2, "0"}, {3, "25:00:00"}};
    for (const auto& r : refused) {
        // Every box gets a valid value before one is spoiled, so the refusal and the focus can be
        // traced to that single box.
        SetBox(w, 0, QStringLiteral("20"));
        SetBox(w, 1, QStringLiteral("1"));
        SetBox(w, 2, QStringLiteral("10"));
        SetBox(w, 3, QStringLiteral("00:00:00"));
        SetBox(w, r.box, QString::fromLatin1(r.text));
        // The focus is parked on another button first; otherwise the box might still hold it from
        // before and the check below would prove nothing.
        w->findChild<QPushButton*>(QStringLiteral("cmdExit"))->setFocus();
        dialogs->entries.clear();
        Button(w, QStringLiteral("cmdSearch_0"))->click();
        ASSERT_EQ(dialogs->entries.size(), 1) << r.text;
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("検索条件エラー"));
        EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("検索条件に不正があります。"));
        EXPECT_TRUE(Box(w, r.box)->hasFocus()) << r.box << " " << r.text;
        // Just the placeholder: refused criteria produce no hits, and the check after the loop
        // shows that the main screen's cursor was not moved either.
        EXPECT_EQ(w->HitList().size(), 1u);
    }
    EXPECT_TRUE(main.cursorMoves.isEmpty());
}

TEST_F(SearchDialogTest, KairiStepsThroughHitsAndDrivesTheMap)
{
    LoadDeviatingTrip(20);
    RecordingMap map;
    // The map must be registered before the dialog opens, because the dialog already sets the
    // ideal speed item and redraws the strip while loading.
    WindowRegistry::Register(RouteMapFormName(), &map);
    DialogKairi* w = Open<DialogKairi>("DialogKairi");
    ASSERT_TRUE(w);
    // At load the strip shows the ideal speed.
    EXPECT_EQ(map.calls, QStringList{QStringLiteral("strip 1")});
    EXPECT_EQ(Box(w, 1)->text(), QStringLiteral("10"));   // KairiHaba's default
    EXPECT_EQ(w->Marker(), QString());
    map.calls.clear();

    // The run deviates by exactly 15, so a width of 15 still finds all 20 seconds, while 16
    // further down finds none.
    SetBox(w, 1, QStringLiteral("15"));
    Button(w, QStringLiteral("cmdSearch_0"))->click();
    ASSERT_EQ(w->HitList().size(), 21u);
    // The map gets the width and threshold first, then its old marks are cleared and the new ones
    // drawn. 20 is the untouched value of box 0.
    EXPECT_EQ(map.calls, (QStringList{QStringLiteral("haba 15"), QStringLiteral("davidoru 20"), QStringLiteral("clear"),
                                      QStringLiteral("marks")}));
    EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("FindSettings"), QStringLiteral("KairiHaba"), QString()),
              QStringLiteral("15"));
    EXPECT_EQ(w->Marker(), QStringLiteral("1"));
    EXPECT_EQ(Text(w, QStringLiteral("lblTime_0")), QStringLiteral("09:00:05"));
    EXPECT_EQ(Text(w, QStringLiteral("lblResultSpeed_0")), QStringLiteral("60"));
    EXPECT_EQ(Text(w, QStringLiteral("lblResultSpeed_1")), QStringLiteral("15"));
    EXPECT_EQ(w->ResultFrame()->title(), QStringLiteral("検索結果 1/20"));
    EXPECT_EQ(main.cursorMoves, QList<QDateTime>{At(1, 9, 0, 5)});
    EXPECT_FALSE(Button(w, QStringLiteral("cmdSearch_1"))->isEnabled());
    EXPECT_TRUE(Button(w, QStringLiteral("cmdSearch_2"))->isEnabled());

    // Clear blanks the panel and keeps the hits: stepping goes on over the old list.
    w->Clear();
    EXPECT_EQ(w->ResultFrame()->title(), QStringLiteral("検索結果"));
    // Nineteen steps lead from hit 1 to hit 20, which shows that Clear kept the position too. The
    // last hit is at 09:00:05 plus 19 seconds, or 09:00:24.
    for (int i = 0; i < 19; ++i)
        Button(w, QStringLiteral("cmdSearch_2"))->click();
    EXPECT_EQ(w->ResultFrame()->title(), QStringLiteral("検索結果 20/20"));
    EXPECT_EQ(main.cursorMoves.last(), At(1, 9, 0, 24));
    EXPECT_TRUE(Button(w, QStringLiteral("cmdSearch_1"))->isEnabled());
    EXPECT_FALSE(Button(w, QStringLiteral("cmdSearch_2"))->isEnabled());

    // A search that finds nothing keeps the stored width and still redraws the marks.
    map.calls.clear();
    SetBox(w, 1, QStringLiteral("16"));
    // The answer is queued before the click, since the question is asked and answered while the
    // click is being handled.
    dialogs->yesNoAnswers = {true};
    Button(w, QStringLiteral("cmdSearch_0"))->click();
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("データ未検出"));
    EXPECT_EQ(dialogs->entries[0].text,
              QStringLiteral("検索条件で指定したデータは検出されませんでした。\r\n条件を変えて検索しますか？"));
    EXPECT_EQ(map.calls, (QStringList{QStringLiteral("haba 16"), QStringLiteral("davidoru 20"), QStringLiteral("clear"),
                                      QStringLiteral("marks")}));
    EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("FindSettings"), QStringLiteral("KairiHaba"), QString()),
              QStringLiteral("15"));
    EXPECT_TRUE(WindowRegistry::Find(QStringLiteral("DialogKairi")));   // Yes: stays for new criteria
    EXPECT_EQ(w->HitList().size(), 1u);

    // Closing removes the marks and gives the strip item back its former state.
    map.calls.clear();
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion
    // without touching w again.
    QPointer<DialogKairi> guard(w);
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(WindowRegistry::Find(QStringLiteral("DialogKairi")));
    // Width 0 followed by clear and redraw takes the marks off. "strip 0" shows the item was set
    // back to unchecked, its state before the dialog opened, ahead of the redraw.
    EXPECT_EQ(map.calls, (QStringList{QStringLiteral("haba 0"), QStringLiteral("clear"), QStringLiteral("marks"),
                                      QStringLiteral("strip 0")}));
    EXPECT_FALSE(map.ideal);
    // Closing removes the dialog from the registry at once but leaves the deletion to a posted
    // event. No event loop runs here, so the event has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // The map is a local object that dies at the end of this body, before TearDown, so its entry
    // must be taken out while it still exists.
    WindowRegistry::Unregister(RouteMapFormName());
}

TEST_F(SearchDialogTest, OneHitKeepsNavigationDisabledAndNoAnswerCloses)
{
    LoadDeviatingTrip(1);
    // No route map is registered in this test, so it also covers the dialog searching and closing
    // without one.
    DialogKairi* w = Open<DialogKairi>("DialogKairi");
    ASSERT_TRUE(w);
    Button(w, QStringLiteral("cmdSearch_0"))->click();
    ASSERT_EQ(w->HitList().size(), 2u);
    EXPECT_FALSE(Button(w, QStringLiteral("cmdSearch_1"))->isEnabled());
    EXPECT_FALSE(Button(w, QStringLiteral("cmdSearch_2"))->isEnabled());
    EXPECT_FALSE(Button(w, QStringLiteral("cmdDrvPlayer"))->isEnabled());   // no player installed

    // Nothing found and No: the dialog closes.
    SetBox(w, 0, QStringLiteral("61"));
    dialogs->yesNoAnswers = {false};
    Button(w, QStringLiteral("cmdSearch_0"))->click();
    EXPECT_FALSE(WindowRegistry::Find(QStringLiteral("DialogKairi")));
}

TEST_F(SearchDialogTest, ZoomWithoutATripDoesNothingAndWithOneSetsBothScales)
{
    DialogKairi* w = Open<DialogKairi>("DialogKairi");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->findChild<QComboBox*>(QStringLiteral("cmbTimeScale"))->currentText(), QStringLiteral("12時間"));
    // SetUp emptied the trip, so the button must neither pass on a scale nor set the marker.
    Button(w, QStringLiteral("cmdScale"))->click();
    EXPECT_TRUE(main.scales.isEmpty());
    EXPECT_EQ(w->Marker(), QString());
    delete w;

    LoadDeviatingTrip(1);
    RecordingMap map;
    WindowRegistry::Register(RouteMapFormName(), &map);
    DialogFind* f = Open<DialogFind>("DialogFind");
    ASSERT_TRUE(f);
    auto* scale = f->findChild<QComboBox*>(QStringLiteral("cmbTimeScale"));
    EXPECT_EQ(scale->count(), 9);
    scale->setCurrentIndex(5);   // "1時間"
    Button(f, QStringLiteral("cmdScale"))->click();
    // The combo box index goes unchanged to the main screen and the map. The marker becomes 1
    // although no search was made, so zooming sets it by itself.
    EXPECT_EQ(main.scales, QList<int>{5});
    EXPECT_EQ(map.calls, QStringList{QStringLiteral("scale 5")});
    EXPECT_EQ(f->Marker(), QStringLiteral("1"));
    WindowRegistry::Unregister(RouteMapFormName());
}

TEST_F(SearchDialogTest, FindListsCardHitsOneARowAndLoggerHitsJoined)
{
    // A rise of 5 km/h a second over three seconds from 40: three qualifying comparisons.
    std::vector<int> speeds = {40, 40, 45, 50, 55, 55, 55, 55, 40, 40};
    TheTrip() = Trip(0, {Page(At(1, 9, 0, 0), speeds)});
    DialogFind* w = Open<DialogFind>("DialogFind");
    ASSERT_TRUE(w);
    SetBox(w, 1, QStringLiteral("1"));
    SetBox(w, 2, QStringLiteral("5"));
    Button(w, QStringLiteral("cmdSearch_0"))->click();
    auto* grid = w->findChild<QTableWidget*>(QStringLiteral("flxSpeed"));
    // Card data: each qualifying second a hit of one row; the drop of 15 a fourth hit.
    ASSERT_EQ(w->HitList().size(), 5u);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("09:00:01 → 09:00:02"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("40 → 45"));
    // Three steps lead from the first rise to the drop, the fourth hit. Its change is 40 - 55 =
    // -15, and a decrease is shown in red.
    for (int i = 0; i < 3; ++i)
        Button(w, QStringLiteral("cmdSearch_2"))->click();
    EXPECT_EQ(Text(w, QStringLiteral("lblResultSpeed_2")), QStringLiteral("-15"));
    EXPECT_EQ(Text(w, QStringLiteral("lblResultSpeed_0")), QStringLiteral("55"));
    EXPECT_EQ(Text(w, QStringLiteral("lblResultSpeed_1")), QStringLiteral("40"));
    EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("lblResultSpeed_2"))->styleSheet().contains(QStringLiteral("255, 0, 0")));
    EXPECT_EQ(Text(w, QStringLiteral("lblTime_2")), QStringLiteral("1秒"));
    delete w;

    // Logger data: the three seconds joined into one hit of three rows, a second apart.
    TheTrip() = Trip(100, {Page(At(1, 9, 0, 0), speeds, {}, std::vector<qint16>(10, 0))});
    w = Open<DialogFind>("DialogFind");
    ASSERT_TRUE(w);
    SetBox(w, 1, QStringLiteral("1"));
    SetBox(w, 2, QStringLiteral("5"));
    Button(w, QStringLiteral("cmdSearch_0"))->click();
    ASSERT_GE(w->HitList().size(), 2u);
    grid = w->findChild<QTableWidget*>(QStringLiteral("flxSpeed"));
    // The joined hit runs from 09:00:01 to 09:00:04, and each row covers one interval of a second.
    // Row 2, the third, is therefore :03 to :04 with 50 → 55.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(Text(w, QStringLiteral("lblTime_0")), QStringLiteral("09:00:01"));
    EXPECT_EQ(Text(w, QStringLiteral("lblTime_1")), QStringLiteral("09:00:04"));
    EXPECT_EQ(Text(w, QStringLiteral("lblTime_2")), QStringLiteral("3秒"));
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("09:00:03 → 09:00:04"));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("50 → 55"));
    EXPECT_EQ(grid->item(2, 2)->text(), QStringLiteral("5"));
    EXPECT_EQ(main.cursorMoves.last(), At(1, 9, 0, 4));   // the cursor on the hit's end

    // The grid keeps the interval the hits were searched with after the box changes.
    SetBox(w, 1, QStringLiteral("9"));
    // Stepping on and back makes the dialog fill the grid again. The first row still spans one
    // second, not the 9 now in the box.
    Button(w, QStringLiteral("cmdSearch_2"))->click();
    Button(w, QStringLiteral("cmdSearch_1"))->click();
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("09:00:01 → 09:00:02"));

    // The player starts at the hit's beginning.
    TheConfig().DvrPlayerAvailable = true;
    SetBox(w, 1, QStringLiteral("1"));
    Button(w, QStringLiteral("cmdSearch_0"))->click();
    ASSERT_TRUE(Button(w, QStringLiteral("cmdDrvPlayer"))->isEnabled());
    Button(w, QStringLiteral("cmdDrvPlayer"))->click();
    // The player gets 09:00:01, the start of the hit, whereas the cursor was placed on its end at
    // 09:00:04.
    EXPECT_EQ(main.players, QStringList{QStringLiteral("2023/05/01 09:00:01")});
}

TEST_F(SearchDialogTest, TeisiShowsOkAndNgAndRefusesAnInvalidTime)
{
    TheTrip() = Trip(100, {Page(At(1, 9, 0, 0), {0})});
    for (const auto& [when, code] : std::vector<std::pair<QDateTime, int>>{{At(1, 9, 0, 0), 107}, {At(1, 11, 0, 0), 108}}) {
        EventData e;
        e.Date = when;
        e.EventNo = code;
        TheTrip().TripEvents.push_back(e);
    }
    DialogTeisi* w = Open<DialogTeisi>("DialogTeisi");
    ASSERT_TRUE(w);
    EXPECT_TRUE(Button(w, QStringLiteral("OptMode_2"))->isChecked());
    Button(w, QStringLiteral("cmdSearch_0"))->click();
    ASSERT_EQ(w->HitList().size(), 3u);
    auto* ok = w->findChild<QLabel*>(QStringLiteral("lblTeisi_0"));
    auto* ng = w->findChild<QLabel*>(QStringLiteral("lblTeisi_1"));
    // isVisible is true only when the window itself is shown, so this relies on Open having called
    // show. The first hit has code 107 and shows the OK label; the next, 108, swaps it for the NG
    // one.
    EXPECT_TRUE(ok->isVisible());
    EXPECT_FALSE(ng->isVisible());
    Button(w, QStringLiteral("cmdSearch_2"))->click();
    EXPECT_FALSE(ok->isVisible());
    EXPECT_TRUE(ng->isVisible());
    EXPECT_EQ(ng->text(), QStringLiteral("一時停止NG"));
    EXPECT_EQ(Text(w, QStringLiteral("lblTime_0")), QStringLiteral("11:00:00"));
    EXPECT_EQ(w->ResultFrame()->title(), QStringLiteral("検索結果 2/2"));
    EXPECT_EQ(w->Marker(), QString());   // this dialog keeps no marker

    Button(w, QStringLiteral("OptMode_0"))->click();
    // Chooses the search from a start time, so that box 2 is read and its invalid 99:99 is
    // refused.
    Button(w, QStringLiteral("optSearch_1"))->click();
    SetBox(w, 2, QStringLiteral("99:99"));
    dialogs->entries.clear();
    Button(w, QStringLiteral("cmdSearch_0"))->click();
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("検索条件に不正があります。"));
    EXPECT_TRUE(Box(w, 2)->hasFocus());
    // The two hits of the earlier search are gone after the refusal, leaving the placeholder, so
    // stepping cannot go on over results that no longer match the criteria.
    EXPECT_EQ(w->HitList().size(), 1u);
}
