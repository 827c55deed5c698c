#pragma once
// "車両運動解析": the speed spectrum of the stretch the chart shows. The main window opens it
// from its view menu and asks it to redraw with the chart; a double-click closes it.
#include "chartwindows/SpeedSpectrum.h"

#include <QWidget>
#include <memory>

namespace Ui {
class FftForm;
}

class FftForm : public QWidget {
    Q_OBJECT
public:
    explicit FftForm(QWidget* parent = nullptr);
    ~FftForm() override;

    // The spectrum of the shown stretch of the opened trip.
    Q_INVOKABLE void DrawChart();
    // An empty plot.
    Q_INVOKABLE void Clear();
    // The last drawing's result (empty after Clear).
    const SpectrumResult& LastSpectrum() const { return spectrum_; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::FftForm> ui;
    SpectrumResult spectrum_;
    bool closed_ = false;
};
