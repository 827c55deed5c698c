#pragma once
// The import server's readers of a work folder (a recorder card's unpacked folder, or
// verification data) into the in-memory trip of ServerTrip.h, in the order the pipeline runs
// them: header step (ReadHeaderData: header file, master lookups, duplicate check, backup,
// unit presets), event step (ReadEventData), sample-data step (ReadOpData: chart pages,
// 10-second files, route file, then state strips and G baselines).
//
// Each step returns false with the message for the client; lookups and side outputs never stop
// an import. Card files are found without regard to case.
//
// What a card's channels cover (the rule every card reader follows; the model is `cover` in
// ServerTrip.h, and every statistic reads it): each channel (the one-second speeds, revolutions
// and fuel; the 10-second distance and temperatures; the route; the events; the tolls; the roll
// calls) keeps every record it holds soundly, whatever another channel lost.
//  - The recorder off is no hole: on a sound card the seconds without a one-second record
//    between two sound records (and before the first, after the last) are known: the vehicle
//    stood with the engine off (cover::RecorderOff). No speed, revolutions, distance or fuel;
//    standing time; the event states run through them by their own events. Only where the
//    vehicle stood: seconds across which the distance or fuel counter (of either chart file)
//    moved more than its rounding and than a hole beside them could hold are unknown, and told.
//  - A hole is a file cut, missing or empty, or a damaged record: the seconds it covers are
//    unknown in that channel alone (cover::Unknown): a cut one-second file from its last sound
//    record to its page's end (ReadRequest::SoundEnds), a page without a file or a record.
//    Nothing crosses a hole: no distance or fuel is counted over it (the stored counters go on
//    from their value before it, StoredCounter), no position or heading is carried into it.
//  - The counters count from the trip's first record, whatever the card's counters showed when
//    recording began.
//  - A counter value no vehicle could reach is damage of its record alone; where a step is
//    impossible, the records after it tell which side is damaged (the one the following run
//    agrees with is sound). A distance counter that stands while the speeds drive two counts is
//    stuck: left to the speeds, it keeps what they drove since it last moved (CounterJudge.h).
//  - A one-second record at most kCoveredSeconds (3) after the one before covers the seconds
//    between (a recorder a second or two late); a 10-second record at most 10 + 3 seconds
//    after the one before covers its slots, and where they are further apart or the one-second
//    channel did not record every second between them, the distance there is the speeds'.
//  - The event file's states end only where the event file does (EventFileEnd): after its
//    last whole line they are unknown, neither on nor off.
// A cut is told only on a file's own evidence, its end inside a record (FindSoundPart); an
// unusual shape (a day starting late, stray bytes before the first record or after the last, day
// files swapped, a later file missing or empty) is no cut.
#include "shared/DaySeries.h"
#include "shared/GBaseline.h"
#include "server/readers/ServerTrip.h"

#include <QStringList>

#include <array>

class DbConnection;
struct ServerConfig;

// ---- Header step --------------------------------------------------------------------------
bool ReadHeaderData(ReadRequest& request, const ServerConfig& config, DbConnection& db,
                    QString& message, int& noData);
void CheckOrvane(ReadRequest& request);
bool ReadHeader(ReadRequest& request, QString& message);

// ---- Master lookups (never fail the import) -----------------------------------------------
void ReadTruckInfo(DbConnection& db, ReadRequest& request, const ServerConfig& config);
void ReadDriverInfo(DbConnection& db, ReadRequest& request, const ServerConfig& config);
void ReadTruckCostJisseki(DbConnection& db, ReadRequest& request, const ServerConfig& config);
// Drops the month entries after the operation's end month (the end moved back after the lookup).
void TrimMonthCosts(ReadRequest& request);
void ReadCriterion(DbConnection& db, ReadRequest& request, const ServerConfig& config);
// The template query; the template ID is its one bound parameter.
QString GetCriterionSQL(const ServerConfig& config);

