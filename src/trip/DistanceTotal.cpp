/*
 * Turns the pages' wrapping distance values into running totals.
 */
#include "trip/DistanceTotal.h"

void FillDistanceTotal(OpDataPageArray& pages)
{
    // Shared by all pages, so a wrap carries over: 65535 then 2 gives 65538.
    DistanceCounter counter;
    for (qsizetype p = 1; p <= Ubound(pages); ++p) {
        OpDataPage& page = pages[size_t(p)];
        page.DistanceTotal.assign(page.Distance.size(), 0);
        for (qsizetype e = 1; e <= Ubound(page.Distance); ++e)
            page.DistanceTotal[size_t(e)] = qint32(counter.next(page.Distance[size_t(e)]));
    }
}
