#pragma once
// The business motorcycle page: band width and lowest speed of the wave-index speed bands,
// the wave thresholds of the four bands and the valid GPS speed range, with two presets and
// a panel showing the resulting bands.
#include "coregui/SettingsPage.h"

#include <memory>

namespace Ui {
class FrmBusinessBikeSet;
}
class QLabel;
class QLineEdit;
class QPushButton;
struct BusinessBikeSettings;

class FrmBusinessBikeSet : public SettingsPage {
    Q_OBJECT
public:
    explicit FrmBusinessBikeSet(QWidget* parent = nullptr);
    ~FrmBusinessBikeSet() override;

    QLineEdit* edit(int box) const;
    QLabel* band(int row) const;
    QPushButton* preset20() const;
    QPushButton* preset10() const;

protected:
    bool StoreValues(QString& error) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const BusinessBikeSettings& values);
    void showSpeedBands();

    std::unique_ptr<Ui::FrmBusinessBikeSet> ui;
};
