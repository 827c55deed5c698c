#pragma once
// Reads a card the way the import server does (the readers and the statistics, in process,
// without the database) and checks the damaged card's trip against its intact twin's.
#include "fixtures/CardDamage.h"
#include "fixtures/LoggerDamage.h"
#include "server/readers/ServerTrip.h"

#include <string>
#include <vector>

struct ServerConfig;

namespace proptest {

// What a damaged card's trip must keep. Each is checked on its own, so that a property can
// name the one that failed, and a check not yet mended can be listed as such.
enum class Check {
    Accepted,        // imported, unless the damage left nothing to import
    Kept,            // every record the damage did not touch is registered at its own second
    RouteKept,       // every route record the damage did not touch gives its slot the twin's position
    NoFalseCut,      // only a file the damage left ending inside a record or a line is told cut
    DistanceTwin,    // the distance differs from the twin's by no more than the lost seconds could hold
    FuelTwin,        // the same for the fuel
    DriveTwin,       // the same for the driving time
    WaitingTwin,     // the standing time differs by no more than the lost seconds, the span and
                     // the pauses beside the damage a reader may leave unknown
    StateDistanceTwin,  // the distance driven empty, on ordinary roads and on expressways differs
                        // from the twin's by no more than the lost seconds could hold (the events
                        // left as they were)
    FuelBound,       // no more fuel than the engine could burn over the registered seconds
    DistanceAgrees,  // the distance is what the registered speeds drive
    DriveAgrees,     // the driving time is the registered seconds that move
    MaxSpeedAgrees,  // the maximum speed is the registered seconds' highest
    BandsAgree,      // the speed bands hold what the registered speeds drive
    FuelAgrees,      // the fuel is what the registered seconds' counters burn
    StatesKept,      // the event states are the twin's wherever the event file was left as it was
    StatesAgree,     // an intact card's event states are what its events press, second by second
    // Against what the generator made (CardTruth.cpp): an intact card's figures are the truth,
    // a damaged card's the truth less what the damage touched.
    DistanceTruth,   // the distance the counters passed
    FuelTruth,       // the fuel burnt
    DriveTruth,      // the seconds that move
    WaitingTruth,    // the standing time: the span less the driving, the recorder off included
    StateDistanceTruth,  // the distance driven empty, on ordinary roads and on expressways, as the
                         // events set the states (StateDistancesOf)
    UnknownTruth,    // no second unknown but those the damage touched (none on an intact card)
    MaxSpeedTruth,   // the highest speed made (a damaged card's never higher)
    MaxRevTruth,     // the highest revolutions made (the same)
    BandsTruth,      // the distance driven in each speed band
    IdlingTruth,     // the idling time (stops with the engine running past the idling start)
    StatesTruth,     // the time of each state the driver pressed (rest, waiting, ferry, loading) and the
                     // idling with the PTO on
    EventsTruth,     // the events the driver pressed, at their seconds, once each
    TollsTruth,      // the toll passages and their tolls, once each
    CallsTruth,      // the roll calls, once each
    CutTold,         // each file the damage left ending inside a record or a line is told as cut
    DamageTold,      // each file given a record no vehicle writes is named in the notice
    HoleTold,        // a trip with unknown seconds says so
    NothingTold,     // an intact card's import tells nothing
};
const char* CheckName(Check c);
// The checks, in order.
const std::vector<Check>& AllChecks();

// Which of a card's events the readers keep (the recorder's pairing of starts and ends).
std::vector<bool> KeptEvents(const std::vector<cardgen::EventLine>& ev);

struct Read {
    bool Ok = false;
    QString Message;
    ServerTrip Trip;
};

// Reads and computes the folder as the import server does before it registers.
Read ReadCard(const QString& folder, int kind);

struct Finding {
    Check What;
    std::string Text;
    // The intact twin fails the same check on its own (or any check, for a comparison with the
    // twin): the finding is the intact card's shape's, not the damage's (a property files it
    // under "Intact").
    bool AlsoIntact = false;
};

// The intact twin's and the damaged card's trips, checked against each other.
std::vector<Finding> CheckCard(const cardgen::Written& intact, const Read& twin, const Read& damaged,
                               const carddamage::Touched& touched);

// Writes the case's intact and damaged cards into scratch folders, reads both and checks them.
// `twinOk` tells whether the intact card read at all (its failure is a finding of its own).
std::vector<Finding> RunCase(const carddamage::CardCase& c);

// The same for a GPS logger's track (data kind 100): read, split into trips and computed as the
// import server does; checked against the intact twin (no fuel, no event states, no cut told).
Read ReadLogger(const QString& folder);
// The same with the settings a running server takes from its database (the mileage columns,
// its settings records), to compare with what it registers.
Read ReadLogger(const QString& folder, const ServerConfig& config);
std::vector<Finding> CheckLogger(const std::vector<TrackPoint>& intact, const Read& twin, const Read& damaged,
                                 const loggerdamage::Touched& touched);
std::vector<Finding> RunLoggerCase(const loggerdamage::LoggerCase& c);

} // namespace proptest
