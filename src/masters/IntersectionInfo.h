#pragma once
// A place's stop-sign approach directions, as stored in Places.H_USR_01: one 12-character slot
// per direction box that holds a direction, packed to the front in box order. A slot is the
// direction in three digits followed by its 9-character stop-check detail: stop time (2),
// continuous 0 / area total 1 (1), stop speed (2), radius (2), direction range (2).
// The details dialog works on a 48-character form with all four slots, blanks for empty boxes.
#include <QLineF>
#include <QRectF>
#include <QString>
#include <array>

struct TemporarilyStopConfig;

inline constexpr int kApproachSlotLength = 12;
inline constexpr int kApproachDetailLength = 9;
inline constexpr int kApproachBoxes = 4;

using ApproachTexts = std::array<QString, kApproachBoxes>;

// The detail a direction takes when it has none of its own. Values outside the ranges the
// stop-sign settings page accepts (a hand-edited settings file) are clamped into them, so the
// detail always has 9 characters and the slots behind it stay in place.
QString DefaultApproachDetail(const TemporarilyStopConfig& config);

// Direction of a box's text: its number rounded to a whole number; -1 for an empty box.
int ApproachDirectionOf(const QString& boxText);
// Empty when the box text is acceptable (empty, or 0 to 359), else the refusal message.
QString CheckApproachDirection(const QString& boxText);

// The stored text for the four boxes and their details; empty (stored as NULL) when no box
// holds a direction.
QString PackIntersectionInfo(const ApproachTexts& boxTexts, const ApproachTexts& details);

// A stored text unpacked into boxes: slot j goes to box j. A box without a slot gets an empty
// text and `defaultDetail`.
struct UnpackedIntersection {
    ApproachTexts BoxTexts;
    ApproachTexts Details;
};
UnpackedIntersection UnpackIntersectionInfo(const QString& stored, const QString& defaultDetail);

// The details dialog's 48-character form: per box the direction "000" and its detail, or 12
// blanks for an empty box. Empty when no box holds a direction (the dialog is not opened).
QString BuildDetailsParam(const ApproachTexts& boxTexts, const ApproachTexts& details);
// After "確定": the details of the boxes holding a direction, taken back from the form.
void ApplyDetailsParam(const QString& param, const ApproachTexts& boxTexts, ApproachTexts& details);

// One slot of the dialog's form, as the dialog shows it.
struct DetailSlotView {
    bool Used = false;          // characters 1-3 not blank
    QString Direction;          // "90" for "090"
    QString Values[4];          // stop time, stop speed, radius, range as decimal text ("5" for "05")
    bool AreaTotal = false;     // character 6 non-zero
};
DetailSlotView ReadDetailSlot(const QString& param, int slot);   // slot 1..4
// Overwrites characters 4-12 of a used slot with the values ("00" each) and the counting mode.
QString WriteDetailSlot(const QString& param, int slot, const QString values[4], bool areaTotal);
// Empty when the value of a dialog box of the given column (0 time, 1 speed, 2 radius,
// 3 range) is acceptable, else its message.
QString CheckDetailValue(int column, const QString& text);

// The three lines of a direction arrow beside `rect` (the direction label or box): shaft and
// two barbs, y growing downwards, pointing up for 0 and turning clockwise. r is half the
// rect's height, barbs 0.8 r, both rounded halves to even; the centre is 1.5 widths right of
// the rect's left edge and r below its top.
std::array<QLineF, 3> ApproachArrowLines(const QRectF& rect, int direction);
