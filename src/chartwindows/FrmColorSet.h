#pragma once
// The settings window's page "色": the 52 chart and route colours and the rounded corners of
// the companion windows. A pick goes through the dialog service's colour chooser; "OK" writes
// every key at once and recolours the main window; "キャンセル" drops what was picked. The
// button "標準" (all defaults) stays hidden until a right-button release on "キャンセル" with
// Shift and Ctrl held shows it; the same gesture hides it again.
#include "chartwindows/ColorSettings.h"

#include <QWidget>
#include <memory>

namespace Ui {
class FrmColorSet;
}

class FrmColorSet : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool GetUpDateFlg READ GetUpDateFlg)
public:
    explicit FrmColorSet(QWidget* parent = nullptr);
    ~FrmColorSet() override;

    bool GetUpDateFlg() const { return changed_; }
    // The swatch colours as stored values.
    const ChartColorArray& SwatchColors() const { return swatches_; }

    void cmdColor_Click(int slot);
    void cmdExec_Click(int index);

    // Replaces the settings write, for tests.
    void SetWriter(ColorSettingsWriter writer) { writer_ = std::move(writer); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PickColor(int slot);
    void ShowSwatch(int slot);
    void ApplyColorDefaults();
    bool SaveColorConfig();

    std::unique_ptr<Ui::FrmColorSet> ui;
    ChartColorArray swatches_{};
    bool changed_ = false;
    ColorSettingsWriter writer_;
};
