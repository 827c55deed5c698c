#pragma once
// The chart reader tests' run: a card folder with its request, the chart files written from
// samples, the pages read back, and small readers of those pages.
#include "ReaderTestSupport.h"
#include "server/readers/ChartFiles.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

inline const QDateTime kStart = WallTime(2019, 4, 1, 8);
inline const QDateTime kEnd = WallTime(2019, 4, 1, 8, 59, 59);

struct ChartRun {
    CardFolder folder;
    ReadRequest request;
    SamplePages pages;
    AlldataWarnItems warnings{1};
    ServerConfig config;
    QString message;
    bool ok = false;

    explicit ChartRun(int kind = 0, QDateTime start = kStart, QDateTime end = kEnd)
        : request(MakeRequest(folder.path(), kind, start, end)) {}
    void chart(int page, const std::vector<cardgen::Sample>& samples)
    {
        QByteArray b;
        for (const auto& s : samples)
            b += request.DataKind == 0 ? cardgen::EncodeChart20(s) : cardgen::EncodeChart32(s);
        const QString name = request.DataKind == 0 ? QString::number(page) : QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'));
        folder.bytes(QStringLiteral("chart/Data") + name + QStringLiteral(".dat"), b);
    }
    bool read1()
    {
        pages.assign(size_t(request.Ops[0].DayCount) + 1, SamplePage{});
        ok = ReadChartData1(request, config, pages, warnings, message);
        return ok;
    }
    const SamplePage& page(int n = 1) const { return pages[size_t(n)]; }
    // A kind-1 run of one page whose one-second channel recorded every second: false if the
    // page could not be set up.
    bool recordedPage()
    {
        pages.resize(2);
        if (!AllocateOpData(request, 0, pages[1], 1))
            return false;
        std::fill(pages[1].Coverage.begin() + 1, pages[1].Coverage.end(), cover::Recorded);
        return true;
    }
    // Page n's ten-second file: a record every ten seconds of [0, to) from the page's start,
    // none over [offFrom, offTo), each holding counter(t).
    template <class Counter>
    void tenSecond(int n, int to, Counter counter, int offFrom = 0, int offTo = 0)
    {
        QByteArray b;
        for (int t = 0; t < to; t += 10) {
            if (t >= offFrom && t < offTo)
                continue;
            cardgen::TenRecord r;
            r.Time = pages[size_t(n)].RecStart.addSecs(t);
            r.Distance = counter(t);
            b += cardgen::EncodeTen(r);
        }
        folder.bytes(QStringLiteral("chart/Data10_%1.dat").arg(n, 2, 10, QLatin1Char('0')), b);
    }
};

inline std::vector<int> Speeds(const SamplePage& p, int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(p.Speed[size_t(i)]);
    return v;
}

inline std::vector<int> Fuel(const SamplePage& p, int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(p.AccFlow[size_t(i)]);
    return v;
}
// The speed at second `i` of drives at 72 km/h over (from, to] each, reached and left at 8 km/h
// a second.
inline int RampedSpeed(int i, std::initializer_list<std::pair<int, int>> drives)
{
    int v = 0;
    for (const auto& [from, to] : drives)
        if (i > from && i <= to)
            v = std::max(v, std::min({72, 8 * (i - from), 8 * (to - i + 1)}));
    return v;
}
