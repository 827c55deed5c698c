/*
 * Turns the belong sums into means and grades, then gives belongs and drivers their positions.
 * Averaging must run once, after the last pass, because it replaces the member counts it divides
 * by. Ranking works on small keys that point back to their rows, so the row array itself is never
 * reordered; output order is read from Seq.
 */
#include "evaluation/WaveRankingOrder.h"

#include "core/DialogService.h"

#include <cmath>

namespace WaveRanking {

namespace {

bool precedes(const RankKey& a, const RankKey& b)
{
    return a.WaveIndex < b.WaveIndex || (a.WaveIndex == b.WaveIndex && a.ID < b.ID);
}

}   // namespace

void AverageBelongRows(const WaveRankingState& state, QVector<WaveRankRow>& rows)
{
    // Grade items of groups 0..4: all speeds, then the 20, 40, 60 and 80 km/h bands.
    static const int items[5] = {RankWave, RankWave20, RankWave40, RankWave60, RankWave80};
    for (int i = 1; i < rows.size(); ++i) {
        WaveRankRow& row = rows[i];
        if (row.DriverID >= 0)
            continue;
        // Still the member count at this point. The trace line has to come before the loop below,
        // which overwrites both the sum and the count.
        const qint32 members = row.Bands[0].Rank;
        if (state.Log.on() && members > 0) {
            const double mean = double(row.Bands[0].WaveIndex) / members;
            state.Log.write(QStringLiteral("【所属平均】配列No=%1,月No=%2, CD = %3 , 波状計=%4,件数=%5,平均波状=%6(%7)")
                                .arg(i, 5, 10, QLatin1Char('0'))
                                .arg(row.Kind)
                                .arg(row.BelongID, 6, 10, QLatin1Char('0'))
                                .arg(LogNumber(row.Bands[0].WaveIndex))
                                .arg(members)
                                .arg(QString::number(mean, 'g', 15))
                                .arg(LogNumber(std::round(mean * 1000) / 1000)));
        }
        for (int k = 0; k < 5; ++k) {
            WaveBandFigures& b = row.Bands[k];
            const qint32 n = b.Rank;
            // Nobody drove in this band: its figures stay 0 and the division by zero is avoided.
            if (n <= 0)
                continue;
            b.Score /= float(n);
            b.WaveIndex /= float(n);
            // The grade comes from the mean score, not from the members' grades. Scores 60, 70 and
            // 95 sum to 225, and 225 / 3 = 75 is graded. Distance is left as a sum.
            b.Rank = RankOf(state.Settings.Thresholds, items[k], b.Score);
        }
        // The index is already a mean here. A belong with members only in the previous period has
        // no kind-1 row, and its mean is then not carried over.
        if (row.Kind == 2) {
            qint32 found = 0;
            if (FindRankRow(state, rows, found, row.BelongID, true, 1))
                rows[found].PrevWave = row.Bands[0].WaveIndex;
        }
    }
}

bool GetDataRank(const WaveRankingState&, QVector<WaveRankRow>& rows)
{
    QVector<RankKey> keys;
    if (CollectRankKeys(rows, keys, true) > 0)
        CalcDataRank(rows, keys);
    // The keys are rebuilt from scratch, so driver positions start at 1 again, independent of the
    // belongs.
    if (CollectRankKeys(rows, keys, false) <= 0) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("No Data"), QStringLiteral("データが存在しません。"));
        return false;
    }
    CalcDataRank(rows, keys);
    return true;
}

qint32 CollectRankKeys(const QVector<WaveRankRow>& rows, QVector<RankKey>& keys, bool belongMode)
{
    keys = QVector<RankKey>(1);
    for (int i = 1; i < rows.size(); ++i) {
        const WaveRankRow& r = rows[i];
        // Previous-period belong rows get no key and keep Seq and RankPos at 0.
        if (r.Kind != 1)
            continue;
        if (belongMode ? r.DriverID != -1 : r.DriverID < 1)
            continue;
        RankKey k;
        k.ID = r.DriverID;
        k.WaveIndex = r.Bands[0].WaveIndex;
        k.RowIndex = i;
        keys.append(k);
    }
    return qint32(keys.size()) - 1;
}

void CalcDataRank(QVector<WaveRankRow>& rows, QVector<RankKey>& keys)
{
    const qint32 n = qint32(keys.size()) - 1;
    SortRankKeys(keys, 1, n);
    qint32 b = 1;
    // b is the position of the first key of the current tie. For indexes 10, 20, 20, 30 it goes 1,
    // 2, 2, 4, while Seq runs 1 to 4.
    for (qint32 i = 1; i <= n; ++i) {
        keys[i].Seq = i;
        // Exact comparison: equal single values share the rank of the first of them.
        if (keys[i].WaveIndex != keys[b].WaveIndex)
            b = i;
        keys[i].Rank = b;
    }
    for (qint32 i = 1; i <= n; ++i) {
        WaveRankRow& row = rows[keys[i].RowIndex];
        row.Seq = keys[i].Seq;
        row.RankPos = keys[i].Rank;
    }
}

void SortRankKeys(QVector<RankKey>& keys, qint32 first, qint32 last)
{
    // The middle key as pivot, one partition pass, then each side; the belongs' order among
    // equal values (their IDs are all -1) is the one this scheme leaves.
    while (first < last) {
        const qint32 middle = (first + last) / 2;
        const RankKey pivot = keys[middle];
        // Moves the first key into the pivot's place and leaves slot first free. During the loop,
        // first + 1 to placed hold keys that precede the pivot. Indexes 30, 10, 20 take 10 as
        // pivot and become 10, 30, 20 after this pass; the next pass sorts the last two.
        keys[middle] = keys[first];
        qint32 placed = first;
        for (qint32 i = first + 1; i <= last; ++i) {
            if (precedes(keys[i], pivot)) {
                ++placed;
                SwapRankKeys(keys, i, placed);
            }
        }
        keys[first] = keys[placed];
        keys[placed] = pivot;
        // The smaller side by recursion, the larger in this loop: the depth stays logarithmic.
        if (placed - first < last - placed) {
            SortRankKeys(keys, first, placed - 1);
            first = placed + 1;
        } else {
            SortRankKeys(keys, placed + 1, last);
            last = placed - 1;
        }
    }
}

void SwapRankKeys(QVector<RankKey>& keys, qint32 i, qint32 j)
{
    std::swap(keys[i], keys[j]);
}

}   // namespace WaveRanking
