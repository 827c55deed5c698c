#pragma once
// The ideal speed of a report row's samples through the wave library's block variant, and the
// pass that runs it over the report rows. The row keeps the wave indices read from the stored
// trip; the band losses and distances become those of the calculation. Without samples the
// indices are recomputed from the row's stored losses and distances.
#include "reports/daily/ReportSamples.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct WaveLossBlock;

namespace DailyReport {

// Title-less failure text: "理想速度取得エラー：" + number + ":" + description.
inline constexpr const char* kIdealSpeedErrorText = "理想速度取得エラー：";

// The call into the wave library, in its argument order (speeds in/out, distance, first block,
// second block, count, band limits, constant 5, headings); 0 = success.
using ReportWaveCall = std::function<int32_t(double* speeds, double distance, WaveLossBlock* block,
                                             double* waveDist, int32_t count, const double* bandLimits,
                                             int32_t constant, const int16_t* headings)>;

// Replaces the library call while it lives (tests watch the series or make the call fail).
class ScopedReportWaveCall {
public:
    explicit ScopedReportWaveCall(ReportWaveCall call);
    ~ScopedReportWaveCall();
    ScopedReportWaveCall(const ScopedReportWaveCall&) = delete;
    ScopedReportWaveCall& operator=(const ScopedReportWaveCall&) = delete;

private:
    ReportWaveCall previous_;
};

// Computes trip's ideal speed over the given sets, taken one after the other as one series
// (each set's samples 1..N). Writes each set's IdealSpeed (same indexes as Speed), converts
// Speed to mph where an ideal speed was stored when the program shows miles. A failing call
// shows one message and leaves the sets untouched.
void CalcReportIdealSpeed(ReportTrip& trip, const std::vector<ReportSampleSet*>& sets);
// The same with the report arrays: sets 1..last of `sets` (element 0 is the placeholder), row `row`.
void CalcReportIdealSpeed(std::vector<ReportTrip>& trips, std::vector<ReportSampleSet>& sets, int row);

// Row i with set i only (sets are aligned with the rows), when the set holds row i's trip: a
// two-driver trip is computed once per set, so no speed is converted to miles twice. With
// `coaching` each paired set's IdealSpeed is first reset to zeros, one per Speed element.
void RunIdealSpeedPass(std::vector<ReportTrip>& trips, std::vector<ReportSampleSet>& sets, bool coaching);

} // namespace DailyReport
