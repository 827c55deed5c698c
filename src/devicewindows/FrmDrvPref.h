#pragma once
// The read-only viewer of the presets the on-board unit worked with when it recorded the opened
// trip. The values are read once, when the window loads; opening another trip does not refresh
// it. Closing deletes the window, so that the next menu command creates a new one.
#include <QDialog>
#include <QString>
#include <array>
#include <memory>

namespace Ui {
class FrmDrvPref;
}
struct GeneralData;

// The ten preset values in row order (high-speed limit and reset, ordinary limit and reset,
// start, acceleration, dead zone, braking alarm, maximum G, steering).
std::array<double, 10> DrvPrefValues(const GeneralData& general);
// A value in its general text form: 80 as "80", 12.5 as "12.5".
QString DrvPrefText(double value);

class FrmDrvPref : public QDialog {
    Q_OBJECT
public:
    // Reads the presets of the opened trip (TheTrip()).
    explicit FrmDrvPref(QWidget* parent = nullptr);
    // Reads the presets of the given trip header.
    FrmDrvPref(const GeneralData& general, QWidget* parent);
    ~FrmDrvPref() override;

    QString valueText(int row) const;
    bool rowVisible(int row) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Load(const GeneralData& general);
    std::unique_ptr<Ui::FrmDrvPref> ui;
};
