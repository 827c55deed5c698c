/*
 * Computes and paints the speed spectrum of the drawn part of the trip's current page. DrawChart
 * empties the plot, takes the stretch from TheTrip(), hands it to ComputeSpectrum and keeps the
 * outcome in spectrum_, from which the image and the scale labels are made. The main window is
 * told when the window is created and, once, when it closes.
 */
#include "chartwindows/FftForm.h"

#include "ui_FftForm.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/WindowHelpers.h"
#include "trip/TripData.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

FftForm::FftForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui(std::make_unique<Ui::FftForm>())
{
    ui->setupUi(this);
    // Closing destroys the object, so a pointer kept by the opener becomes invalid.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->GraphPlane->installEventFilter(this);
    adjustSize();
    PlaceTopRight(this);
    SetWindowAlpha(this, 230, true);
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
    if (MainScreenInterface* main = TheMainScreen())
        main->ViewFftWindow(true);
    Clear();
}

FftForm::~FftForm() = default;

void FftForm::Clear()
{
    try {
        spectrum_ = SpectrumResult{};
        ui->GraphPlane->setPixmap(QPixmap::fromImage(SpectrumImage({}, ui->GraphPlane->width(), ui->GraphPlane->height())));
    } catch (...) {
    }
}

void FftForm::DrawChart()
{
    // Emptied first, so that each early return below leaves a blank plot instead of the previous
    // curve.
    Clear();
    const TripRecords& trip = TheTrip();
    const qint32 page = trip.General.CurrentPage;
    // Pages count from 1: page 0 and a number past the upper bound both draw nothing and give no
    // message.
    if (page < 1 || page > Ubound(trip.OpDataPages))
        return;
    QString error;
    SpectrumResult result;
    bool ok = false;
    try {
        ok = ComputeSpectrum(trip.OpDataPages[size_t(page)].Speed, trip.General.FirstDrawIndex,
                             trip.General.LastDrawIndex, result, &error);
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("メモリが不足しています。");
    }
    if (!ok) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("FFTグラフ描画"), QStringLiteral("FFTグラフ描画：") + error);
        Clear();
        return;
    }
    if (!result.Drawn)
        return;   // the stretch starts beyond the page: empty plot, labels as they were
    // Stored only once the result is known to be drawn, so LastSpectrum() stays empty after a
    // failure.
    spectrum_ = std::move(result);
    ui->GraphPlane->setPixmap(QPixmap::fromImage(
        SpectrumImage(spectrum_.Coefficients, ui->GraphPlane->width(), ui->GraphPlane->height())));
    ui->lblXScale_2->setText(spectrum_.LeftLabel);
    ui->lblXScale_1->setText(spectrum_.MiddleLabel);
}

void FftForm::mouseDoubleClickEvent(QMouseEvent*)
{
    close();
}

bool FftForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->GraphPlane && event->type() == QEvent::MouseButtonDblClick) {
        close();
        // Consuming the event keeps it from travelling on to mouseDoubleClickEvent, which would
        // ask for a second close.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FftForm::closeEvent(QCloseEvent* event)
{
    // Should a further close event arrive, closed_ lets only the first one reach the main window.
    if (!closed_) {
        closed_ = true;
        if (MainScreenInterface* main = TheMainScreen())
            main->ViewFftWindow(false);
    }
    event->accept();
}
