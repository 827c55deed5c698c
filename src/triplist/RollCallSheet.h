#pragma once
// The roll-call sheet: one roll call written to a workbook made from one of two templates
// ("点呼結果シート" without photo, "点呼結果シート写真付" with it), then previewed or printed.
//
// Both templates hold two sheets:
//
//   1 "Sheet1"  the printed form, plain A4 portrait, 32 columns A..AF of width 2 and half-inch
//               margins:
//                 row 1        "点呼結果" over A1:AF1, bold, centred
//                 rows 3..7    labels in A:E, values in F:AF (F:U in the photo template)
//                              3 点呼日時 <- Data!A1   4 車両№  <- Data!C1
//                              5 登録番号 <- Data!D1   6 乗務員 <- Data!F1
//                              7 点呼場所 <- Data!G1
//                 W3           the photo's top-left corner (photo template)
//                 row 12       headers "№" A:B, "点　呼　内　容" C:Z, "結果" AA:AF, grey
//                 rows 13..    one bordered row per data-sheet row 2.. (A, B, C of the data
//                              sheet); the template has 20, more are copied from the last one
//   2 "Data"    filled by the program: row 1 A..H time, vehicle ID, vehicle number,
//               registration, driver ID, driver name, place, roll-call ID; from row 2 the
//               question rows (number, question, answer), the alcohol test last.
//
// The printed form shows the data sheet through the links above, which the program resolves
// when the data is written (our workbooks hold values, not formulas).
#include "platformgui/Workbook.h"
#include "triplist/RollCallTexts.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class QWidget;

inline constexpr const char* kRollCallPrintSheet = "Sheet1";
inline constexpr const char* kRollCallDataSheet = "Data";
inline constexpr int kRollCallFirstRow = 13;     // first question row of the printed form
inline constexpr int kRollCallTemplateRows = 20; // question rows the template holds

struct RollCallSheetData {
    QString CallTime;      // "yyyy/mm/dd hh:nn"
    qint32 TruckID = 0;
    qint32 TruckNo = 0;
    QString RegNumber;
    qint32 DriverID = 0;
    QString DriverName;
    QString Place;
    qint32 TenkoLogID = 0;
    std::vector<RollCallRow> Rows;   // answers, then the alcohol test
};

// The template workbook of that name: "点呼結果シート" or "点呼結果シート写真付".
std::unique_ptr<Workbook> RollCallSheetTemplate(bool withPhoto);

// The data sheet's cells, every value as the text shown.
void FillRollCallDataSheet(Worksheet& data, const RollCallSheetData& values);

// A new workbook from the template: the data sheet filled, the printed form showing it, the
// photo (when given) at W3 of the first sheet, which is made active.
std::unique_ptr<Workbook> BuildRollCallSheet(const RollCallSheetData& values, const QImage& photo);

// Preview hands the printed form to the workbook presenter; printing asks the dialog service
// for the printer and prints it there at once. False with a description on failure; a
// cancelled printer choice prints nothing and is no failure.
bool OutputRollCallSheet(const Workbook& book, bool preview, QWidget* owner, QString* error);
