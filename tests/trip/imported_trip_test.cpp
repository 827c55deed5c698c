// Generated cards imported through the import pipeline into a fresh database, then loaded back
// by the analysis program's loader: the speeds, engine speeds, positions, events and roll calls
// of every second against what the generator wrote.
#include "fixtures/CardGenerator.h"
#include "imported_card_support.h"
#include "trip/TripLoader.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace {

QString Text(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

struct EventKey {
    int Code;
    QString Time;
    bool operator==(const EventKey&) const = default;
};

void PrintTo(const EventKey& e, std::ostream* os)
{
    *os << e.Code << '@' << e.Time.toStdString();
}

struct KindCase {
    int Kind;
    int Days;
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << "kind " << c.Kind << ", " << c.Days << " days";
}

using ImportedTripTest = ImportedCardTest<KindCase>;

// The loaded sample of a wall time: page and 1-based index, or page 0 when no page holds it.
std::pair<size_t, qsizetype> SampleOf(const TripRecords& trip, const QDateTime& t)
{
    for (size_t p = 1; p < trip.OpDataPages.size(); ++p) {
        const OpDataPage& page = trip.OpDataPages[p];
        if (WallSecondsBetween(page.PageStart, t) >= 0 && WallSecondsBetween(t, page.PageEnd) >= 0)
            return {p, WallSecondsBetween(page.PageStart, t) + 1};
    }
    return {0, 0};
}

TEST_P(ImportedTripTest, LoadsWhatTheGeneratorWrote)
{
    const KindCase c = GetParam();
    QTemporaryDir work;
    const cardgen::Written w = cardgen::WriteCardFolder(cardgen::DemoScript(c.Kind, c.Days), work.path());
    ASSERT_EQ(w.Pages, c.Days);
    QStringList records;
    const std::vector<qint32> ids = ImportWorkFolder(db, work.path(), c.Kind, records);
    ASSERT_EQ(records.value(records.size() - 1), QStringLiteral("I")) << records.join(u'|').toStdString();
    // Card and verification data each make one trip of the whole drive.
    ASSERT_EQ(ids.size(), 1u);

    TripRecords trip;
    ClearOpData(trip);
    trip.General.ID = ids[0];
    TripLoadSettings settings;
    settings.HasTenko = true;
    settings.HasMileage = true;
    QString error;
    ASSERT_TRUE(LoadOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords, &error))
        << error.toStdString();
    EXPECT_TRUE(dialogs->entries.isEmpty());
    EXPECT_EQ(trip.General.flgOrvane, c.Kind);
    EXPECT_EQ(Text(trip.General.StartTime), Text(w.Start));
    EXPECT_EQ(Text(trip.General.EndTime), Text(w.End));

    // One page per calendar day, from the first recorded second to the last.
    ASSERT_EQ(Ubound(trip.OpDataPages), w.Pages);
    EXPECT_EQ(Text(trip.OpDataPages[1].PageStart), Text(w.Start));
    EXPECT_EQ(Text(trip.OpDataPages[size_t(w.Pages)].PageEnd), Text(w.End));
    for (size_t p = 1; p < trip.OpDataPages.size(); ++p) {
        const OpDataPage& page = trip.OpDataPages[p];
        ASSERT_EQ(Ubound(page.Speed), WallSecondsBetween(page.PageStart, page.PageEnd) + 1) << "page " << p;
        if (c.Kind != 90) {
            ASSERT_EQ(page.Revolution.size(), page.Speed.size()) << "page " << p;
        } else {
            // No load information: no load-rate strip, as the import reads it, not a full load.
            EXPECT_EQ(std::count(page.LoadRateStrip.begin(), page.LoadRateStrip.end(), 0),
                      qsizetype(page.LoadRateStrip.size())) << "page " << p;
        }
    }

    // Speeds and engine speeds of every recorded second. Over a recorder-off gap the card readers
    // hold the values from before it, the record closing the gap included, so that second is left
    // out; the seconds of the gap were never recorded and are not compared either. Verification
    // data carries speeds alone (tenths of km/h, which round back to the generator's km/h).
    for (size_t i = 0; i < w.Samples.size(); ++i) {
        const cardgen::Sample& s = w.Samples[i];
        const bool resumed = i > 0 && w.Samples[i - 1].Time.secsTo(s.Time) != 1;
        if (resumed && c.Kind != 90)
            continue;
        const auto [p, k] = SampleOf(trip, s.Time);
        ASSERT_GT(p, 0u) << Text(s.Time).toStdString();
        const OpDataPage& page = trip.OpDataPages[p];
        ASSERT_EQ(page.Speed[size_t(k)], s.Speed) << Text(s.Time).toStdString();
        if (c.Kind != 90) {
            ASSERT_EQ(page.Revolution[size_t(k)], s.Revolution) << Text(s.Time).toStdString();
        }
    }

    // Card positions are kept one per 10 seconds of the page, as the route file has them; the
    // loader's clean-up replaces only fixes without a position or heading, which the generator
    // never writes, so every route point comes back as written.
    if (c.Kind != 90) {
        for (const cardgen::RoutePoint& r : w.Route) {
            const auto [p, k] = SampleOf(trip, r.Time);
            ASSERT_GT(p, 0u) << Text(r.Time).toStdString();
            const OpDataPage& page = trip.OpDataPages[p];
            const auto slot = size_t((k - 1) / 10 + 1);
            ASSERT_LT(slot, page.Latitude.size()) << Text(r.Time).toStdString();
            ASSERT_EQ(page.Latitude[slot], r.Latitude) << Text(r.Time).toStdString();
            ASSERT_EQ(page.Longitude[slot], r.Longitude) << Text(r.Time).toStdString();
            ASSERT_EQ(page.Direction[slot], r.Heading) << Text(r.Time).toStdString();
        }
    }

    // The events the card's files hold: its event file, its toll passages (event 62) and roll
    // calls (44). Verification data has no event file; its reader makes the log-on and the end
    // of the record. None of them falls on the log-on's second and every rest end follows its
    // start, so the loader's pairing keeps them all. The import adds events of its own (idling,
    // sudden acceleration and the like), left out here; events of one second are compared
    // without regard to their order.
    std::vector<EventKey> expected;
    if (c.Kind == 90) {
        expected = {{1, Text(w.Start)}, {3, Text(w.End)}};
    } else {
        for (const cardgen::EventLine& e : w.Events)
            expected.push_back({e.Code, Text(e.Time)});
        for (const cardgen::TollLine& t : w.Tolls)
            expected.push_back({62, Text(t.Time)});
        for (const cardgen::CallLine& r : w.Calls)
            expected.push_back({44, Text(r.Time)});
    }
    std::set<int> written;
    for (const EventKey& e : expected)
        written.insert(e.Code);
    std::vector<EventKey> loaded;
    for (size_t i = 1; i < trip.TripEvents.size(); ++i)
        if (written.count(trip.TripEvents[i].EventNo))
            loaded.push_back({trip.TripEvents[i].EventNo, Text(trip.TripEvents[i].Date)});
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded.front(), (EventKey{1, Text(w.Start)}));
    auto byTime = [](const EventKey& a, const EventKey& b) { return std::tie(a.Time, a.Code) < std::tie(b.Time, b.Code); };
    std::sort(expected.begin(), expected.end(), byTime);
    std::sort(loaded.begin(), loaded.end(), byTime);
    EXPECT_EQ(loaded, expected);

    // The roll calls with their answers, against the driver's slot.
    const std::vector<cardgen::CallLine> noCalls;
    const std::vector<cardgen::CallLine>& calls = c.Kind == 90 ? noCalls : w.Calls;
    if (c.Kind != 90) {
        ASSERT_FALSE(calls.empty());
    }
    ASSERT_EQ(Ubound(trip.TenkoRecords), qsizetype(calls.size()));
    for (size_t i = 0; i < calls.size(); ++i) {
        const cardgen::CallLine& call = calls[i];
        const TenkoData& r = trip.TenkoRecords[i + 1];
        SCOPED_TRACE(Text(call.Time).toStdString());
        EXPECT_EQ(Text(r.RCDate), Text(call.Time));
        EXPECT_EQ(r.TenkoID, call.TenkoID);
        EXPECT_EQ(r.EventSeqNo, call.SeqNo);
        EXPECT_EQ(r.DriverSlot, 0);
        EXPECT_EQ(r.Latitude, call.Latitude);
        EXPECT_EQ(r.Longitude, call.Longitude);
        EXPECT_EQ(r.AlclAns, call.Alcohol);
        EXPECT_EQ(r.ReverseFlg, call.Reverse);
        std::vector<std::pair<int, int>> answers;
        for (size_t a = 1; a < r.Answers.size(); ++a)
            answers.emplace_back(r.Answers[a].SeqNo, r.Answers[a].Ans);
        EXPECT_EQ(answers, call.Answers);
    }
}

INSTANTIATE_TEST_SUITE_P(GeneratedCards, ImportedTripTest,
                         ::testing::Values(KindCase{0, 3}, KindCase{1, 3}, KindCase{90, 3}),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             return "Kind" + std::to_string(info.param.Kind);
                         });

} // namespace
