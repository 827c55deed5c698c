#include "proptest/ReaderDamageCheck.h"

#include "proptest/CardTruth.h"

#include "core/Coordinates.h"
#include "server/calc/CalcData.h"
#include "server/readers/CardReaders.h"
#include "server/readers/GpsLoggerHeader.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <sstream>

namespace proptest {

const char* CheckName(Check c)
{
    switch (c) {
    case Check::Accepted: return "Accepted";
    case Check::Kept: return "Kept";
    case Check::RouteKept: return "RouteKept";
    case Check::NoFalseCut: return "NoFalseCut";
    case Check::DistanceTwin: return "DistanceTwin";
    case Check::FuelTwin: return "FuelTwin";
    case Check::DriveTwin: return "DriveTwin";
    case Check::WaitingTwin: return "WaitingTwin";
    case Check::StateDistanceTwin: return "StateDistanceTwin";
    case Check::FuelBound: return "FuelBound";
    case Check::DistanceAgrees: return "DistanceAgrees";
    case Check::DriveAgrees: return "DriveAgrees";
    case Check::MaxSpeedAgrees: return "MaxSpeedAgrees";
    case Check::BandsAgree: return "BandsAgree";
    case Check::FuelAgrees: return "FuelAgrees";
    case Check::StatesKept: return "StatesKept";
    case Check::StatesAgree: return "StatesAgree";
    case Check::DistanceTruth: return "DistanceTruth";
    case Check::FuelTruth: return "FuelTruth";
    case Check::DriveTruth: return "DriveTruth";
    case Check::WaitingTruth: return "WaitingTruth";
    case Check::StateDistanceTruth: return "StateDistanceTruth";
    case Check::UnknownTruth: return "UnknownTruth";
    case Check::MaxSpeedTruth: return "MaxSpeedTruth";
    case Check::MaxRevTruth: return "MaxRevTruth";
    case Check::BandsTruth: return "BandsTruth";
    case Check::IdlingTruth: return "IdlingTruth";
    case Check::StatesTruth: return "StatesTruth";
    case Check::EventsTruth: return "EventsTruth";
    case Check::TollsTruth: return "TollsTruth";
    case Check::CallsTruth: return "CallsTruth";
    case Check::CutTold: return "CutTold";
    case Check::DamageTold: return "DamageTold";
    case Check::HoleTold: return "HoleTold";
    case Check::NothingTold: return "NothingTold";
    }
    return "?";
}

const std::vector<Check>& AllChecks()
{
    static const std::vector<Check> all = {
        Check::Accepted, Check::Kept, Check::RouteKept, Check::NoFalseCut, Check::DistanceTwin,
        Check::FuelTwin, Check::DriveTwin, Check::WaitingTwin, Check::StateDistanceTwin, Check::FuelBound,
        Check::DistanceAgrees, Check::DriveAgrees, Check::MaxSpeedAgrees, Check::BandsAgree, Check::FuelAgrees,
        Check::StatesKept, Check::StatesAgree, Check::DistanceTruth, Check::FuelTruth, Check::DriveTruth,
        Check::WaitingTruth, Check::StateDistanceTruth, Check::UnknownTruth, Check::MaxSpeedTruth,
        Check::MaxRevTruth, Check::BandsTruth, Check::IdlingTruth, Check::StatesTruth, Check::EventsTruth,
        Check::TollsTruth, Check::CallsTruth, Check::CutTold, Check::DamageTold, Check::HoleTold,
        Check::NothingTold};
    return all;
}

namespace {
void QuietScratchSettings()
{
    // The readers write back settings they find missing: into a scratch folder, never the user's.
    static QTemporaryDir settings;
    static const bool quiet = [] {
        SetReaderLogSink([](int32_t, const QString&) {});
        if (qEnvironmentVariableIsEmpty("ZZ_SETTINGS_DIR"))
            qputenv("ZZ_SETTINGS_DIR", settings.path().toUtf8());
        return true;
    }();
    (void)quiet;
}
} // namespace

// Which events the readers keep: nothing before the first logon, nor in a logon's own second unless a pair keeps it;
// an end pairs with the first start of its kind since the logon or the last pair's end and keeps
// it; a start no end pairs so, and an end without a start, are dropped.
std::vector<bool> KeptEvents(const std::vector<cardgen::EventLine>& ev)
{
    std::vector<bool> kept(ev.size(), false);
    size_t p = 0;
    bool logon = false;
    QDateTime logonTime;
    for (size_t b = 0; b < ev.size(); ++b) {
        const int code = ev[b].Code;
        if (code == 1) {
            logon = true;
            logonTime = ev[b].Time;
            kept[b] = true;
            p = b;
            continue;
        }
        if (!logon || ev[b].Time == logonTime || (code >= 7 && code <= 17 && code % 2 == 1))
            continue;
        if (code < 8 || code > 18 || code % 2 != 0) {
            kept[b] = true;
            continue;
        }
        for (size_t k = p; k < b; ++k)
            if (ev[k].Code == code - 1) {
                kept[k] = kept[b] = true;
                p = b + 1;
                break;
            }
    }
    return kept;
}

Read ReadLogger(const QString& folder)
{
    return ReadLogger(folder, ServerConfig{});
}

Read ReadLogger(const QString& folder, const ServerConfig& config)
{
    QuietScratchSettings();
    Read out;
    ReadRequest& r = out.Trip.Request;
    r.Folder = folder;
    r.DataKind = 100;
    r.TruckID = 101;
    r.Drivers[0].DriverID = 201;
    int noData = 0;
    ServerTrip& t = out.Trip;
    out.Ok = ReadMtkHeader(r, config, out.Message, noData) &&
             ReadEventData(r, config, t.Events, t.Calls, t.Collections, t.Disposals, t.Warnings, out.Message) &&
             ReadOpData(r, config, t.Pages, t.Events, t.Warnings, out.Message, noData) &&
             CalcData(config, r, t.Pages, t.Events, out.Message);
    return out;
}

Read ReadCard(const QString& folder, int kind)
{
    QuietScratchSettings();
    Read out;
    const ServerConfig config;
    ReadRequest& r = out.Trip.Request;
    r.Folder = folder;
    r.DataKind = kind;
    r.TruckID = 101;
    r.Drivers[0].DriverID = 201;
    int noData = 0;
    CheckOrvane(r);
    ServerTrip& t = out.Trip;
    out.Ok = ReadHeader(r, out.Message) &&
             ReadEventData(r, config, t.Events, t.Calls, t.Collections, t.Disposals, t.Warnings, out.Message) &&
             ReadOpData(r, config, t.Pages, t.Events, t.Warnings, out.Message, noData) &&
             CalcData(config, r, t.Pages, t.Events, out.Message);
    return out;
}

namespace {

constexpr double kCounterKm = 0.1;        // the distance counter's step
constexpr double kMaxBurnMlPerSecond = 30;  // above what any truck's engine burns (108 L/h)
constexpr int64_t kLoggerReach = 5;         // seconds each way the logger's speed clean-up looks
constexpr int64_t kLoggerBlip = 29;         // the most slow seconds its clean-up drops as a blip

// One registered second of a trip, by wall second.
struct Second {
    int Coverage = cover::Unknown;
    int Speed = 0;
    int Revolution = 0;
    bool RevolutionUnknown = false;   // registered 0, the engine's speed not known
    int32_t Fuel = 0;
    const SamplePage* Page = nullptr;
    int Index = 0;
};

// The seconds of every page of every operation, by wall second.
std::map<int64_t, Second> Seconds(const ServerTrip& trip)
{
    std::map<int64_t, Second> out;
    for (const OperationDay& op : trip.Request.Ops)
        for (int p = op.FirstPage; p >= 1 && p <= op.LastPage && size_t(p) < trip.Pages.size(); ++p) {
            const SamplePage& pg = trip.Pages[size_t(p)];
            const int64_t start = WallSeconds(pg.RecStart);
            for (int i = 1; i <= pg.seconds(); ++i) {
                Second s;
                s.Coverage = size_t(i) < pg.Coverage.size() ? pg.Coverage[size_t(i)] : cover::Unknown;
                s.Speed = pg.Speed[size_t(i)];
                s.Revolution = pg.Revolution[size_t(i)];
                s.RevolutionUnknown = size_t(i) < pg.RevolutionUnknown.size() && pg.RevolutionUnknown[size_t(i)] != 0;
                s.Fuel = size_t(i) < pg.AccFlow.size() ? pg.AccFlow[size_t(i)] : 0;
                s.Page = &pg;
                s.Index = i;
                out[start + i - 1] = s;
            }
        }
    return out;
}

struct Totals {
    double Distance = 0;   // km
    double Fuel = 0;       // L
    int64_t Drive = 0;
    int64_t Waiting = 0;
    int64_t Span = 0;
    int MaxSpeed = 0;
    double Bands = 0;
    int Trips = 0;
    std::array<double, 3> States{};   // km driven empty, on ordinary roads, on expressways (StateKm)
};

Totals TotalsOf(const ReadRequest& r)
{
    Totals t;
    for (const OperationDay& op : r.Ops) {
        t.Distance += op.Distance;
        t.Fuel += op.AccFlow;
        t.Drive += op.DrvTime;
        t.Waiting += op.Waiting;
        t.Span += WallSeconds(op.EndTime) - WallSeconds(op.StartTime);
        t.MaxSpeed = std::max(t.MaxSpeed, op.MaxSpeed);
        t.Bands += op.Dist0 + op.Dist20 + op.Dist40 + op.Dist60 + op.Dist80;
        t.States[StateKm::Empty] += op.EmptyLoadDist;
        t.States[StateKm::Ordinary] += op.LowDist;
        t.States[StateKm::Expressway] += op.HighDist;
        ++t.Trips;
    }
    return t;
}

// Runs of consecutive seconds in a set.
int Runs(const std::set<int64_t>& s)
{
    int runs = 0;
    int64_t prev = INT64_MIN;
    for (int64_t t : s) {
        if (t != prev + 1)
            ++runs;
        prev = t;
    }
    return runs;
}

QString Time(int64_t t)
{
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

// Distance, driving time, maximum speed, bands and fuel against the registered seconds.
// `lostRuns`: the runs of seconds the damage touched (each may switch the distance between the
// counters and the speeds).
void Agreement(const std::map<int64_t, Second>& ds, const Totals& d, int kind, int lostRuns, std::vector<Finding>& out)
{
    double km = 0;
    int64_t moving = 0, engine = 0;
    int maxSpeed = 0, unknownRuns = 0, pauses = 0;
    double fuelMl = 0;
    int prevCoverage = cover::Recorded;
    const Second* prevRecorded = nullptr;
    for (const auto& [t, s] : ds) {
        const bool starts = s.Coverage != prevCoverage;
        prevCoverage = s.Coverage;
        if (s.Coverage == cover::Unknown) {
            unknownRuns += starts;
            prevRecorded = nullptr;
            continue;
        }
        if (s.Coverage != cover::Recorded) {
            pauses += starts;
            continue;
        }
        km += s.Speed / 3600.0;
        moving += s.Speed > 0;
        // A second whose engine speed is not known (no reading) may have burnt fuel all the same:
        // its counter, not its engine speed, tells.
        engine += s.Revolution > 0 || s.RevolutionUnknown;
        maxSpeed = std::max(maxSpeed, s.Speed);
        if (prevRecorded)
            fuelMl += double(s.Fuel) - double(prevRecorded->Fuel);
        prevRecorded = &s;
    }
    // The counters step by 0.1 km, and so may each change from the counters to the speeds and
    // back: at a hole and at damage, and for a ten-second counter at every pause of the
    // recorder (the slot around it takes the speeds' distance). A ten-second counter also leaves
    // up to ten seconds at each edge of a hole to the speeds. A logger's distance is the sum of
    // its speeds, kept in tenths of a km for each trip.
    // A kind-0 counter is taken within two counts of what the speeds drove since its last sound
    // value (its rounding), so each run the damage touched may leave two counts the registered
    // speeds do not hold: records dated early carry the counter ahead of their seconds onto a
    // stretch without records that the vehicle, moving on both sides, may have stood over (a
    // stop and start there drives less than a count). The counter is taken anew after each
    // hole, so each unknown run may leave those two counts too: a block dated in another's place
    // beside a hole carries a counter the vehicle moved over the hole, within the rounding.
    const double edge = kind == 1 ? 10 * maxSpeed / 3600.0 : 0;
    const int switches = (unknownRuns + lostRuns) * (kind == 0 ? 2 : 1) + (kind == 1 ? pauses : 0);
    const double kmTol = kind >= 100 ? kCounterKm * std::max(1, d.Trips) + 0.001 * km
                                     : kCounterKm * (1 + switches) + edge * unknownRuns + 0.01;
    if (std::abs(d.Distance - km) > kmTol)
        out.push_back({Check::DistanceAgrees, "distance " + std::to_string(d.Distance) + " km, the registered speeds drive " +
                                        std::to_string(km) + " km"});
    if (d.Drive != moving)
        out.push_back({Check::DriveAgrees, "driving " + std::to_string(d.Drive) + " s, " + std::to_string(moving) +
                                     " registered seconds move"});
    if (d.MaxSpeed != maxSpeed)
        out.push_back({Check::MaxSpeedAgrees, "maximum speed " + std::to_string(d.MaxSpeed) + ", the registered seconds' " +
                                        std::to_string(maxSpeed)});
    // The bands are worked out from the speeds themselves, so they hold what the speeds drive.
    if (std::abs(d.Bands - km) > 0.01 + 0.001 * km)
        out.push_back({Check::BandsAgree, "the speed bands hold " + std::to_string(d.Bands) + " km, the registered speeds drive " +
                                    std::to_string(km) + " km"});
    if (d.Fuel * 1000 > kMaxBurnMlPerSecond * double(engine) + 10)
        out.push_back({Check::FuelBound, "fuel " + std::to_string(d.Fuel) + " L over " + std::to_string(engine) +
                                   " seconds of the engine running"});
    if (std::abs(d.Fuel * 1000 - fuelMl) > 2 + 0.0001 * fuelMl)
        out.push_back({Check::FuelAgrees, "fuel " + std::to_string(d.Fuel) + " L, the registered counters burn " +
                                    std::to_string(fuelMl / 1000) + " L"});
}


class Checker {
public:
    Checker(const cardgen::Written& w, const Read& twin, const Read& damaged, const carddamage::Touched& x)
        : w_(w), twin_(twin), d_(damaged), x_(x)
    {
    }

    std::vector<Finding> run()
    {
        if (!twin_.Ok) {
            fail(Check::Accepted, "the intact card was refused: " + twin_.Message.toStdString());
            return out_;
        }
        if (!d_.Ok) {
            if (!x_.Refusable)
                fail(Check::Accepted, "refused: " + d_.Message.toStdString());
            return out_;
        }
        ds_ = Seconds(d_.Trip);
        ts_ = Seconds(twin_.Trip);
        const Totals d = TotalsOf(d_.Trip.Request), t = TotalsOf(twin_.Trip.Request);
        const std::set<int64_t> pauses = PausesBesideDamage(w_, x_);
        for (int64_t s : UnknownSeconds(d_.Trip))
            pausesUnknown_ += pauses.count(s);
        kept();
        routeKept();
        noFalseCut();
        twin(d, t);
        // The same against what the generator made, and the figures only it knows.
        const Truth truth = TruthOf(w_);
        Totals tt;
        tt.Distance = truth.DistanceKm;
        tt.Fuel = truth.FuelL;
        tt.Drive = truth.Drive;
        tt.Waiting = truth.Waiting;
        tt.Span = truth.Span;
        pauseKm_ = truth.PauseKm;
        pauseL_ = truth.PauseL;
        std::vector<cardgen::EventLine> ev;
        int64_t until = INT64_MAX;
        bool cutTold = false;
        if (EventsLeft(w_, x_, ev, until, cutTold)) {
            std::vector<int64_t> starts;
            for (const OperationDay& op : d_.Trip.Request.Ops)
                starts.push_back(WallSeconds(op.StartTime));
            // Toll and roll-call lines the damage changed may be listed or not.
            const size_t tolls = x_.TollsKept < 0 ? w_.Tolls.size() : size_t(x_.TollsKept);
            const size_t calls = x_.CallsKept < 0 ? w_.Calls.size() : size_t(x_.CallsKept);
            std::optional<bool> listed = tolls + calls > 0;
            if (tolls + calls == 0 && w_.Tolls.size() + w_.Calls.size() > 0)
                listed.reset();
            if (const auto km = StateDistancesOf(w_, ev, until, cutTold, listed, starts)) {
                statesKnown_ = true;
                tt.States = km->Km;
                stateSlack_ = km->Slack;
            }
        }
        twin(d, tt, true);
        CheckTruth(w_, truth, d_, x_, out_);
        agreement(d);
        states();
        // A card the damage left as the recorder wrote it (the twin itself among them).
        if (x_.Applied == 0)
            statesAgree();
        return out_;
    }

private:
    void fail(Check c, const std::string& text) { out_.push_back({c, text}); }

    void kept()
    {
        int missed = 0;
        std::ostringstream first;
        for (const cardgen::Sample& s : w_.Samples) {
            const int64_t t = WallSeconds(s.Time);
            if (x_.Seconds.count(t))
                continue;
            const auto it = ds_.find(t);
            const bool ok = it != ds_.end() && it->second.Coverage == cover::Recorded && it->second.Speed == s.Speed;
            if (!ok && missed++ == 0)
                first << Time(t).toStdString() << " (speed " << s.Speed << ") registered as "
                      << (it == ds_.end() ? std::string("outside the trip")
                                          : "coverage " + std::to_string(it->second.Coverage) + " speed " +
                                                std::to_string(it->second.Speed));
        }
        if (missed)
            fail(Check::Kept, std::to_string(missed) + " untouched records not registered at their second, first " +
                                  first.str());
    }

    // The position a trip holds for wall second t: its ten-second slot's (none outside its pages).
    static std::optional<std::pair<int32_t, int32_t>> PositionAt(const ServerTrip& trip, int64_t t)
    {
        for (const OperationDay& op : trip.Request.Ops)
            for (int p = op.FirstPage; p >= 1 && p <= op.LastPage && size_t(p) < trip.Pages.size(); ++p) {
                const SamplePage& pg = trip.Pages[size_t(p)];
                const int64_t start = WallSeconds(pg.RecStart);
                if (t < start || t > WallSeconds(pg.RecEnd))
                    continue;
                const size_t slot = size_t((t - start) / 10 + 1);
                if (slot >= pg.Latitude.size() || slot >= pg.Longitude.size())
                    return std::nullopt;
                return std::pair{pg.Latitude[slot], pg.Longitude[slot]};
            }
        return std::nullopt;
    }

    // A route record the damage left in place keeps its position however the file was cut after
    // it: a cut costs only what follows.
    void routeKept()
    {
        int missed = 0;
        std::string first;
        for (const cardgen::RoutePoint& p : w_.Route) {
            const int64_t t = WallSeconds(p.Time);
            if (x_.RouteSeconds.count(t))
                continue;
            const auto twin = PositionAt(twin_.Trip, t), damaged = PositionAt(d_.Trip, t);
            if (!twin || !damaged || *twin == *damaged)
                continue;
            if (missed++ == 0)
                first = Time(t).toStdString() + " at " + std::to_string(damaged->first) + "," +
                        std::to_string(damaged->second) + ", the twin's " + std::to_string(twin->first) + "," +
                        std::to_string(twin->second);
        }
        if (missed)
            fail(Check::RouteKept, std::to_string(missed) + " untouched route records not at the twin's position, first " + first);
    }

    void noFalseCut()
    {
        static const QRegularExpression re(QStringLiteral("([^\\s。、]+)が途中で切れています"));
        auto it = re.globalMatch(d_.Trip.Request.ReaderNotice);
        while (it.hasNext()) {
            const QString name = QDir::fromNativeSeparators(it.next().captured(1));
            bool damaged = false;
            for (const QSet<QString>* files : {&x_.CutFiles, &x_.MaybeCut})
                for (const QString& c : *files)
                    damaged = damaged || c.compare(name, Qt::CaseInsensitive) == 0;
            if (!damaged)
                fail(Check::NoFalseCut, "told as cut: " + name.toStdString() + " (notice: " +
                                            d_.Trip.Request.ReaderNotice.simplified().toStdString() + ")");
        }
    }

    // What the lost seconds held in the twin: distance (km), fuel (L), moving seconds, and of
    // those the ones records dated early left without a record.
    void lostHeld(double& km, double& litres, int64_t& moving, int64_t& movedEarly) const
    {
        km = litres = 0;
        moving = movedEarly = 0;
        for (size_t i = 0; i < w_.Samples.size(); ++i) {
            const cardgen::Sample& s = w_.Samples[i];
            const int64_t t = WallSeconds(s.Time);
            if (!x_.LostSeconds.count(t))
                continue;
            km += s.Speed / 3600.0;
            moving += s.Speed > 0;
            movedEarly += s.Speed > 0 && x_.VacatedEarly.count(t);
            // The burn up to it and up to the record after it.
            if (i > 0)
                litres += (s.Fuel - w_.Samples[i - 1].Fuel) / 1000.0;
            if (i + 1 < w_.Samples.size())
                litres += (w_.Samples[i + 1].Fuel - s.Fuel) / 1000.0;
        }
    }

    // Against the twin's figures, or the generator's (`truth`).
    void twin(const Totals& d, const Totals& t, bool truth = false)
    {
        const Check distanceCheck = truth ? Check::DistanceTruth : Check::DistanceTwin;
        const Check fuelCheck = truth ? Check::FuelTruth : Check::FuelTwin;
        const Check driveCheck = truth ? Check::DriveTruth : Check::DriveTwin;
        const Check waitingCheck = truth ? Check::WaitingTruth : Check::WaitingTwin;
        const std::string whose = truth ? "the truth's " : "the twin's ";
        double km = 0, litres = 0;
        int64_t moving = 0, movedEarly = 0;
        lostHeld(km, litres, moving, movedEarly);
        const int runs = Runs(x_.LostSeconds);
        // A ten-second counter's count before a hole is what was passed, up to a count short of
        // what was driven, and the speeds from it to the hole's edge are counted in whole counts:
        // each hole may cost a kind-1 card two counts besides the twin's own rounding.
        const int countsPerRun = w_.DataKind == 1 ? 2 : 1;
        // Speeds set to values a vehicle could have had are driven as they read.
        const double kmTol = km + kCounterKm * (1 + countsPerRun * runs) + 0.01 + (truth ? pauseKm_ : 0) + x_.FaceKm;
        if (std::abs(d.Distance - t.Distance) > kmTol)
            fail(distanceCheck, "distance " + std::to_string(d.Distance) + " km, " + whose +
                                          std::to_string(t.Distance) + " km, the lost seconds held " +
                                          std::to_string(km) + " km");
        const double lTol = litres + 0.002 * (1 + runs) + (truth ? pauseL_ : 0);
        if (std::abs(d.Fuel - t.Fuel) > lTol)
            fail(fuelCheck, "fuel " + std::to_string(d.Fuel) + " L, " + whose + std::to_string(t.Fuel) +
                                      " L, the lost seconds burnt " + std::to_string(litres) + " L");
        // A record or two of the covered seconds may carry a speed over the edge of a loss. Seconds
        // that records dated a few seconds late left empty look like records lost while moving
        // when the file stays in order and the counters agree: they may be driven.
        int64_t vacated = 0;
        for (int64_t v : x_.Vacated)
            vacated += x_.LostSeconds.count(v) == 0 ? 1 : 0;
        // Records dated a few seconds early empty their own last seconds, after the last of them
        // that stays in order: it carries the speed of the second just before the record after
        // the hole, and nothing in the file tells that the seconds between were not driven. They
        // may be driven where the twin stood too (those it drove count as moving already).
        vacated += int64_t(x_.VacatedEarly.size()) - movedEarly;
        const int64_t sTol = moving + vacated + 3 * runs + x_.FaceMoving;
        if (std::llabs(d.Drive - t.Drive) > sTol)
            fail(driveCheck, "driving " + std::to_string(d.Drive) + " s, " + whose + std::to_string(t.Drive) +
                                       " s, the lost seconds moved " + std::to_string(moving) + " s");
        // The distance in each state, where the events tell the states: the twin's where the
        // damage left the events as they were. What the lost seconds held may have been in any
        // state (a record dated elsewhere carries its distance into another), and the truth's
        // pauses and changes of state are the statistics' leeway per state (StateDistancesOf).
        if (truth ? statesKnown_ : !x_.EventsTouched) {
            static const char* names[] = {"driven empty", "on ordinary roads", "on expressways"};
            for (size_t k = 0; k < d.States.size(); ++k) {
                const double tol = kmTol + (truth ? stateSlack_[k] - pauseKm_ : 0);
                if (std::abs(d.States[k] - t.States[k]) <= tol)
                    continue;
                fail(truth ? Check::StateDistanceTruth : Check::StateDistanceTwin,
                     std::string("distance ") + names[k] + " " + std::to_string(d.States[k]) + " km, " + whose +
                         std::to_string(t.States[k]) + " km (" + std::to_string(tol) + " km allowed), the lost seconds held " +
                         std::to_string(km) + " km");
                break;
            }
        }
        // A pause beside the damage the reader left unknown stands no longer (PausesBesideDamage).
        const int64_t wTol =
            int64_t(x_.LostSeconds.size()) + std::llabs(d.Span - t.Span) + 3 * runs + x_.FaceMoving + pausesUnknown_;
        if (std::llabs(d.Waiting - t.Waiting) > wTol)
            fail(waitingCheck, "standing " + std::to_string(d.Waiting) + " s, " + whose +
                                         std::to_string(t.Waiting) + " s (span " + std::to_string(d.Span) + " s, " + whose +
                                         std::to_string(t.Span) + " s, " + std::to_string(x_.LostSeconds.size()) +
                                         " seconds lost, " + std::to_string(pausesUnknown_) +
                                         " of the pauses beside the damage unknown)");
    }

    void agreement(const Totals& d) { Agreement(ds_, d, w_.DataKind, Runs(x_.LostSeconds), out_); }

    // The intact card's strips against the events the readers keep: each pair's state from the
    // event that starts it to the one that ends it, off before the first.
    void statesAgree()
    {
        struct Pair {
            int Kind, On, Off;
        };
        static const Pair pairs[] = {{8, 7, 8}, {10, 9, 10}, {12, 11, 12}, {14, 13, 14},
                                     {25, 24, 25}, {27, 26, 27}, {4, 5, 4}};
        const std::vector<bool> kept = KeptEvents(w_.Events);
        for (const Pair& pair : pairs) {
            std::map<int64_t, int> changes;
            for (size_t k = 0; k < w_.Events.size(); ++k) {
                const cardgen::EventLine& e = w_.Events[k];
                if (kept[k] && (e.Code == pair.On || e.Code == pair.Off))
                    changes[WallSeconds(e.Time)] = e.Code == pair.On ? 1 : 0;
            }
            for (const auto& [t, s] : ds_) {
                const auto it = changes.upper_bound(t);
                const int expected = it == changes.begin() ? 0 : std::prev(it)->second;
                SamplePage& pg = const_cast<SamplePage&>(*s.Page);
                const auto* strip = pg.strip(pair.Kind);
                if (!strip || size_t(s.Index) >= strip->size())
                    continue;
                if (((*strip)[size_t(s.Index)] != 0) != (expected != 0)) {
                    fail(Check::StatesAgree, "state " + std::to_string(pair.Kind) + " at " + Time(t).toStdString() +
                                                 " is " + std::to_string((*strip)[size_t(s.Index)]) + ", its events say " +
                                                 std::to_string(expected));
                    return;
                }
            }
        }
    }

    void states()
    {
        int64_t until = INT64_MAX;
        static const int kinds[] = {4, 8, 10, 12, 14, 16, 18, 25, 27};
        // The twin's pairing of the states 7 .. 18.
        const std::vector<cardgen::EventLine>& ev = w_.Events;
        const std::vector<bool> paired = KeptEvents(ev);
        // A start still open at `cutoff` (no end of its kind after it up to there) is kept up to a
        // cut of the event file, or ended by an end the damage added: where the twin drops it,
        // the twin is no measure of that state from the start on. A file cut just after a line's
        // end is a whole file to its reader, whose starts without their end are dropped: nor is
        // the twin where it paired them (`pairedToo`).
        std::map<int, int64_t> kindUntil;
        const auto unpairedFrom = [&](int64_t cutoff, bool pairedToo) {
            for (size_t k = 0; k < ev.size(); ++k) {
                const int code = ev[k].Code;
                const int64_t t = WallSeconds(ev[k].Time);
                if (code < 7 || code > 17 || code % 2 != 1 || t > cutoff || (paired[k] && !pairedToo))
                    continue;
                bool ended = false;
                for (size_t j = k + 1; j < ev.size() && WallSeconds(ev[j].Time) <= cutoff; ++j)
                    ended = ended || ev[j].Code == code + 1;
                if (!ended && (!kindUntil.count(code + 1) || t < kindUntil[code + 1]))
                    kindUntil[code + 1] = t;
            }
        };
        if (x_.EventsEnd.isValid()) {
            // Lines of the last whole line's own second after it may be lost with the cut.
            until = WallSeconds(x_.EventsEnd);
            const QString events = QStringLiteral("events/event.dat");
            unpairedFrom(until, !x_.CutFiles.contains(events) && !x_.MaybeCut.contains(events));
        }
        if (x_.EventsChangedFrom.isValid()) {
            until = std::min(until, WallSeconds(x_.EventsChangedFrom));
            unpairedFrom(WallSeconds(x_.EventsChangedFrom), false);
        }
        // An event the damage added changes which starts before it pair: a pair it closes leaves
        // the starts before its end without theirs. Where the damaged card's events pair a start
        // otherwise than the twin's, the twin is no measure of that state from the start on.
        if (!x_.AddedEvents.empty()) {
            std::vector<cardgen::EventLine> merged = ev;
            std::vector<size_t> at(ev.size());
            std::iota(at.begin(), at.end(), size_t(0));
            for (const cardgen::EventLine& added : x_.AddedEvents) {
                const auto pos = std::find_if(merged.begin(), merged.end(),
                                              [&](const cardgen::EventLine& e) { return e.Time > added.Time; });
                const size_t i = size_t(pos - merged.begin());
                merged.insert(pos, added);
                for (size_t& a : at)
                    a += a >= i;
            }
            const std::vector<bool> damagedPairing = KeptEvents(merged);
            for (size_t k = 0; k < ev.size(); ++k) {
                const int code = ev[k].Code;
                const int64_t t = WallSeconds(ev[k].Time);
                if (code >= 7 && code <= 17 && code % 2 == 1 && paired[k] != damagedPairing[at[k]] &&
                    (!kindUntil.count(code + 1) || t < kindUntil[code + 1]))
                    kindUntil[code + 1] = t;
            }
        }
        for (const auto& [t, s] : ts_) {
            if (t >= until)
                break;
            const auto it = ds_.find(t);
            if (it == ds_.end())
                continue;
            for (int kind : kinds) {
                if (kindUntil.count(kind) && t >= kindUntil[kind])
                    continue;
                SamplePage& tp = const_cast<SamplePage&>(*s.Page);
                SamplePage& dp = const_cast<SamplePage&>(*it->second.Page);
                const auto* a = tp.strip(kind);
                const auto* b = dp.strip(kind);
                if (!a || !b || size_t(s.Index) >= a->size() || size_t(it->second.Index) >= b->size())
                    continue;
                if ((*a)[size_t(s.Index)] != (*b)[size_t(it->second.Index)]) {
                    fail(Check::StatesKept, "state " + std::to_string(kind) + " at " + Time(t).toStdString() + " is " +
                                                std::to_string((*b)[size_t(it->second.Index)]) + ", the twin's " +
                                                std::to_string((*a)[size_t(s.Index)]));
                    return;
                }
            }
        }
    }

    const cardgen::Written& w_;
    const Read& twin_;
    const Read& d_;
    const carddamage::Touched& x_;
    std::map<int64_t, Second> ds_, ts_;
    double pauseKm_ = 0, pauseL_ = 0;   // what the counters passed over the recorder's pauses
    int64_t pausesUnknown_ = 0;         // unknown seconds of the pauses beside the damage
    bool statesKnown_ = false;          // the events the damage left tell the states
    std::array<double, 3> stateSlack_{};   // the truth's leeway of each state's distance
    std::vector<Finding> out_;
};

} // namespace

std::vector<Finding> CheckLogger(const std::vector<TrackPoint>& intact, const Read& twin, const Read& damaged,
                                 const loggerdamage::Touched& x)
{
    std::vector<Finding> out;
    if (!twin.Ok) {
        out.push_back({Check::Accepted, "the intact track was refused: " + twin.Message.toStdString()});
        return out;
    }
    if (!damaged.Ok) {
        // A trip starts with more than 180 fixes faster than 10 km/h: without them there is none,
        // nor when what is left of the trips lasts too short (a trip restarts at midnight).
        int fast = 0;
        for (const TrackPoint& p : intact)
            fast += p.Speed > 10 && !x.Seconds.count(loggerdamage::FixSecond(p));
        if (!x.Refusable && !x.NoTrip && fast > 200)
            out.push_back({Check::Accepted, "refused: " + damaged.Message.toStdString()});
        return out;
    }
    const std::map<int64_t, Second> ds = Seconds(damaged.Trip), ts = Seconds(twin.Trip);
    std::set<int64_t> fixes, fast;
    double km = 0;
    int64_t moving = 0;
    for (const TrackPoint& p : intact) {
        const int64_t t = loggerdamage::FixSecond(p);
        if (x.LostSeconds.count(t)) {
            km += p.Speed / 3600.0;
            moving += p.Speed > 0;
        }
        if (!x.LostSeconds.count(t)) {
            fixes.insert(t);
            if (p.Speed > 10)
                fast.insert(t);
        }
    }
    // A trip starts and ends at its sustained movement: a fix counts when untouched fast fixes
    // of the twin's same trip lie on both sides of it (the damage may move a trip's ends).
    const auto inside = [&](int64_t t) {
        for (const OperationDay& op : twin.Trip.Request.Ops) {
            const int64_t a = WallSeconds(op.StartTime), b = WallSeconds(op.EndTime);
            if (t < a || t > b)
                continue;
            const auto after = fast.lower_bound(t);
            return after != fast.end() && *after <= b && after != fast.begin() && *std::prev(after) >= a;
        }
        return false;
    };
    // Registered where the twin registers it; its speed is the logger's speed clean-up's, which
    // looks at the fixes around it (and at the trip's ends), so it may change beside the damage.
    int missed = 0;
    std::string first;
    for (const auto& [t, s] : ts) {
        if (s.Coverage != cover::Recorded || !fixes.count(t) || !inside(t))
            continue;
        const auto it = ds.find(t);
        if (it != ds.end() && it->second.Coverage == cover::Recorded)
            continue;
        if (missed++ == 0)
            first = Time(t).toStdString() + " (speed " + std::to_string(s.Speed) + ") registered as " +
                    (it == ds.end() ? std::string("outside every trip")
                                    : "coverage " + std::to_string(it->second.Coverage) + " speed " +
                                          std::to_string(it->second.Speed));
    }
    if (missed)
        out.push_back({Check::Kept, std::to_string(missed) + " seconds of untouched fixes not registered as in the twin, first " +
                                        first});
    // A fix moved off the track is registered nearer the twin's position than the one it jumped to.
    for (const auto& [t, to] : x.Displaced) {
        const auto d = ds.find(t), w = ts.find(t);
        const auto held = [](const std::map<int64_t, Second>& seconds, std::map<int64_t, Second>::const_iterator it) {
            return it != seconds.end() && it->second.Coverage == cover::Recorded &&
                   size_t(it->second.Index) < it->second.Page->Latitude.size();
        };
        if (!held(ds, d) || !held(ts, w))
            continue;
        const auto at = [](const Second& s) {
            return std::pair{s.Page->Longitude[size_t(s.Index)], s.Page->Latitude[size_t(s.Index)]};
        };
        const auto [lon, lat] = at(d->second);
        const auto [twinLon, twinLat] = at(w->second);
        const double off = CalcDistance(lon, lat, to.second, to.first, true);
        const double kept = CalcDistance(lon, lat, twinLon, twinLat, true);
        if (off < kept) {
            out.push_back({Check::RouteKept, "the fix moved off the track at " + Time(t).toStdString() + " registered at " +
                                                 std::to_string(lat) + "," + std::to_string(lon) + ", " +
                                                 std::to_string(kept) + " km from the twin's position"});
            break;
        }
    }
    // The damage opens windows between the untouched fixes around it (to the track's end when
    // none follows): inside one the reader fills the gap between the fixes it kept by rule (a
    // logger loses the sky while driving on), and a misdated run that holds the timeline is read
    // at its new seconds, so there the two trips may register whatever either of them does, no
    // faster than the fixes the damage touched or those of the drive around the window (a
    // filled second takes the mean speed of the moving fixes around it). Outside, the speed
    // clean-up reaches a few seconds, and a crawl it drops as a blip (under 30 slow seconds)
    // changes when a window's fill ends or starts it.
    std::map<int64_t, int> speedAt;
    int touchedFastest = 0;
    for (const TrackPoint& p : intact) {
        const int64_t t = loggerdamage::FixSecond(p);
        speedAt[t] = p.Speed;
        if (x.Seconds.count(t))
            touchedFastest = std::max(touchedFastest, int(p.Speed));
    }
    const auto fastestMoving = [&](int64_t edge, bool back) {
        int fastest = 0;
        for (auto it = speedAt.find(edge); it != speedAt.end() && it->second > 0;) {
            fastest = std::max(fastest, it->second);
            if (back && it == speedAt.begin())
                break;
            it = back ? std::prev(it) : std::next(it);
        }
        return fastest;
    };
    struct Window {
        int64_t To;        // the open interval (its key, To) of wall seconds
        int Fastest;
    };
    std::map<int64_t, Window> windows;
    for (int64_t s : x.LostSeconds) {
        const auto after = fixes.upper_bound(s);
        const int64_t from = after == fixes.begin() ? INT64_MIN : *std::prev(after);
        if (windows.count(from))
            continue;
        const int64_t to = after == fixes.end() ? INT64_MAX : *after;
        const int around = std::max(fastestMoving(from, true), fastestMoving(to, false));
        windows[from] = {to, std::max(touchedFastest, around)};
    }
    const auto windowHeld = [&](const std::map<int64_t, Second>& seconds, double& held, int64_t& moved) {
        held = 0;
        moved = 0;
        for (const auto& [t, s] : seconds) {
            const auto it = windows.lower_bound(t);
            if (s.Coverage != cover::Recorded || it == windows.begin() || std::prev(it)->second.To <= t)
                continue;
            held += std::min(s.Speed, std::prev(it)->second.Fastest) / 3600.0;
            moved += s.Speed > 0;
        }
    };
    double twinHeld = 0, damagedHeld = 0;
    int64_t twinMoved = 0, damagedMoved = 0;
    windowHeld(ts, twinHeld, twinMoved);
    windowHeld(ds, damagedHeld, damagedMoved);
    int64_t crawl = 0;
    const auto crawlFrom = [&](int64_t edge, int64_t step) {
        int64_t n = 0;
        for (int64_t s = edge; n < kLoggerBlip; s += step, ++n) {
            const auto it = speedAt.find(s);
            if (it == speedAt.end() || it->second <= 0 || it->second > 10)
                break;
        }
        return n;
    };
    for (const auto& [from, w] : windows) {
        if (from != INT64_MIN)
            crawl += crawlFrom(from, -1);
        if (w.To != INT64_MAX)
            crawl += crawlFrom(w.To, 1);
    }
    const Totals d = TotalsOf(damaged.Trip.Request), t = TotalsOf(twin.Trip.Request);
    const int runs = Runs(x.LostSeconds);
    // A trip's distance is kept in tenths of a km: the twin's and this one's may each lie up to
    // a tenth off their speeds (as the agreement of distance and speeds allows).
    if (std::abs(d.Distance - t.Distance) >
        std::max({km, twinHeld, damagedHeld}) + 2 * kCounterKm + 0.01 * runs + 0.001 * t.Distance)
        out.push_back({Check::DistanceTwin, "distance " + std::to_string(d.Distance) + " km, the twin's " +
                                                std::to_string(t.Distance) + " km, the damaged fixes held " +
                                                std::to_string(km) + " km, the damage's windows " + std::to_string(twinHeld) +
                                                " km in the twin, " + std::to_string(damagedHeld) + " km here"});
    // The speed clean-up may move a trip's first or last moving second at each edge of a window.
    if (std::llabs(d.Drive - t.Drive) > std::max({moving, twinMoved, damagedMoved}) + crawl + 2 * kLoggerReach * runs)
        out.push_back({Check::DriveTwin, "driving " + std::to_string(d.Drive) + " s, the twin's " + std::to_string(t.Drive) +
                                             " s, the damaged fixes moved " + std::to_string(moving) + " s, the damage's windows " +
                                             std::to_string(twinMoved) + " s in the twin, " + std::to_string(damagedMoved) +
                                             " s here, " + std::to_string(crawl) + " s of crawl beside them"});
    Agreement(ds, d, 100, Runs(x.LostSeconds), out);
    return out;
}

namespace {
// Whether a check compares the damaged trip with the twin's.
bool AgainstTwin(Check c)
{
    switch (c) {
    case Check::Kept: case Check::RouteKept: case Check::DistanceTwin: case Check::FuelTwin: case Check::DriveTwin:
    case Check::WaitingTwin: case Check::StateDistanceTwin: case Check::StatesKept:
        return true;
    default:
        return false;
    }
}

// A finding is the intact shape's when the twin fails the same check on its own, and a
// comparison with the twin is when the twin fails any: what the twin read wrongly is no measure.
std::vector<Finding> MarkIntact(std::vector<Finding> damaged, const std::vector<Finding>& intact)
{
    for (Finding& f : damaged)
        for (const Finding& i : intact)
            f.AlsoIntact = f.AlsoIntact || i.What == f.What || AgainstTwin(f.What);
    return damaged;
}

// ZZ_PROPTEST_KEEP names a folder where the last case's cards stay ("twin", "damaged"), to be
// looked at with carddump.
QString KeptFolder(const QString& which)
{
    const QString keep = qEnvironmentVariable("ZZ_PROPTEST_KEEP");
    if (keep.isEmpty())
        return QString();
    const QString path = keep + u'/' + which;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}
} // namespace

std::vector<Finding> RunLoggerCase(const loggerdamage::LoggerCase& c)
{
    QTemporaryDir twinScratch, damagedScratch;
    const QString kept = KeptFolder(QStringLiteral("twin"));
    const QString keptDamaged = KeptFolder(QStringLiteral("damaged"));
    const QString twinDir = kept.isEmpty() ? twinScratch.path() : kept;
    const QString damagedDir = keptDamaged.isEmpty() ? damagedScratch.path() : keptDamaged;
    std::vector<TrackPoint> intact;
    loggerdamage::LoggerCase whole = c;
    whole.Damages.clear();
    loggerdamage::WriteCase(whole, twinDir, &intact);
    const loggerdamage::Touched x = loggerdamage::WriteCase(c, damagedDir);
    const Read twin = ReadLogger(twinDir);
    const Read damaged = ReadLogger(damagedDir);
    return MarkIntact(CheckLogger(intact, twin, damaged, x), CheckLogger(intact, twin, twin, loggerdamage::Touched{}));
}

std::vector<Finding> CheckCard(const cardgen::Written& intact, const Read& twin, const Read& damaged,
                               const carddamage::Touched& touched)
{
    return Checker(intact, twin, damaged, touched).run();
}

std::vector<Finding> RunCase(const carddamage::CardCase& c)
{
    QTemporaryDir twinScratch, damagedScratch;
    const QString kept = KeptFolder(QStringLiteral("twin"));
    const QString keptDamaged = KeptFolder(QStringLiteral("damaged"));
    const QString twinDir = kept.isEmpty() ? twinScratch.path() : kept;
    const QString damagedDir = keptDamaged.isEmpty() ? damagedScratch.path() : keptDamaged;
    cardgen::Written w;
    carddamage::CardCase intact = c;
    intact.Damages.clear();
    carddamage::WriteCase(intact, twinDir, &w);
    const carddamage::Touched x = carddamage::WriteCase(c, damagedDir);
    const Read twin = ReadCard(twinDir, c.Plan.Kind);
    const Read damaged = ReadCard(damagedDir, c.Plan.Kind);
    return MarkIntact(CheckCard(w, twin, damaged, x), CheckCard(w, twin, twin, carddamage::Touched{}));
}

} // namespace proptest
