#include "trip/DistanceTotal.h"

void FillDistanceTotal(OpDataPageArray& pages)
{
    qint64 offset = 0;
    qint64 previous = 0;
    bool first = true;
    for (qsizetype p = 1; p <= Ubound(pages); ++p) {
        OpDataPage& page = pages[size_t(p)];
        page.DistanceTotal.assign(page.Distance.size(), 0);
        for (qsizetype e = 1; e <= Ubound(page.Distance); ++e) {
            const qint16 raw = page.Distance[size_t(e)];
            if (first) {
                previous = raw;
                first = false;
            }
            qint64 v = qint64(quint16(raw)) + offset;
            if (v < previous) {
                offset += 65536;
                v += 65536;
            }
            page.DistanceTotal[size_t(e)] = qint32(v);
            previous = v;
        }
    }
}
