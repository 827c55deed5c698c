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
// Holes in a card (the rule every card reader follows; "a hole" in the readers' comments):
// a file cut short, a missing or empty file, or a stretch with the recorder off is a hole in
// time in ONE channel (the one-second speeds, the 10-second distance and temperatures, the
// route, the events, the tolls, the roll calls). Each channel keeps every record it holds
// soundly, whatever another channel lost. Nothing crosses a hole:
//  - a second without a one-second record has no speed and no revolutions (SamplePage::Recorded
//    is 0 there); only the counters (distance, fuel) carry their last value;
//  - no distance is counted over a hole: the stored counter goes on from its value before it
//    (StoredCounter), and it counts from the trip's first record, whatever the card's counter
//    showed when recording began;
//  - a route slot in a hole has no position and no heading.
// Every figure of the trip is then computed from what is registered. A one-second record at
// most 3 seconds after the one before covers the seconds between (a recorder a second or
// two late); a longer stretch is a hole. A cut is told only on evidence an intact card cannot
// produce (FindSoundPart); an unusual shape (a day starting late, stray bytes after the last
// record, a later file missing or empty) is no cut.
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
// `events` (the card's, read by the event step) show where recording went on past a cut file.
bool ReadQuorbaData(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                    AlldataWarnItems& warnings, QString& message, const EventItems* events = nullptr);
// What the chart readers found of each day page's file, to tell a file cut short: by page
// number from 1; the 10-second list stays empty when the card has no 10-second files.
struct ChartCoverage {
    struct File {
        QString Name;                 // as on the card, relative to the work folder
        bool Present = false;
        qint64 Bytes = 0;
        bool HasRecord = false;       // a record within the page was taken
        int64_t FirstRecord = 0;      // wall seconds of the earliest such record
        int64_t LastRecord = 0;       // wall seconds of the latest such record
        int FirstCounter = -1;        // the card's distance counter at those records (-1: none)
        int LastCounter = -1;
    };
    std::vector<File> OneSecond;
    std::vector<File> TenSecond;
};
bool ReadChartData1(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                    AlldataWarnItems& warnings, QString& message, ChartCoverage* coverage = nullptr);
bool ReadChartData10(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                     AlldataWarnItems& warnings, QString& message, ChartCoverage* coverage = nullptr);
// The sound part of a card, page by page. A chart file is cut short when its last record lies
// more than a minute before the recording of its page demonstrably went on: the last record on
// the page of its other chart file, of route1.dat or of the card's events (roll calls and the
// record end aside: the engine may be off before the operation is closed), or the page's end
// when the card's distance counter is further on at the next day's first record than the
// page's last record and the speeds after it explain (the vehicle was driven while nothing was
// written; a next day without records explains any counter). A 10-second file cut alone does
// not end the page's speeds: its distance is taken from them from the cut on. Bytes after the
// last whole record are ignored; a missing or empty file is told, not cut. Records an intact
// card cannot hold (out of time order, a counter the speeds cannot explain) are skipped and
// told by the chart readers themselves.
struct SoundPart {
    std::vector<int64_t> Ends;    // as ReadRequest::SoundEnds; empty when every page is whole
    QStringList Notices;          // one per page with something to tell, in page order
    QStringList ShortFiles;       // "<file>が途中で切れています" of the cut files
    bool NothingSound = false;    // no page holds a sound record
};
SoundPart FindSoundPart(const ReadRequest& request, const ChartCoverage& coverage, const SamplePages& pages,
                        const EventItems* events = nullptr);
// Whether a card record at wall second t lies in the sound part (ReadRequest::SoundEnds).
bool IsSoundRecord(const ReadRequest& request, int64_t t);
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
// A cut, a missing file or the recorder off is a hole in time in one channel, and no state
// crosses a hole: second `second` of the page holds a state (expressway, driver, rest, load,
// PTO, waiting ...) only when it has a one-second record and the event file, when it was cut,
// still ran then (`lastStateSecond`, from LastStateSecond). The strips and the work times count
// only such seconds; a state open when a hole begins is closed there, and only an event after
// the hole sets it again.
// The page's last second that a cut event file still covered (the page's length when it was
// not cut), worked out once per page.
int LastStateSecond(const ReadRequest& request, const SamplePage& page);
inline bool HoldsState(const SamplePage& page, int second, int lastStateSecond)
{
    return second <= lastStateSecond && HasRecord(page, second);
}
void SetOpDataMemory(const ReadRequest& request, SamplePages& pages, const EventItems& events);
void EventToArray(const ReadRequest& request, SamplePages& pages, const EventItems& events, int kind);
bool ApplyStateEvent(int kind, int eventNo, int& state);
void SetStripValue(SamplePage& page, int second, int kind, int value);

// ---- Verification data --------------------------------------------------------------------
bool ReadKRMVHeader(ReadRequest& request, QString& message);
bool ReadKrmvSpeedData(ReadRequest& request, SamplePages& pages, EventItems& events, QString& message);
// Stored km/h of one 4-byte speed record: tenths of km/h big-endian, halves to even, cap 255.
int KrmvSpeed(uint8_t high, uint8_t low);
