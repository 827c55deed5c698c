/*
 * Judges how a logger trip passed its stop places on one day and records each pass as an event and
 * a count. Directions and positions are copied out of the day's pages, the track cleaning works on
 * those copies, and the judgement then reads them beside the original speeds and times. The pages
 * themselves are never changed. Each judged pass comes back through a callback, which appends to
 * events and raises a counter of the day.
 */
#include "server/calc/TemporaryStopCheck.h"

#include "server/readers/ReaderSupport.h"
#include "shared/GpsTrack.h"
#include "shared/RunTimeErrors.h"
#include "shared/TemporaryStop.h"

#include <exception>
#include <vector>

bool CheckTemporaryStops(const PlaceList& stopPlaces, int32_t placeRadius, ReadRequest& request, int day,
                         const SamplePages& pages, EventItems& events)
{
    if (request.DataKind < 100)
        return true;
    try {
        OperationDay& op = request.Ops.at(size_t(day));
        // Element 0 is not a place, so a list of one entry has nothing to judge.
        if (op.LastPage < op.FirstPage || stopPlaces.size() <= 1)
            return true;
        struct Copy {
            std::vector<int16_t> Direction;
            std::vector<int32_t> Latitude, Longitude;
        };
        std::vector<Copy> copies;
        copies.reserve(size_t(op.LastPage - op.FirstPage + 1));
        std::vector<TrackPage> track;
        for (int p = op.FirstPage; p <= op.LastPage; ++p) {
            const SamplePage& page = pages.at(size_t(p));
            copies.push_back({page.Direction, page.Latitude, page.Longitude});
        }
        // Starts only once copies is complete; it does not grow after this, so its elements stay
        // where they are.
        for (size_t i = 0; i < copies.size(); ++i)
            track.push_back({pages[size_t(op.FirstPage) + i].Speed, copies[i].Direction, copies[i].Latitude,
                             copies[i].Longitude});
        CleanTrack(request.DataKind, track);

        std::vector<StopSeriesPage> series;
        for (size_t i = 0; i < copies.size(); ++i) {
            const SamplePage& page = pages[size_t(op.FirstPage) + i];
            series.push_back({page.RecStart, page.RecEnd, page.Speed, copies[i].Latitude, copies[i].Longitude,
                              copies[i].Direction});
        }
        JudgeTemporaryStops(series, stopPlaces, placeRadius, [&](const StopPass& pass) {
            EventItem e;
            e.DayIndex = day;
            e.Date = pass.Date;
            e.EventNo = pass.Ok ? 107 : 108;
            e.DriverID = request.Drivers[0].DriverID;
            e.Latitude = pass.Latitude;
            e.Longitude = pass.Longitude;
            e.PlaceID = pass.PlaceID;
            events.push_back(e);
            // Goes with the event number: 107 raises HiFreqOpAcc, 108 raises HiFreqOpDec.
            ++(pass.Ok ? op.HiFreqOpAcc : op.HiFreqOpDec);
        });
        return true;
    } catch (const std::exception& e) {
        // Nobody sees a box on the server: it logs the failure and fails the import.
        const auto* re = dynamic_cast<const ReaderError*>(&e);
        // An exception without a number of its own, such as a page index out of range, is logged
        // as a subscript error.
        ReaderLog(request.TruckID, QStringLiteral("JudgeTemporaryStops"), re ? re->number() : ReaderErr::Subscript,
                  QStringLiteral("一時停止計算エラー：") + QString::fromUtf8(e.what()));
    }
    return false;
}
