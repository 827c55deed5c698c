#pragma once
// "GPSロガー読込設定": identifiers looked for by the port detection, diagnostics, retries, chunk
// size, how tracks split into trips and the erase after an import. OK stores (GpsReadSettings).
#include "import/GpsReadSettings.h"

#include <QDialog>
#include <memory>

namespace Ui {
class FrmGPSConfig;
}

class FrmGPSConfig : public QDialog {
    Q_OBJECT
public:
    explicit FrmGPSConfig(QWidget* parent = nullptr);
    ~FrmGPSConfig() override;

    // The values as the dialog shows them now.
    GpsReadSettings Values() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormLoad();
    void chkDateSep_Click();
    void cmdExec_Click(int index);

    std::unique_ptr<Ui::FrmGPSConfig> ui;
};