// ---- Duplicate check, backup, unit presets ------------------------------------------------
// True when the import must stop (every day already registered, or the check failed).
bool CheckDataExist(DbConnection& db, ReadRequest& request, QString& message);
void BackupData(const ReadRequest& request, const ServerConfig& config);
// The backup folder of this import under `root` (month folder and first free import folder name).
QString BackupFolderFor(const ReadRequest& request, const QString& root, const QDate& today);
void ReadDrivePreference(ReadRequest& request, const ServerConfig& config);
bool CheckQuorbaVersion(ReadRequest& request, const ServerConfig& config);

// ---- Event step --------------------------------------------------------------------------
bool ReadEventData(ReadRequest& request, const ServerConfig& config, EventItems& events,
                   CallItems& calls, CollectItems& collections, DisposalItems& disposals,
                   AlldataWarnItems& warnings, QString& message);
bool ReadEvent(ReadRequest& request, const ServerConfig& config, EventItems& events,
               AlldataWarnItems& warnings, QString& message);
void ConfirmEvents(ReadRequest& request, EventItems& events, EventItems& candidates);
void ReadEtcEvent(ReadRequest& request, EventItems& events);
void ReadCallEvent(ReadRequest& request, EventItems& events, CallItems& calls);
// The request's toll totals (EtcCount, EtcTotal) and its months' share (MonthCosts) as the sum of
// the toll passages (event 62) in the list; run once, after the toll file is read.
void TallyTolls(ReadRequest& request, const EventItems& events);
bool ReadCollect(ReadRequest& request, CollectItems& collections, QString& message);
bool ReadDisposal(ReadRequest& request, DisposalItems& disposals, QString& message);

// ---- Sample-data step ---------------------------------------------------------------------
bool ReadOpData(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                EventItems& events, AlldataWarnItems& warnings, QString& message, int& noData);
// `events` (the card's, read by the event step) end the operation when the header's end lies past the card.
bool ReadQuorbaData(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                    AlldataWarnItems& warnings, QString& message, const EventItems* events = nullptr);
// What the chart readers found of each day page's file, to tell a file cut short: by page
// number from 1; the 10-second list stays empty when the card has no 10-second files.
struct ChartCoverage {
    struct File {
        QString Name;                 // as on the card, relative to the work folder
        QString Named;                // the file named for the page (another may be read for it)
        bool Present = false;
        qint64 Bytes = 0;
        bool HasRecord = false;       // a record within the page was taken
        int64_t FirstRecord = 0;      // wall seconds of the earliest such record
        int64_t LastRecord = 0;       // wall seconds of the latest such record
        int FirstCounter = -1;        // the card's distance counter at those records (-1: none)
        int LastCounter = -1;
        int64_t FirstFuel = -1;       // the fuel counter at those records (-1: none)
        int64_t LastFuel = -1;
        bool EndsInsideRecord = false;   // the file was cut while a record was written (ChartFiles.h)
        int64_t CutAfter = INT64_MAX;    // then, wall seconds of the last whole record before the cut, in
                                         // the file's order (INT64_MAX: none, or not dated)
        // Then, in a file without a whole record: the low bytes of the distance counter the record
        // begun reads (BegunCounter), and how many there are (0: none).
        int BegunCounter = -1;
        int BegunBytes = 0;
        int Holds = 0;   // the page whose records the file named for this page holds, read there (ChartDayFiles)
        // Records skipped as damaged (misdated, off the timeline) after the last record taken, on
        // this page and the ones before: the seconds after it that they may have driven.
        int64_t SkippedAfter = 0;
    };
    std::vector<File> OneSecond;
    std::vector<File> TenSecond;
    // The earliest record dated past the trip's end (the header ends before the card's last
    // records), of each channel: its time (INT64_MAX: none) and counters (-1: none). Whether the
    // counters moved up to it tells what the trip's last days without records were.
    int64_t PastEndTime = INT64_MAX;
    int64_t PastEndFuel = -1;
    int64_t PastEndTenTime = INT64_MAX;
    int PastEndCounter = -1;
};
bool ReadChartData1(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                    AlldataWarnItems& warnings, QString& message, ChartCoverage* coverage = nullptr);
bool ReadChartData10(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                     AlldataWarnItems& warnings, QString& message, ChartCoverage* coverage = nullptr);
// The sound part of a card, page by page. A chart file is cut short only on its own evidence: it
// ends inside a record (EndsInsideRecord), or holds fewer bytes than one record. Another file's
// records, an event pressed after the engine went off, or a counter further on at the next
// record prove nothing about it: the seconds after its last record are the recorder off. A
// 10-second file that ends before the one-second records does not end the page's speeds: its
// distance is taken from them from there on. Stray bytes before the first or after the last
// whole record are ignored; a missing or empty file is told, not cut. Records an intact card
// cannot hold (out of time order, a counter the speeds cannot explain) are skipped and told by
// the chart readers themselves.
struct SoundPart {
    std::vector<int64_t> Ends;    // as ReadRequest::SoundEnds; empty when every page is whole
    QStringList Notices;          // one per page with something to tell, in page order
    QStringList ShortFiles;       // "<file>が途中で切れています" of the cut files
    bool NothingSound = false;    // no page holds a sound record
    std::vector<uint8_t> Off;     // as ReadRequest::OffPages; empty when there are none
};
SoundPart FindSoundPart(const ReadRequest& request, const ChartCoverage& coverage, const SamplePages& pages);
bool ReadGpsData(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                 AlldataWarnItems& warnings, QString& message);

