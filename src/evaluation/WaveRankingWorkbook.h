#pragma once
// The wave ranking's workbook: a new workbook from the template "ランキングシート", its
// printed sheet filled with the headings, the belong table and the driver table, its data sheet
// with the dialog's settings row, the first driver row and every driver's grades; then the
// printed sheet goes to the presenter (the print preview).
#include "core/BatchCondition.h"
#include "evaluation/WaveRankRows.h"
#include "platformgui/Workbook.h"

namespace WaveRanking {

// The whole output; true when the workbook reached the presenter. A failure shows
// "エクセルを開く際に、エラーが発生しました" with its description and drops the workbook.
bool OutputRankingWorkbook(const WaveRankingState& state, const BatchWaveSheetOptions& sheetOptions,
                           const BatchCondition& condition, const QVector<WaveRankRow>& rows);
// Fills both sheets of a workbook made from the template.
void WriteRankingSheets(const WaveRankingState& state, Workbook& book, const QVector<WaveRankRow>& rows);
// Moves firstDriverRow down by one for each belong from the eighth on.
void WriteBelongTable(const WaveRankingState& state, Worksheet& sheet, qint32& firstDriverRow,
                      const QVector<WaveRankRow>& rows);
void WriteDriverTable(const WaveRankingState& state, Worksheet& sheet, qint32 firstDriverRow,
                      const QVector<WaveRankRow>& rows, qint32& driverCount);
void WriteRankMatrix(Worksheet& sheet, qint32 driverCount, const QVector<WaveRankRow>& rows);

// "12" and "   [0.35]": a count with its figure per unit distance (TaniKyori km).
QString PerDistanceText(qint32 count, qint32 taniKyori, double distance);
// Digits, Latin letters, signs and the blank in their full-width forms.
QString ToFullWidth(const QString& text);

}   // namespace WaveRanking
