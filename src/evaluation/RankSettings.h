#pragma once
// What the rank settings window computes and stores, without a widget: the bar arithmetic
// (a threshold is the part of a 4800-twip bar right of its band), the dragging of the forty
// markers with the order Ex >= A >= B >= C kept inside each item, the share boxes, and the save
// (Rank row first, in its transaction; then the settings; then the program's memory).
#include "core/RankThreshold.h"

#include <QString>
#include <array>

class DbConnection;
struct GlobalConfig;

namespace RankBar {
// Editor geometry in twips.
inline constexpr int Left = 2280;
inline constexpr int Width = 4800;
inline constexpr int Height = 360;
inline constexpr int MarkerWidth = 180;
inline constexpr int MarkerHalf = MarkerWidth / 2;
inline constexpr int MarkerHeight = 345;
inline constexpr double StopRowShift = 478.825;   // room made for the temporary-stop row
// Top of an item's bar; item 9 only exists with temporary-stop checking.
double Top(int item, bool withStopRow);
}

// Band width (twips) that shows a threshold: (1 - t) * 4800, halves to even.
int BandWidthForThreshold(float threshold);
// The threshold a band width stands for, rounded to two decimals as the window stores it.
float ThresholdForBandWidth(int width);

// The forty bands (4 per item, k = 0 Ex, 1 A, 2 B, 3 C) and the dragging of their markers.
class RankBarEditor {
public:
    // Takes items 0 .. lastItem from the table; the rest stay 0 wide.
    void Load(const RankThresholdTable& table, int lastItem);
    int LastItem() const { return lastItem_; }

    int BandWidth(int index) const { return width_[index]; }
    void SetBandWidth(int index, int width) { width_[index] = width; }
    int MarkerLeft(int index) const { return RankBar::Left + width_[index] - RankBar::MarkerHalf; }
    // The value a band shows, 0..1.
    double Value(int index) const { return 1.0 - static_cast<double>(width_[index]) / RankBar::Width; }

    bool Dragging() const { return dragging_; }
    int DragIndex() const { return dragIndex_; }
    void Press(int index);
    // `x`: the pointer's position inside the held marker, in twips. Ignored unless `index` is held.
    void Move(int index, int x);
    void Release();

    // Items 0 .. lastItem of the table get the bands' thresholds (two decimals).
    void Store(RankThresholdTable& table) const;

private:
    void keepOrder(int index);

    std::array<int, 4 * kRankItemCount> width_{};
    int lastItem_ = 8;
    bool dragging_ = false;
    int dragIndex_ = -1;
};

// Leaving a share box (wave or acceleration/deceleration share).
enum class ShareBoxCheck {
    Accepted,     // 0 < v <= 99: the other box gets 100 - v
    ZeroRefused,  // empty or 0: "空欄または0は設定できません。", the focus stays, the last text returns
    Reverted,     // not a number or above 99: the last accepted text returns
};
ShareBoxCheck CheckShareBox(const QString& text, qint32* value = nullptr);

// Writes the thresholds of items 0 .. 8 (and item 9 with temporary-stop checking) into the Rank
// row with ID 1 in one transaction. False, rolled back, with the reason in `error`, when the
// statement fails or no row was changed.
bool UpDateRankData(DbConnection& db, const RankThresholdTable& table, bool useTemporarilyStop, QString* error);

// Reads one item's four thresholds from the Rank row with ID 1; false when there is no row.
bool ReadRankItem(DbConnection& db, int item, RankPoints& points);

// What the window's OK hands over.
struct RankSettingsInput {
    RankThresholdTable Edited;       // the memory table with the edited items put in
    bool WeightingShown = false;     // the share and unit-distance frames are visible
    QString Share0, Share1, UnitDistance;
    bool MonCalc = false;
    bool UseTemporarilyStop = false;
};
// The OK of the window: checks the shares (their messages), updates the Rank row, then saves
// the shares, the unit distance and MonCalc to the settings and `config`, then puts the
// thresholds into `memory`, and says "セーブが終了しました。". A refused or failed save changes
// nothing. Returns true when saved; else `focusBox` names the box to focus (-1 none).
bool SaveRankSettings(DbConnection& db, const RankSettingsInput& input, RankThresholdTable& memory,
                      GlobalConfig& config, int* focusBox = nullptr);
