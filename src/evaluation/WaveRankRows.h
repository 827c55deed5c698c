#pragma once
// The rows of the wave-index ranking ("波状運転指数ランキング"), the program state a run reads,
// and the optional trace file. A driver row holds one driver's figures over the selected period;
// a belong row, while the passes run, sums its members' figures for one pass (Kind 1 selected
// period, 2 the period before), and the ranking turns the sums into means.
#include "core/BatchCondition.h"
#include "core/DbConnection.h"
#include "core/RankThreshold.h"
#include "evaluation/WaveMonth.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <array>

struct GlobalConfig;

namespace WaveRanking {

struct WaveBandFigures {
    float Score = 0;
    float WaveIndex = 0;
    float Distance = 0;
    qint32 Rank = 0;   // a belong row counts its members here until the ranking grades it
};

struct WaveRankRow {
    qint32 Kind = 0;          // driver rows 1; belong rows the pass
    qint32 BelongID = 0;      // organisation mode: the grouped six-digit code
    QString BelongName;
    qint32 DriverID = 0;      // -1 for belong rows
    QString DriverName;
    bool Rec_DelFlag = false;
    float PrevWave = -1;      // the previous period's wave index; -1 when there is none
    std::array<WaveBandFigures, 5> Bands{};   // 0 all speeds, 1..4 the speed bands
    qint32 TripCount = 0;
    double Distance = 0;
    qint32 Acceleration = 0;
    qint32 Deceleration = 0;
    qint32 EventCount = 0;    // button presses, only with RankingOptPrint
    qint32 Seq = 0;           // position after sorting
    qint32 RankPos = 0;       // competition rank
};

struct RankKey {
    qint32 ID = 0;            // DriverID (-1 for belongs)
    float WaveIndex = 0;
    qint32 Rank = 0;
    qint32 Seq = 0;
    qint32 RowIndex = 0;
};

// What a run reads of the program: taken once, so that tests can set each switch.
struct WaveRankingSettings {
    bool OrganisationMode = false;   // belong IDs are six-digit organisation codes
    bool RankingOptPrint = false;    // the button counts in place of the previous period
    qint32 TaniKyori = 0;            // the reports' unit distance for the per-distance counts
    qint16 BBMode = 0;               // 0 trucks, 1 business motorcycles, 2 both
    bool BikeBands = false;
    std::array<qint16, 5> SpeedBandLimits{};
    bool MonCalc = false;
    qint32 SystemModel = 0;
    DbEngine Engine = DbEngine::PostgreSql;
    OrgSelection Org;
    RankThresholdTable Thresholds;
    QDate Today;                     // a to-date after it is cut to it
    static WaveRankingSettings FromConfig(const GlobalConfig& config, const RankThresholdTable& thresholds,
                                          const OrgSelection& org, DbEngine engine);
    WaveReadOptions readOptions() const;
    WaveEvalSettings evalSettings() const;   // points into this record
};

// Ranking.log on the desktop: written only when the file existed before the run, which then
// empties it. Lines are CP932 "yyyy/mm/dd hh:nn:ss text".
class RankingLog {
public:
    void start(const QString& path);
    bool on() const { return m_on; }
    const QString& path() const { return m_path; }
    void write(const QString& text) const;

private:
    bool m_on = false;
    QString m_path;
};

// One run's state: its settings, the log, and the ranges a day-range run prints.
struct WaveRankingState {
    WaveRankingSettings Settings;
    RankingLog Log;
    std::array<QDateTime, 2> SelectedRange;
    std::array<QDateTime, 2> PreviousRange;
};

// The six-digit code; without a level-2 selection its last two digits read "00", so the belongs
// of one second-level unit share a row.
QString FormatBelongCode(const WaveRankingState& state, qint32 code);
// The first row (from 1) of that kind whose belong (belongMode) or driver matches the key;
// found = 0 and false when there is none.
bool FindRankRow(const WaveRankingState& state, const QVector<WaveRankRow>& rows, qint32& found, qint32 key,
                 bool belongMode, qint32 kind);
// Single values as the log prints them (up to seven significant digits).
QString LogNumber(double value);

}   // namespace WaveRanking
