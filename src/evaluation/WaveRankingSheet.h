#pragma once
// The template "ランキングシート" of the wave-index ranking, defined in code, and what its
// sheets did on their own when the ranking activated them.
//
// PrintSheet (printed, A4 portrait, columns A to O, fitted to the page width):
//   A1 the month ("２０２６年　１２月度"), C1 the title; rows 3-4 the belong table's heading
//   (C3 and D3 name the periods of a day-range run), row 5 its formatted row (rank, belong,
//   wave index, previous, blank, difference); row 13 the driver table's caption and row 14 its
//   heading (rank, belong, name, trips, distance, sudden accelerations and decelerations, wave
//   index, previous, difference, then the grades of all speeds and of the four bands in K:O,
//   whose band labels L14:O14 a bike-band run replaces); drivers from row 15. The text box
//   "解説" over H3:O11 explains the figures.
// DataSheet (the values the printed sheet works from):
//   B1 the fill flag (1 while the ranking activates the sheets), D1 the first driver row;
//   row 6 the settings: A6 = 1 marks a template that takes them, B6 and C6 the safety and
//   normal zone limits of the wave index (in hundredths), D6 zone colours, E6 zone rules,
//   F6 and G6 the per-distance acceleration and deceleration counts, H6 the unit distance (km);
//   A13 the number of drivers, B15:F the grades (4 Ex .. 0 D, -1 no distance) of each driver in
//   rank order: all speeds, then the four bands.
// Activating PrintSheet while B1 holds 1 lays the driver rows out: borders and number formats,
// the grades as letters in K:O, with D6 the wave indices filled by zone (safe below B6, normal
// below C6, the rest marked), with E6 a rule under the last row of the safe and of the normal
// zone (the rows run from the lowest index), without F6 / G6 the plain counts, and the print
// area down to the last driver.
#include "platformgui/Workbook.h"

#include <QString>
#include <memory>

namespace WaveRanking {

inline const QString kRankingSheetFile = QStringLiteral("ランキングシート.xls");
inline const QString kRankingSheetDefinition = QStringLiteral("ランキングシート");

std::unique_ptr<Workbook> BuildRankingSheetTemplate();
// What activating sheet `index` (from 1) of a workbook made from the template does; nothing for
// a workbook of another definition or while DataSheet B1 does not hold 1.
void RankingSheetActivated(Workbook& book, int index);
// The template file as a new workbook's source: the file's values over the formats, shapes and
// page set-up of the ranking sheet's definition, for a file that names it or, without it, holds
// "PrintSheet" and "DataSheet". Null with a description when the file cannot be read or is no
// ranking sheet.
std::unique_ptr<Workbook> OpenTemplateBook(const QString& path, QString* error);

}   // namespace WaveRanking

// Registers the wave ranking's template with the program's templates.
void RegisterWaveRankingTemplates();
