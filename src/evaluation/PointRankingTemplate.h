#pragma once
// The template "総合評価ランキングシート": one sheet, "Sheet1", plain A4 landscape, fitted to
// the page width, half-inch margins, 35 columns:
//
//   A 順位 (7)   B 乗務員名 (16)   C 前月 (6)   D 当月 (6)   E..AI one column per day (3.4)
//
//   row 1   A1 "前月：", B1 the previous month, C1:O1 "評価タイプ：…", P1:T1 [belong],
//           U1:AF1 [period] (merged blocks)
//   row 2   "総合評価ランキング" bold over A2:N2; "出力日：" in AD2:AF2, the date in AG2:AI2
//   row 3   headings A3:A4 .. D3:D4 merged, grey; E3:AI3 the day of the month
//   row 4   E4:AI4 the weekday
//   row 5   the first table line: thin borders, C and D "0.0", days "0", day font 8 pt;
//           the run copies it down for every further driver
//
// The run writes the values; everything else here is the sheet's look.
#include "platformgui/Workbook.h"

#include <QString>

#include <memory>

inline const QString kPointRankingDefinition = QStringLiteral("総合評価ランキングシート");

std::unique_ptr<Workbook> PointRankingTemplate();
// Registers the overall ranking template (the wave ranking registers its own).
void RegisterPointRankingTemplates();