// One decoded chart record (the fields a format lacks are 0).
struct ChartRecord {
    int Speed = 0;
    int Revolution = 0;
    int16_t Distance = 0;
    int32_t AccFlow = 0;
    int Temp1 = 0;
    int Temp2 = 0;
    int GSenX = 0;
    int GSenY = 0;
    int GSenZ = 0;
    int Mileage = 0;
    std::array<uint8_t, 6> Time{};
};
// The wall seconds of a card record's 6 time bytes; false (seconds untouched) when out of range.
bool DecodeRecordSeconds(const uint8_t* bytes, int64_t& seconds);
// Decodes the time as DecodeRecordSeconds (seconds written whenever the bytes are valid) and
// tells whether it lies within the page.
bool IsRecordInPage(const SamplePage& page, const uint8_t* bytes, int64_t& seconds);
void DecodeChartRecord20(const uint8_t* raw, ChartRecord& rec);
void DecodeChartRecord32(const ReadRequest& request, const uint8_t* raw, ChartRecord& rec);
void AddGSensorBand(std::array<int32_t, 11>& bands, int value, int offset);

// ---- State strips and G baselines ---------------------------------------------------------
// The states (expressway, driver, rest, load, PTO, waiting ...) follow the event file alone: a
// hole in the speeds or the recorder off does not end them; only a cut event file does, at its
// last whole line (ReadRequest::EventFileEnd), after which the strips hold no state.
// The page's last second that a cut event file still covered (the page's length when it was
// not cut), worked out once per page.
int LastStateSecond(const ReadRequest& request, const SamplePage& page);
// The load strip holds kLoadUnknown (DaySeries.h) where a cut event file no longer tells the
// load: no distance there counts as driven empty.
// Card data: fills page.Holes from its speed coverage and the last second the event file covered.
void MarkHoles(SamplePage& page, int lastStateSecond);
void SetOpDataMemory(const ReadRequest& request, SamplePages& pages, const EventItems& events);
void EventToArray(const ReadRequest& request, SamplePages& pages, const EventItems& events, int kind);
bool ApplyStateEvent(int kind, int eventNo, int& state);
void SetStripValue(SamplePage& page, int second, int kind, int value);

// ---- Verification data --------------------------------------------------------------------
bool ReadKRMVHeader(ReadRequest& request, QString& message);
bool ReadKrmvSpeedData(ReadRequest& request, SamplePages& pages, EventItems& events, QString& message);
// Stored km/h of one 4-byte speed record: tenths of km/h big-endian, halves to even, cap 255.
int KrmvSpeed(uint8_t high, uint8_t low);
// Whether the record holds a speed a vehicle reaches (beyond the cap it is damaged, not 255).
bool KrmvSpeedReached(uint8_t high, uint8_t low);
