#pragma once
// A small in-memory trip for the statistics tests: one operation day whose pages are allocated
// as the readers allocate them, filled from per-second scripts.
#include "server/calc/CalcData.h"
#include "server/readers/ServerConfig.h"
#include "server/readers/ServerTrip.h"

#include <initializer_list>
#include <vector>

struct CalcTestTrip {
    ReadRequest request;
    SamplePages pages{1};
    EventItems events{1};
    ServerConfig config;

    // One day from start to end; its pages are allocated for the request's data kind.
    CalcTestTrip(int dataKind, const QDateTime& start, const QDateTime& end) {
        request.DataKind = dataKind;
        request.Drivers[0].DriverID = 11;
        request.Drivers[1].DriverID = 22;
        OperationDay& op = request.Ops[0];
        op.StartTime = start;
        op.EndTime = end;
        op.Date = WallTime(end.date());
        const int n = int(start.date().daysTo(end.date())) + 1;
        pages.resize(size_t(n + 1));
        // A record every second: a test that wants a hole clears Recorded.
        for (int p = 1; p <= n; ++p) {
            AllocateOpData(request, 0, pages[size_t(p)], p);
            fill(pages[size_t(p)].Coverage, 1, int(pages[size_t(p)].Coverage.size()) - 1, uint8_t(1));
        }
        op.FirstPage = 1;
        op.LastPage = n;
        op.DayCount = n;
    }

    OperationDay& day() { return request.Ops[0]; }
    SamplePage& page(int p = 1) { return pages[size_t(p)]; }

    // Writes values from sample `from` on.
    template <class T, class V>
    static void put(std::vector<T>& series, int from, const std::vector<V>& values) {
        for (size_t k = 0; k < values.size(); ++k) series.at(size_t(from) + k) = T(values[k]);
    }
    template <class T>
    static void fill(std::vector<T>& series, int from, int to, T value) {
        for (int i = from; i <= to; ++i) series.at(size_t(i)) = value;
    }

    std::vector<EventItem> eventsOf(int code) const {
        std::vector<EventItem> out;
        for (size_t i = 1; i < events.size(); ++i)
            if (events[i].EventNo == code) out.push_back(events[i]);
        return out;
    }
};
