#include "trip/RecalcOpData.h"

#include "core/DbConnection.h"
#include "trip/RecalcAccDec.h"
#include "trip/StatsWriteBack.h"
#include "trip/TemporaryStop.h"

#include <algorithm>
#include <exception>

namespace {
// Inside a caller's transaction a failing statement would spoil the whole transaction, so the
// steps whose failure is ignored run under a savepoint there.
template <class F>
bool IgnorableStep(DbConnection& db, F&& step) {
    if (!db.inTransaction()) return step();
    const QString name = QStringLiteral("recalc_optional");
    if (!db.savepoint(name)) return false;
    const bool ok = step();
    if (ok)
        db.releaseSavepoint(name);
    else
        db.rollbackToSavepoint(name);
    return ok;
}
}  // namespace

bool ClearRecalcStatistics(GeneralData& header, const RecalcSettings& settings) {
    // The stored seconds cannot tell a hole from a parked second; the import left the hole out of
    // the stop time, so the registered figures say how long it was.
    const qint64 span = WallSecondsBetween(header.StartTime, header.EndTime);
    header.UnrecordedTime = qint32(std::clamp<qint64>(span - header.DrvTime - header.Waiting, 0, span));
    header.DrvTime = 0;
    header.Waiting = 0;
    header.IdlingTime = 0;
    header.Idling = 0;
    header.AccumRevo = 0;
    header.AccFlowWhileIdle = 0;
    header.EmptyLoadDist = 0;
    header.EnergyLossHigh = 0;
    header.EnergyLossLow = 0;
    header.LowDist = 0;
    header.HighDist = 0;
    header.LowAccFlow = 0;
    header.HighAccFlow = 0;
    header.AccumRevoEx = 0;
    header.PtoIdlTime = 0;
    header.FlowWhileIdlPto = 0;
    // With MileageFlg 1 the recorder's own counts are kept.
    if (header.MileageFlg != 1) {
        header.Acceleration = 0;
        header.Deceleration = 0;
    }
    if (settings.HasMileage) header.CntIdling = 0;
    if (settings.UseTemporarilyStop) {
        header.HiFreqOpAcc = 0;
        header.HiFreqOpDec = 0;
    }
    return true;
}

bool RemoveRecalcEvents(const GeneralData& header, EventDataArray& events, const RecalcSettings& settings) {
    if (!IsGpsLoggerData(header) || events.size() <= 1) return true;
    const bool stops = settings.UseTemporarilyStop;
    events.erase(std::remove_if(events.begin() + 1, events.end(),
                                [&](const EventData& e) {
                                    return e.EventNo == 65 || e.EventNo == 66 ||
                                           (stops && (e.EventNo == 107 || e.EventNo == 108));
                                }),
                 events.end());
    return true;
}

bool RecalcOpData(DbConnection& db, const RecalcSettings& config, GeneralData& header, OpDataPageArray& pages,
                  EventDataArray& events) {
    const GeneralData saved = header;
    const RecalcSettings& settings = config;
    try {
        SpeedBandArray speedBands{};
        RevBandArray revBands{};
        if (events.empty()) events.resize(1);
        bool ok = ClearRecalcStatistics(header, settings) && RemoveRecalcEvents(header, events, settings) &&
                  CalcSpeedStatistics(header, pages, settings, speedBands, revBands) &&
                  CalcIdlingStatistics(header, pages, settings) && CalcRevolutionsPerKm(header, pages, settings) &&
                  RecalcAccDec(header, pages, events, settings.Preference, kAccDecRecalcMode);
        // The judgement needs a position and a heading every second, which only logger data
        // has; card and verification trips keep their counters at 0.
        if (ok && settings.UseTemporarilyStop && IsGpsLoggerData(header)) {
            PlaceList stopPlaces(1);
            // without places there is simply nothing to judge
            IgnorableStep(db, [&] { return LoadTempStopPlaces(db, stopPlaces); });
            ok = RecalcTemporaryStops(header, pages, events, stopPlaces, settings.PlaceRadius);
        }
        if (ok) ok = WriteBackStatistics(db, settings, header, events, speedBands, revBands);
        if (ok) {
            if (settings.HasConsumpFuel) IgnorableStep(db, [&] { return CopyConsumpFuel(db, header); });
            return true;
        }
    } catch (const std::exception&) {
    }
    header = saved;
    return false;
}

bool RecalcOpData(GeneralData& header, OpDataPageArray& pages, EventDataArray& events) {
    return RecalcOpData(TheDb(), RecalcSettings::FromConfig(), header, pages, events);
}
