#pragma once
// The order of the wave ranking: belong sums become means and grades, each belong takes its
// previous period's mean, then belongs and drivers of the selected period are ranked, each group
// by itself, lowest wave index first, equal values sharing a rank (1, 2, 2, 4).
#include "evaluation/WaveRankRows.h"

namespace WaveRanking {

// After both passes: the belong rows' sums become means, the member counts grades.
void AverageBelongRows(const WaveRankingState& state, QVector<WaveRankRow>& rows);
// Ranks the belongs (when there are any) and the drivers; false after "データが存在しません。"
// when no driver row is left, and then no workbook is written.
bool GetDataRank(const WaveRankingState& state, QVector<WaveRankRow>& rows);
// Keys (from element 1) of the kind-1 belong rows (belongMode) or driver rows; their number.
qint32 CollectRankKeys(const QVector<WaveRankRow>& rows, QVector<RankKey>& keys, bool belongMode);
// Sorts the keys and writes Seq and RankPos into their rows.
void CalcDataRank(QVector<WaveRankRow>& rows, QVector<RankKey>& keys);
// Ascending by wave index, then by ID: drivers on the same index follow each other by DriverID.
void SortRankKeys(QVector<RankKey>& keys, qint32 first, qint32 last);
void SwapRankKeys(QVector<RankKey>& keys, qint32 i, qint32 j);

}   // namespace WaveRanking
