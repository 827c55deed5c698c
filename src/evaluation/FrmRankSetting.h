#pragma once
// The rank settings window "frmRankSetting": the grade thresholds of every evaluation item,
// set by dragging four markers along the item's bar, the monthly-mean switch, and, behind a
// press with Ctrl+Shift held on the frame "期間データ計算設定", the daily report's share of the
// wave index and of the acceleration/deceleration counts and the unit distance.
// OK stores through SaveRankSettings; キャンセル closes without storing.
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "core/RankThreshold.h"

class QLineEdit;
class RankBarWidget;

namespace Ui {
class FrmRankSetting;
}

class FrmRankSetting : public QWidget {
    Q_OBJECT
public:
    explicit FrmRankSetting(QWidget* parent = nullptr);
    ~FrmRankSetting() override;

    RankBarWidget* Editor() const;

    // 1 OK, 0 キャンセル.
    void cmdExec_Click(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormLoad();
    void SetWeightingShown(bool shown);
    int boxIndex(QObject* object) const;
    // Checks a box on leaving; false when its text was refused and the focus goes back.
    bool ValidateBox(int box, Qt::FocusReason reason);

    std::unique_ptr<Ui::FrmRankSetting> ui;
    std::array<QLineEdit*, 3> boxes_{};
    std::array<QString, 3> lastAccepted_;
    RankThresholdTable loaded_;   // the thresholds shown when the window opened
    bool showWeighting_ = false;
    bool closing_ = false;        // leaving a box while the window closes checks nothing
    bool refused_ = false;        // a refused box took back the focus from a clicked button
};
