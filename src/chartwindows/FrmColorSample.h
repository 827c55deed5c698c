#pragma once
// "イベント色": the legend of the chart's event strips, two swatches and a label per strip.
// Its colours are fixed: it shows what the strips mean, not the colour settings. The main
// window's view menu opens it modeless; Esc closes it, and the next opening creates it anew.
#include <QWidget>
#include <memory>

namespace Ui {
class FrmColorSample;
}

class FrmColorSample : public QWidget {
    Q_OBJECT
public:
    explicit FrmColorSample(QWidget* parent = nullptr);
    ~FrmColorSample() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::FrmColorSample> ui;
};
