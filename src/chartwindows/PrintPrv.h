#pragma once
// The print preview: the current day page's shown range as one chart or temperature sheet,
// drawn as on paper but without page number and event strips, filling the window. Shown
// modally for one use; Esc closes it.
#include "chartwindows/ChartSheet.h"

#include <QDialog>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;

namespace Ui {
class PrintPrv;
}

class PrintPrv : public QDialog {
    Q_OBJECT
public:
    explicit PrintPrv(QWidget* owner = nullptr);
    ~PrintPrv() override;

    void SetChartType(qint32 type) { chartType_ = type; }        // 0 chart sheet, 1 temperature sheet
    void SetScaleLeft(qint32 second) { scaleLeft_ = second; }    // first second of the range
    void SetSelectTempFlg(quint8 flags) { selectTemp_ = flags; }

    QPrintPreviewWidget* Preview() const { return preview_; }
    // The texts of the sheet last drawn, in drawing order.
    const QStringList& DrawnTexts() const { return drawnTexts_; }
    // Draws the sheet on any painter over the device's whole area.
    void PaintSheet(QPainter& painter, const QPaintDevice& device);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    std::unique_ptr<Ui::PrintPrv> ui_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* preview_ = nullptr;
    qint32 chartType_ = 0;
    qint32 scaleLeft_ = 0;
    quint8 selectTemp_ = 0;
    QStringList drawnTexts_;
    bool sized_ = false;
};
