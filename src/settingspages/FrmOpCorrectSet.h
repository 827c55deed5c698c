#pragma once
// The GPS correction page: switches and parameters of the import server's corrections of a
// GPS logger's speed samples. It only reads and writes settings; the next import uses them.
#include "coregui/SettingsPage.h"

#include <memory>

namespace Ui {
class FrmOpCorrectSet;
}
class QLineEdit;
class QRadioButton;

class FrmOpCorrectSet : public SettingsPage {
    Q_OBJECT
public:
    explicit FrmOpCorrectSet(QWidget* parent = nullptr);
    ~FrmOpCorrectSet() override;

    QLineEdit* edit(int box) const;
    // Option (0) "あり" or (1) "なし" of a frame (0 速度ハネ上げ, 1 トンネル, 2 再捕捉, 3 移動距離).
    QRadioButton* option(int frame, int index) const;

protected:
    bool StoreValues(QString& error) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enableFrame(int frame);

    std::unique_ptr<Ui::FrmOpCorrectSet> ui;
};
