#include "proptest/LoggerTruthCheck.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace proptest {

namespace {

using loggerdamage::Damage;

// Damage that costs nothing of the truth: a copy, a gap the logger drove through, fixes without
// satellites, a fix no vehicle makes (its one second is filled from its neighbours), a log
// read as two (a wrapped log, a clock set back), bytes after the last record.
bool Costless(const loggerdamage::LoggerCase& c)
{
    return std::all_of(c.Damages.begin(), c.Damages.end(), [](const Damage& d) {
        switch (d.What) {
        case Damage::Duplicate: case Damage::Copy: case Damage::MovingGap: case Damage::NoSatellites:
        case Damage::Teleport: case Damage::SpeedOutlier: case Damage::ClockBack: case Damage::Wrap:
            return true;
        default:
            return false;
        }
    });
}

// A trip's distance is kept in tenths of a km; the speed clean-up (blips, peaks, the wave)
// moves a few metres at the edges of the drives.
constexpr double kTripKm = 0.1;
constexpr double kKmShare = 0.003;
// Seconds per trip the speed clean-up may move at its ends and at its stops.
constexpr int64_t kTripSeconds = 12;

} // namespace

std::vector<TruthFinding> CheckLoggerTruth(const loggerdamage::LoggerCase& c, const loggerdamage::Truth& intactTruth,
                                           const Read& reading, const loggerdamage::Touched& x)
{
    std::vector<TruthFinding> out;
    const loggerdamage::Truth& truth = x.Pieces > 0 ? x.PiecesTruth : intactTruth;
    const bool costless = Costless(c);
    const bool intact = c.Damages.empty() || x.Applied == 0;
    const int trips = x.Trips >= 0 ? x.Trips : truth.Trips;
    if (!reading.Ok) {
        if (costless && trips > 0)
            out.push_back({"Trips", "refused: " + reading.Message.toStdString() + ", the generator drove " +
                                        std::to_string(trips) + " trips"});
        return out;
    }
    const ReadRequest& r = reading.Trip.Request;
    double km = 0;
    int64_t moving = 0, unknown = 0;
    int maxSpeed = 0;
    for (const OperationDay& op : r.Ops) {
        km += op.Distance;
        moving += op.DrvTime;
        maxSpeed = std::max(maxSpeed, op.MaxSpeed);
        for (int p = op.FirstPage; p >= 1 && p <= op.LastPage && size_t(p) < reading.Trip.Pages.size(); ++p) {
            const SamplePage& pg = reading.Trip.Pages[size_t(p)];
            for (int i = 1; i <= pg.seconds(); ++i)
                unknown += InHole(pg, i);
        }
    }
    // What the touched seconds held of the truth.
    double lostKm = 0;
    int64_t lostMoving = 0;
    bool lostTop = false;
    if (x.Pieces == 0)
        for (int64_t s : x.LostSeconds)
            if (const auto it = truth.Speeds.find(s); it != truth.Speeds.end()) {
                lostKm += it->second / 3600.0;
                lostMoving += it->second > 0;
                lostTop = lostTop || it->second == truth.MaxSpeed;
            }
    const int64_t runs = [&] {
        int64_t n = 0, prev = INT64_MIN;
        for (int64_t s : x.LostSeconds) {
            n += s != prev + 1;
            prev = s;
        }
        return n;
    }();
    const int n = std::max<int>(int(r.Ops.size()), trips);
    if (costless && int(r.Ops.size()) != trips)
        out.push_back({"Trips", std::to_string(r.Ops.size()) + " trips, the generator drove " + std::to_string(trips)});
    // Damage that takes fixes leaves gaps the reader fills by rule (a gap between two moving
    // fixes at their speeds, whatever the vehicle did there): its figures are the twin
    // comparison's to judge; the truth's where nothing was taken.
    if (costless && std::abs(km - truth.Km) > lostKm + kTripKm * n + kKmShare * truth.Km + 0.01 * double(runs))
        out.push_back({"Distance", "distance " + std::to_string(km) + " km, the generator drove " + std::to_string(truth.Km) +
                                       " km, the damage touched " + std::to_string(lostKm) + " km"});
    if (costless && std::llabs(moving - truth.Moving) > lostMoving + kTripSeconds * n + 10 * runs)
        out.push_back({"Moving", "driving " + std::to_string(moving) + " s, the generator moved " + std::to_string(truth.Moving) +
                                     " s, the damage touched " + std::to_string(lostMoving) + " s"});
    // Never faster than the vehicle went; as fast, unless the damage took its fastest fixes,
    // as the speed clean-up leaves a peak: it flattens a peak twice towards its neighbours, so
    // what stays is at least the slowest of the two seconds on each side.
    int kept = 0;
    for (auto it = truth.Speeds.begin(); it != truth.Speeds.end(); ++it) {
        int lowest = it->second;
        bool whole = true;
        for (int64_t d = -2; d <= 2 && whole; ++d) {
            const auto n = truth.Speeds.find(it->first + d);
            whole = n != truth.Speeds.end();
            if (whole)
                lowest = std::min(lowest, n->second);
        }
        if (whole)
            kept = std::max(kept, lowest);
    }
    // (After a long gap the clean-up may lower the fixes that follow: only the upper bound then.)
    const bool gapped = std::any_of(c.Damages.begin(), c.Damages.end(), [](const Damage& d) {
        return d.What == Damage::MovingGap || d.What == Damage::NoSatellites;
    });
    if (maxSpeed > truth.MaxSpeed + 1 || (!lostTop && !gapped && maxSpeed < kept - 1 && costless))
        out.push_back({"MaxSpeed", "maximum speed " + std::to_string(maxSpeed) + ", the generator's " +
                                       std::to_string(truth.MaxSpeed)});
    if (costless && unknown > 0)
        out.push_back({"Unknown", std::to_string(unknown) + " seconds registered as unknown"});
    const QString told = r.ReaderNotice;
    for (const std::string& must : x.MustTell)
        if (!told.contains(QString::fromStdString(must)))
            out.push_back({"Told", "not told: " + must + (told.isEmpty() ? std::string() : " (told: " + told.toStdString() + ")")});
    if (!x.MayTell) {
        for (const QString& line : told.split(u'\n', Qt::SkipEmptyParts)) {
            const bool expected = std::any_of(x.MustTell.begin(), x.MustTell.end(),
                                              [&](const std::string& m) { return line.contains(QString::fromStdString(m)); });
            if (!expected)
                out.push_back({"NotTold", (intact ? "told of an intact track: " : "told beyond the damage: ") + line.toStdString()});
        }
    }
    // No two trips of one vehicle overlap in time, a clock set back between them or not.
    for (size_t i = 1; i < r.Ops.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (r.Ops[i].StartTime <= r.Ops[k].EndTime && r.Ops[k].StartTime <= r.Ops[i].EndTime)
                out.push_back({"Overlap", "trips " + std::to_string(k) + " and " + std::to_string(i) + " overlap"});
    return out;
}

LoggerRun RunLoggerTruthCase(const loggerdamage::LoggerCase& c)
{
    QTemporaryDir twinDir, damagedDir;
    std::vector<TrackPoint> intact;
    loggerdamage::LoggerCase whole = c;
    whole.Damages.clear();
    loggerdamage::WriteCase(whole, twinDir.path(), &intact);
    const loggerdamage::Touched x = loggerdamage::WriteCase(c, damagedDir.path());
    const Read twin = ReadLogger(twinDir.path());
    const Read damaged = ReadLogger(damagedDir.path());
    const loggerdamage::Truth truth = loggerdamage::TruthOf(intact);
    LoggerRun run;
    run.Twin = CheckLogger(intact, twin, damaged, x);
    // The twin checks key the registered seconds by wall time: a clock set back dates two trips
    // over the same seconds, so only the trips' own totals (the truth) are compared then.
    if (x.ClockSetBack)
        std::erase_if(run.Twin, [](const Finding& f) {
            return f.What == Check::DistanceAgrees || f.What == Check::DriveAgrees || f.What == Check::MaxSpeedAgrees
                || f.What == Check::BandsAgree;
        });
    const std::vector<Finding> twinAlone = CheckLogger(intact, twin, twin, loggerdamage::Touched{});
    for (Finding& f : run.Twin)
        for (const Finding& i : twinAlone)
            f.AlsoIntact = f.AlsoIntact || i.What == f.What;
    const std::vector<TruthFinding> twinTruth = CheckLoggerTruth(whole, truth, twin, loggerdamage::Touched{});
    run.Truth = twinTruth;
    for (TruthFinding& f : run.Truth)
        f.Intact = true;
    if (!c.Damages.empty())
        for (const TruthFinding& f : CheckLoggerTruth(c, truth, damaged, x))
            run.Truth.push_back(f);
    return run;
}

} // namespace proptest
